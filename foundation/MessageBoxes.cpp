#include "MessageBoxes.h"

#include <cstdlib>

#include "Forms.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinPower.h"
#include "WinUser.h"

namespace {
// A wrapper passes its text on up to a first #0.
std::string UpToNul(const std::string& S) {
  size_t p = S.find('\0');
  return p == std::string::npos ? S : S.substr(0, p);
}

// Restores ModalBusy however the box ends.
struct ModalBusyScope {
  bool Saved;
  ModalBusyScope() : Saved(ModalBusy) { ModalBusy = true; }
  ~ModalBusyScope() { ModalBusy = Saved; }
};
}  // namespace

int ShowMessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  ModalBusyScope busy;
  // The program's own box is built on the enquiry box; until then every box is
  // the platform's, owned by the application window.
  HWND owner = Application ? Application->Handle() : 0;
  return MessageBox(owner, Text.c_str(), ("Lumorra " + Caption).c_str(), static_cast<UINT>(Flags) & 0xFFFF);
}

void ShowError(const std::string& Text) { ShowMessageBox(UpToNul(Text), "Error", MB_ICONHAND); }

int ErrorOkCancel(const std::string& Text) {
  return ShowMessageBox(UpToNul(Text), "Error", MB_ICONHAND | MB_OKCANCEL);
}

void ErrorAbort(const std::string& Text) {
  ShowError(Text);
  Abort();
}

int ShowWarning(const std::string& Text) {
  return ShowMessageBox(UpToNul(Text), "Warning", MB_ICONEXCLAMATION | MB_OKCANCEL);
}

void ShowInformation(const std::string& Text) { ShowMessageBox(UpToNul(Text), "Information", MB_ICONASTERISK); }

bool AskYesNo(const std::string& Text) {
  return ShowMessageBox(UpToNul(Text), "", MB_ICONQUESTION | MB_YESNO) == IDYES;
}

int AskYesNoCancel(const std::string& Text) {
  return ShowMessageBox(UpToNul(Text), "", MB_ICONQUESTION | MB_YESNOCANCEL);
}

bool AskRestartWindows() {
  if (!AskYesNo("Windows must be restarted for this change to take effect.\r\rWould you like to restart the computer now ?"))
    return false;
  return ExitWindowsEx(EWX_REBOOT, 0) != 0;
}

bool EnsureDirectory(const std::string& Dir) {
  DWORD attr = GetFileAttributes(Dir.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!AskYesNo("The directory \"" + Dir + "\" does not exist.\rWould you like to create it ?")) return false;
  return CreateDirectory(Dir.c_str(), nullptr) != 0;
}

int WarnInvalidDirectory(const std::string& Dir) { return ShowWarning(Dir + " : Invalid Directory"); }

void ReportFailure(const std::string& What, int Code) {
  ErrorAbort(What + " has failed. (Err = " + IntToStr(Code) + ")");
}

void FatalError(const std::string& Msg) {
  FatalErrorFlag = true;
  MessageBox(0, ("A fatal error has occured within the Lumorra.\r\r" + Msg).c_str(), "Fatal Error",
             MB_ICONHAND | MB_SYSTEMMODAL);
  if (Application)
    Application->Terminate();
  else
    std::exit(1);
}

static TEnquiryResponder& EnquiryResponder() {
  static TEnquiryResponder r;
  return r;
}

void SetEnquiryResponderForTest(TEnquiryResponder Responder) { EnquiryResponder() = std::move(Responder); }

int ShowEnquiry(HWND OwnerWnd, const std::vector<std::string>& Items, BYTE Flags) {
  ModalBusyScope busy;
  if (EnquiryResponder()) return EnquiryResponder()(Items, Flags);
  // Until the enquiry box is built: the question with its first two buttons as
  // Yes and No; check boxes keep their given state.
  std::string caption = Application ? Application->Title() : std::string();
  std::vector<std::string> buttons;
  int checks = 0, ticked = 0;
  for (size_t i = 1; i < Items.size(); ++i) {
    const std::string& it = Items[i];
    if (!it.empty() && (it[0] == '0' || it[0] == '1')) {
      if (it[0] == '1') ticked |= 1 << checks;
      ++checks;
    } else if (!it.empty() && it[0] == '$') {
      caption = it.substr(1);
    } else {
      buttons.push_back(it);
    }
  }
  int r = MessageBox(OwnerWnd, Items.empty() ? "" : Items[0].c_str(), caption.c_str(),
                     buttons.size() >= 2 ? MB_YESNO | MB_ICONQUESTION : MB_OK);
  int button = r == IDYES || r == IDOK ? 1 : 2;
  return button | (ticked << 16);
}
