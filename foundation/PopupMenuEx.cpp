/*
 * Shows popup menus and routes their messages through one hidden window shared by them all. Each
 * menu joins PopupListEx when constructed and leaves it when destroyed; the first to join creates
 * the window and the last to leave destroys it. PopupEx names that window as the menu's owner, so
 * commands and selections arrive in DoWndProc, which offers them to the listed menus in turn. The
 * panel class separately turns the context-menu message into an event.
 */
#include "PopupMenuEx.h"

#include "Forms.h"

TPopupList* PopupListEx = new TPopupList;

// ---- TPopupMenuEx

TPopupMenuEx::TPopupMenuEx(TComponent* AOwner) : TPopupMenu(AOwner) {
  Items()->OnClick = [this](TObject*) { DoPopup(this); };
  if (Application) SetWindowHandle(Application->Handle());
  AutoPopup = true;
  PopupListEx->Add(this);
}

TPopupMenuEx::~TPopupMenuEx() { PopupListEx->Remove(this); }

// OnPopup runs before the handle is taken, so a handler can still change the items. Without
// TPM_RETURNCMD the result tells success or failure, not the chosen command.
int TPopupMenuEx::PopupEx(int X, int Y, bool Vertical, const TRect* Exclude) {
  if (OnPopup) OnPopup(this);
  UINT flags = AlignmentFlags() | TPM_RIGHTBUTTON;
  if (Vertical) flags |= TPM_VERTICAL;
  TPMPARAMS params;
  if (Exclude) {
    params.cbSize = sizeof(TPMPARAMS);
    params.rcExclude = *Exclude;
  }
  return TrackPopupMenuEx(Items()->Handle(), flags, X, Y, PopupListEx->Window(), Exclude ? &params : nullptr);
}

// ---- TPopupList

void TPopupList::Add(TPopupMenuEx* Menu) {
  // Tested before the menu is added, so only the first one makes the window.
  if (Count() == 0)
    FWindow = CreateWindowHandle("TPUtilWindow", "", false, [this](HWND, UINT Msg, WPARAM WParam, LPARAM LParam) {
      TMessage m;
      m.Msg = Msg;
      m.WParam = WParam;
      m.LParam = LParam;
      WndProc(m);
      return m.Result;
    });
  TList::Add(Menu);
}

void TPopupList::Remove(TPopupMenuEx* Menu) {
  TList::Remove(Menu);
  if (Count() == 0 && FWindow) {
    DestroyWindowHandle(FWindow);
    // Cleared so that Window() does not return a dead handle.
    FWindow = 0;
  }
}

void TPopupList::WndProc(TMessage& Message) {
  // No exception may leave a window procedure; without an Application it is dropped here.
  try {
    DoWndProc(Message);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TPopupList::DoWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_COMMAND:
      for (int i = 0; i < Count(); ++i)
        if (Menus(i)->DispatchCommand(LOWORD(Message.WParam))) return;
      break;
    case WM_INITMENUPOPUP:
      for (int i = 0; i < Count(); ++i)
        if (Menus(i)->DispatchPopup(static_cast<HMENU>(Message.WParam))) return;
      break;
    case WM_MENUSELECT: {
      const WORD id = LOWORD(Message.WParam);
      const bool popup = (HIWORD(Message.WParam) & MF_POPUP) != 0;
      const HMENU menu = static_cast<HMENU>(Message.LParam);
      for (int i = 0; i < Count(); ++i) {
        // For a sub-menu the low word is a position, not a command: 2 means the third entry, whose
        // handle GetSubMenu supplies.
        TMenuItem* item = popup ? Menus(i)->FindItem(GetSubMenu(menu, id), fkHandle) : Menus(i)->FindItem(id, fkCommand);
        if (item) {
          if (Application) Application->SetHint(item->Hint);
          return;
        }
      }
      if (Application) Application->SetHint("");
      break;
    }
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(Message.LParam);
      if (!info) break;
      for (int i = 0; i < Count(); ++i) {
        TPopupMenuEx* menu = Menus(i);
        if (menu->Handle() != info->hItemHandle) continue;
        const WORD id = static_cast<WORD>(info->iCtrlId);
        // An unknown id falls back to the help context of the menu itself.
        int context = menu->FindItem(id, fkCommand) ? menu->GetHelpContext(id, true)
                                                    : menu->GetHelpContext(info->hItemHandle, false);
        if (!Application) return;
        if (context == -1) {
          Application->HelpJump(menu->Name());
        } else if (context == 0) {
          Application->HelpCommand(HELP_CONTENTS, 0);
        } else if (TForm* form = Screen ? Screen->ActiveForm() : nullptr) {
          if (form->BorderIcons() & biHelp) Application->HelpCommand(HELP_CONTEXTPOPUP, context);
          else Application->HelpContext(context);
        }
        return;
      }
      break;
    }
    default: break;
  }
  Message.Result = 0;
}

// ---- TPanelEx

TPanelEx::TPanelEx(TComponent* AOwner) : TPanel(AOwner) {}

void TPanelEx::Dispatch(TMessage& Message) {
  // Not passed on, so the inherited handling never sees this message.
  if (Message.Msg == WM_CONTEXTMENU) {
    WMContextMenu(Message);
    return;
  }
  TPanel::Dispatch(Message);
}

void TPanelEx::WMContextMenu(TMessage&) {
  if (OnContextMenu) OnContextMenu(this);
}
