#include "LaunchWindow.h"

#include "Initialise.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "RegistryEx.h"

TStringList* LaunchWindows = nullptr;
TLaunchWindow* PrimaryWindow = nullptr;
TLaunchWindow* CurrentWindow = nullptr;
TLaunchButton* CurrentButton = nullptr;

TLaunchWindow::TLaunchWindow(TComponent* AOwner, const std::string& Name) : TForm(AOwner) {
  SetName(Name);
  if (IsPrimary()) {
    HotKey = 0x7B;
    TRect area = Screen->WorkAreaRect();
    SetBoundsRect(area);
    SetClientHeight(56);
  }
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  BaseCaption = "Dravelin Lumorra";
  SetCaption(BaseCaption);
  SetBorderStyle(bsSizeable);
  SetColor(clSilver);
}

TLaunchWindow::~TLaunchWindow() {
  if (CurrentWindow == this) CurrentWindow = nullptr;
  if (PrimaryWindow == this) PrimaryWindow = nullptr;
  if (LaunchWindows) {
    int i = LaunchWindows->IndexOfObject(this);
    if (i >= 0) LaunchWindows->SetObject(i, nullptr);
  }
}

bool TLaunchWindow::IsPrimary() const { return PrimaryWindow == this || PrimaryWindow == nullptr; }

void TLaunchWindow::FormCloseQuery(TObject*, bool& CanClose) { CanClose = true; }

void TLaunchWindow::FormClose(TObject*, TCloseAction& Action) {
  // Closing the primary window ends the program.
  if (IsPrimary()) {
    Application->Terminate();
    Action = caHide;
  } else {
    Action = caHide;
  }
}

LRESULT TLaunchWindow::QueryEndSession() { return 1; }

void ShowLaunchWindow(TLaunchWindow* Window) {
  if (!Window) return;
  CurrentWindow = Window;
  Window->Show();
}

void HideLaunchWindow(TLaunchWindow* Window, bool) {
  if (Window) Window->Hide();
}

void OpenLaunchWindows() {
  TRegistryEx* reg = nullptr;
  try {
    delete LaunchWindows;
    LaunchWindows = new TStringList();
    LaunchWindows->SetSorted(true);
    LaunchWindows->Duplicates = dupError;
    PrimaryWindow = new TLaunchWindow(Application, "Primary");
    reg = TRegistryEx::CreateKey(RegistryBaseKey + "\\Windows", false);
    if (reg->KeyOpen) {
      TStringList names;
      reg->GetKeyNames(&names);
      for (int i = 0; i < names.Count(); ++i) LaunchWindows->Add(names.Strings(i));
    }
    for (int i = 0; i < LaunchWindows->Count(); ++i)
      if (SameText(LaunchWindows->Strings(i), PrimaryWindow->Name())) LaunchWindows->SetObject(i, PrimaryWindow);
    if (LaunchWindows->IndexOf(PrimaryWindow->Name()) < 0) LaunchWindows->AddObject(PrimaryWindow->Name(), PrimaryWindow);
    ShowLaunchWindow(PrimaryWindow);
    delete reg;
    reg = nullptr;
    SetFocusSafe(PrimaryWindow);
  } catch (...) {
    delete reg;
    ShowExceptionUnlessAbort();
    FatalError("Could not load Launch Window data.");
  }
}
