// The page forms of the settings dialog's sheets. A page whose own unit is not
// there yet stands in under its class name: a form with the page's caption
// that keeps the page protocol and changes nothing.
#include "UniversalDialog.h"

#include "UD_About.h"
#include "UD_FileMenus.h"
#include "UD_LaunchButton.h"
#include "UD_LaunchWindow.h"
#include "UD_Options.h"
#include "UD_SystemInfo.h"

namespace {

TDialogPageFactory& PageFactory() {
  static TDialogPageFactory f;
  return f;
}

class TStandInPage : public TAutoForm {
public:
  TStandInPage(TComponent* AOwner, TObject* AData, const char* Name, const char* Caption) : TAutoForm(AOwner, AData) {
    SetName(Name);
    SetCaption(Caption);
    SetClientWidth(502);
    SetClientHeight(252);
  }
};

#define STAND_IN_PAGE(Class, Caption)                                                                   \
  class Class : public TStandInPage {                                                                   \
  public:                                                                                               \
    Class(TComponent* AOwner, TObject* AData) : TStandInPage(AOwner, AData, #Class + 1, Caption) {       \
      DoCreate();                                                                                       \
    }                                                                                                   \
  };

STAND_IN_PAGE(TUD_Clock, "Clock & Alarm timer properties")

template <class T>
T* FirstOf(const TComponent* Owner) {
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (auto* t = dynamic_cast<T*>(Owner->Components(i))) return t;
  return nullptr;
}

}  // namespace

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
