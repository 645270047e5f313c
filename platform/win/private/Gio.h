// GIO's functions for the user's applications and the types of files, opened at
// their first use: a start that never asks for either maps neither GIO nor
// what it pulls in (GObject, GModule, libffi, libmount, libblkid, libselinux).
// Only GIO's headers are used here; GLib itself comes with Qt. Never included
// by the system.
#pragma once
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace gio {

#define LUMORRA_GIO_FUNCTIONS(F)                                                                       \
  F(app_info_create_from_commandline)                                                                \
  F(app_info_get_all)                                                                                \
  F(app_info_get_all_for_type)                                                                       \
  F(app_info_get_commandline)                                                                        \
  F(app_info_get_default_for_type)                                                                   \
  F(app_info_get_id)                                                                                 \
  F(app_info_get_name)                                                                               \
  F(app_info_set_as_default_for_type)                                                                \
  F(app_info_should_show)                                                                            \
  F(app_launch_context_new)                                                                          \
  F(app_launch_context_setenv)                                                                       \
  F(app_launch_context_unsetenv)                                                                     \
  F(content_type_get_description)                                                                    \
  F(content_type_get_mime_type)                                                                      \
  F(desktop_app_info_get_boolean)                                                                    \
  F(desktop_app_info_get_categories)                                                                 \
  F(desktop_app_info_get_filename)                                                                   \
  F(desktop_app_info_get_string)                                                                     \
  F(desktop_app_info_get_type)                                                                       \
  F(desktop_app_info_launch_uris_as_manager)                                                         \
  F(desktop_app_info_new_from_filename)                                                              \
  F(file_info_get_content_type)                                                                      \
  F(file_new_for_path)                                                                               \
  F(file_query_info)                                                                                 \
  F(object_unref)                                                                                    \
  F(type_check_instance_is_a)

// g_NAME as the member NAME.
struct Api {
#define LUMORRA_GIO_MEMBER(Name) decltype(&g_##Name) Name = nullptr;
  LUMORRA_GIO_FUNCTIONS(LUMORRA_GIO_MEMBER)
#undef LUMORRA_GIO_MEMBER
};

// The functions, looked up once (from any thread); null when GIO cannot be
// loaded or lacks one of them: the callers then find nothing, as GIO would.
const Api* Library();

// The object as a desktop entry's application (G_IS_DESKTOP_APP_INFO); null
// for any other.
GDesktopAppInfo* AsDesktopAppInfo(const Api& G, gpointer Object);

}  // namespace gio
