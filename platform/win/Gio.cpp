// Opens GIO at the first call that needs it (see private/Gio.h).
#include "private/Gio.h"

#include <dlfcn.h>

namespace gio {

namespace {

// All or nothing: a table with a hole would crash at that call.
bool Resolve(void* Handle, Api& A) {
#define LUMORRA_GIO_RESOLVE(Name)                                       \
  A.Name = reinterpret_cast<decltype(A.Name)>(dlsym(Handle, "g_" #Name)); \
  if (!A.Name) return false;
  LUMORRA_GIO_FUNCTIONS(LUMORRA_GIO_RESOLVE)
#undef LUMORRA_GIO_RESOLVE
  return true;
}

}  // namespace

const Api* Library() {
  static const Api* const api = []() -> const Api* {
    // GObject's functions come through GIO's handle, which holds its dependencies.
    void* h = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    static Api a;
    return Resolve(h, a) ? &a : nullptr;
  }();
  return api;
}

GDesktopAppInfo* AsDesktopAppInfo(const Api& G, gpointer Object) {
  auto* instance = static_cast<GTypeInstance*>(Object);
  return G.type_check_instance_is_a(instance, G.desktop_app_info_get_type()) ? static_cast<GDesktopAppInfo*>(Object)
                                                                             : nullptr;
}

}  // namespace gio
