// The page forms of the settings dialog's sheets.
#include "UniversalDialog.h"

#include "UD_About.h"
#include "UD_Clock.h"
#include "UD_FileMenus.h"
#include "UD_LaunchButton.h"
#include "UD_LaunchWindow.h"
#include "UD_Options.h"
#include "UD_SystemInfo.h"

namespace {

// The override is one static, made on first use and shared by creation and lookup, so the two
// cannot disagree about whether a factory is in force.
TDialogPageFactory& PageFactory() {
  static TDialogPageFactory f;
  return f;
}

// Takes the first match in component order; a class derived from T matches too, and nullptr means
// that Owner has no such page.
template <class T>
T* FirstOf(const TComponent* Owner) {
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (auto* t = dynamic_cast<T*>(Owner->Components(i))) return t;
  return nullptr;
}

}  // namespace

// Passing an empty factory brings the real forms back, because both functions below test it before
// use.
void SetDialogPageFactoryForTest(TDialogPageFactory Factory) { PageFactory() = std::move(Factory); }

TAutoForm* CreateDialogPage(TDialogPage Page, TComponent* Owner, TObject* Model) {
  if (PageFactory()) return PageFactory()(Page, Owner, Model);
  switch (Page) {
    case dpClock: return new TUD_Clock(Owner, Model);
    case dpFileMenus: return new TUD_FileMenus(Owner, Model);
    case dpLaunchButton: return new TUD_LaunchButton(Owner, Model);
    case dpLaunchWindow: return new TUD_LaunchWindow(Owner, Model);
    case dpOptions: return new TUD_Options(Owner, Model);
    case dpSystemInfo: return new TUD_SystemInfo(Owner, Model);
    default: return new TUD_About(Owner, Model);
  }
}

TAutoForm* FindDialogPage(const TComponent* Owner, TDialogPage Page) {
  if (PageFactory()) {
    // Pages made for a test carry their page in the Tag.
    for (int i = 0; i < Owner->ComponentCount(); ++i)
      if (auto* p = dynamic_cast<TAutoForm*>(Owner->Components(i)); p && p->Tag == Page) return p;
    return nullptr;
  }
  // Mirrors the switch in CreateDialogPage. A new page needs its case in both: missing here, it
  // would be looked up as TUD_About and its own form never found.
  switch (Page) {
    case dpClock: return FirstOf<TUD_Clock>(Owner);
    case dpFileMenus: return FirstOf<TUD_FileMenus>(Owner);
    case dpLaunchButton: return FirstOf<TUD_LaunchButton>(Owner);
    case dpLaunchWindow: return FirstOf<TUD_LaunchWindow>(Owner);
    case dpOptions: return FirstOf<TUD_Options>(Owner);
    case dpSystemInfo: return FirstOf<TUD_SystemInfo>(Owner);
    default: return FirstOf<TUD_About>(Owner);
  }
}
