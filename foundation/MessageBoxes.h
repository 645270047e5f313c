// The program's message boxes: every message to the user passes through
// ShowMessageBox or one of its wrappers.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "WinTypes.h"

// Text, the title "Lumorra " + Caption, the MB_ flags; the button's ID.
int ShowMessageBox(const std::string& Text, const std::string& Caption, int Flags);

void ShowError(const std::string& Text);
int ErrorOkCancel(const std::string& Text);
[[noreturn]] void ErrorAbort(const std::string& Text);
int ShowWarning(const std::string& Text);
void ShowInformation(const std::string& Text);
bool AskYesNo(const std::string& Text);
int AskYesNoCancel(const std::string& Text);

bool AskRestartWindows();
bool EnsureDirectory(const std::string& Dir);
int WarnInvalidDirectory(const std::string& Dir);
[[noreturn]] void ReportFailure(const std::string& What, int Code);

// Stops the program: the settings are not written at the end.
void FatalError(const std::string& Msg);

// A question with buttons and check boxes of the caller's choosing (item 0 the
// question; "0..." / "1..." check boxes unticked / ticked, "$..." the caption,
// other items buttons). Returns the button number (from 1) with the check boxes'
// states in the bits from 16 up.
int ShowEnquiry(HWND OwnerWnd, const std::vector<std::string>& Items, BYTE Flags);
using TEnquiryResponder = std::function<int(const std::vector<std::string>& Items, BYTE Flags)>;
void SetEnquiryResponderForTest(TEnquiryResponder Responder);
