/*
 * Lets a dialog run as a window of its own or inside a host form, and finds its help topic from
 * the form itself. The modal run inside a host disables the host's controls, handles messages
 * until a result is set, then restores the host. It follows forms and controls by serial number,
 * since they can be destroyed while messages are handled. A page uses PageActive to choose where
 * its result is kept, and closing it turns that result into a write-back or a restore before the
 * page is freed.
 */
#include "AutoForms.h"

#include <algorithm>

#include "QelLibrary.h"
#include "WinDesktop.h"
#include "WinHelp.h"
#include "WinUser.h"

// ---- TAutoHelpForm

TAutoHelpForm::TAutoHelpForm(TComponent* AOwner) : TForm(AOwner) {}

TAutoHelpForm::~TAutoHelpForm() {
  delete DisabledList;
  DisabledList = nullptr;
}

bool TAutoHelpForm::AutoHelp() {
  // A child that finds no help returns false and the search moves on, so this form's own context
  // counts only when no child answers.
  for (int i = ControlCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<TAutoHelpForm*>(Controls(i)))
      if (f->AutoHelp()) return true;
  if (!Application) return false;
  if (HelpContext == -1) {
    Application->HelpJump(ClassName());
    return true;
  }
  if (HelpContext != 0) {
    Application->HelpContext(HelpContext);
    return true;
  }
  return false;
}

void TAutoHelpForm::WMHelp(TMessage& Message) {
  auto* info = reinterpret_cast<const HELPINFO*>(Message.LParam);
  if (HelpContext == -1 && Application && !Application->HelpFile.empty() && info &&
      info->iContextType == HELPINFO_WINDOW) {
    AutoHelp();
    Message.Result = 1;
    return;
  }
  TForm::Dispatch(Message);
}

void TAutoHelpForm::WMSetText(TMessage& Message) {
  // The inherited handler runs first, so the event sees the new caption.
  TForm::Dispatch(Message);
  if (OnCaptionChanged) OnCaptionChanged(this);
}

void TAutoHelpForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_HELP: WMHelp(Message); return;
    case WM_SETTEXT: WMSetText(Message); return;
    default: TForm::Dispatch(Message); return;
  }
}

int TAutoHelpForm::ShowModalIn(TForm* Host, const std::string& Caption) {
  if (!Host) return 0;
  // Everything needed afterwards is kept here too: the form or the host may go
  // while the loop runs.
  std::uint64_t me = Serial(), host = Host->Serial();
  // Captures nothing, not even this, so it can still be called after the form has been destroyed.
  auto alive = [](std::uint64_t S) { return Screen && Screen->FormBySerial(S) != nullptr; };
  TWinControl* active = Host->ActiveControl();
  std::uint64_t activeSerial = active ? active->Serial() : 0;
  std::string caption = Host->Caption();
  if (!Caption.empty()) Host->SetCaption(Caption);

  struct Disabled {
    TControl* C;
    std::uint64_t Serial;
  };
  std::vector<Disabled> disabled;
  delete DisabledList;
  DisabledList = new TList;
  for (int i = 0; i < Host->ControlCount(); ++i) {
    TControl* c = Host->Controls(i);
    // Controls that are disabled already stay off the list, as the end of the run would otherwise
    // enable them.
    if (dynamic_cast<TForm*>(c) || !c->Enabled()) continue;
    DisabledList->Add(c);
    disabled.push_back({c, c->Serial()});
  }
  for (const Disabled& d : disabled) d.C->SetEnabled(false);

  SetParent(Host);
  SetPosition(poDesigned);
  SetBorderStyle(bsNone);
  SetLeft(0);
  SetTop(0);
  // A result left from an earlier run would end the loop at its first test.
  SetModalResult(mrNone);
  Show();
  SetFocusSafe(this);

  int result = mrCancel;
  for (;;) {
    // The serials are tested before ModalResult, because a handled message may have destroyed this
    // form and its members with it. Leaving here returns mrCancel.
    if (!alive(me) || !alive(host) || !Application || Application->Terminated() || SessionEnding()) break;
    if (ModalResult() != mrNone) {
      result = ModalResult();
      break;
    }
    Application->HandleMessage();
  }

  if (!alive(host)) return mrCancel;
  Host->SetCaption(caption);
  // A control is enabled again only while it is still the host's.
  auto stillThere = [&](TControl* C, std::uint64_t S) {
    // The serial is read only from a control the host still has, and it then rules out a new
    // control at the same address.
    for (int i = 0; i < Host->ControlCount(); ++i)
      if (Host->Controls(i) == C) return C->Serial() == S;
    return false;
  };
  auto findActive = [&]() -> TWinControl* {
    if (!activeSerial) return nullptr;
    // The active control may sit inside a panel, so windowed controls are searched at every depth.
    std::vector<TWinControl*> stack{Host};
    while (!stack.empty()) {
      TWinControl* w = stack.back();
      stack.pop_back();
      for (int i = 0; i < w->ControlCount(); ++i)
        if (auto* c = dynamic_cast<TWinControl*>(w->Controls(i))) {
          if (c->Serial() == activeSerial) return c;
          stack.push_back(c);
        }
    }
    return nullptr;
  };
  if (TWinControl* a = findActive()) EnableWindow(a->Handle(), TRUE);
  for (const Disabled& d : disabled)
    if (stillThere(d.C, d.Serial)) d.C->SetEnabled(true);
  if (alive(me)) {
    delete DisabledList;
    DisabledList = nullptr;
    Hide();
  }
  // Searched again, since enabling and hiding can run handlers that destroy the control.
  SetFocusSafe(findActive());
  SetFocusSafe(Host);
  return result;
}

// ---- TAutoForm

void TAutoForm::DefaultActivate::operator()(TObject*) const {
  Form->UpLoadData(false);
  Form->PageActive = true;
  Form->Show();
}

TAutoForm::TAutoForm(TComponent* AOwner, TObject* AData) : TAutoHelpForm(AOwner ? AOwner : Application), Data(AData) {
  // The page's own construction assigns its events after this: a default stays
  // only where the page left the event empty.
  OnActivate = DefaultActivate{this};
  // Only mrOk writes the controls to the model. Every other result, a plain close included, passes
  // true and asks for the snapshot back.
  OnClose = [this](TObject*, TCloseAction& Action) {
    DownLoadData(PageModalResult() != mrOk);
    Action = caFree;
  };
}

TAutoForm::~TAutoForm() {
  // The edits tell ActiveEdit when they lose the focus, also while they go.
  DestroyContents();
}

void TAutoForm::AfterConstruction() {
  TAutoHelpForm::AfterConstruction();
  if (!Data)
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(false);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* e = dynamic_cast<TEdit*>(Components(i));
    if (!e) continue;
    // An edit with its own OnEnter keeps it and does not set ActiveEdit.
    if (!e->OnEnter) e->OnEnter = [this, e](TObject*) { ActiveEdit = e; };
    if (!e->OnExit) e->OnExit = [this](TObject*) { ActiveEdit = nullptr; };
  }
}

bool TAutoForm::CanClose() { return CloseQuery(); }

void TAutoForm::UpLoadData(bool) {}

void TAutoForm::DownLoadData(bool) {}

int TAutoForm::PageModalResult() const { return PageActive ? PageResult : ModalResult(); }

void TAutoForm::SetPageModalResult(int Value) {
  // Stored before Close, because OnClose reads it through PageModalResult.
  PageResult = Value;
  if (!PageActive) SetModalResult(Value);
  else if (Value != mrNone && CloseOnModalResult) Close();
}

int TAutoForm::ShowModalDialog() {
  DoCreate();
  // The default handler would set PageActive, and a result would then no longer reach
  // SetModalResult, which the modal run waits for. Its distinct type lets target recognise it, so
  // a handler assigned by the page is kept.
  if (OnActivate && OnActivate.target<DefaultActivate>()) OnActivate = nullptr;
  PageActive = false;
  return ShowModal();
}

void TAutoForm::DownLoadAll(bool Restore) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* p = dynamic_cast<TAutoForm*>(Components(i))) p->DownLoadData(Restore);
}

void TAutoForm::HideDialogButtons() {
  for (int i = 0; i < ControlCount(); ++i) {
    auto* b = dynamic_cast<TButton*>(Controls(i));
    if (!b) continue;
    if (b->Cancel) b->Hide();
    if (b->Default()) {
      b->SetHeight(0);
      b->SetTabStop(false);
    }
  }
}
