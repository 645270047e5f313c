// The program's message boxes: every message to the user passes through
// ShowMessageBox or one of its wrappers. With the options' MB_Special on a display
// of 15 bits per pixel or more, the box is the program's own (an enquiry box with
// animated edges); otherwise the platform's.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ColourForms.h"
#include "StdCtrls.h"
#include "WinTypes.h"

// Text, the title "Lumorra " + Caption, the MB_ flags; the button's ID.
int ShowMessageBox(const std::string& Text, const std::string& Caption, int Flags);
// The program's own box (Owner 0: the application window); Silent: no sound.
int ShowSpecialMessageBox(HWND Owner, const std::string& Text, const std::string& Title, int Flags, bool Silent);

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

// A question with buttons and check boxes of the caller's choosing. Item 0 is
// the question; the others, counted from 1: "$..." the caption, "0..." / "1..." a
// check box unticked / ticked, "" nothing (the number is kept), anything else a
// button. Flags: 1 silent, 2 the last item is a help keyword (a Help button),
// 4 a Cancel button, 8 a Cancel button that raises the silent abort. Returns the
// button's item number (0 for Cancel) with the check boxes' states in the bits
// from 16 up.
int ShowEnquiry(HWND OwnerWnd, const std::vector<std::string>& Items, BYTE Flags);
using TEnquiryResponder = std::function<int(const std::vector<std::string>& Items, BYTE Flags)>;
void SetEnquiryResponderForTest(TEnquiryResponder Responder);

// The system's message font (face, height, bold at weight 700, italic,
// underline, strike-out); the font stays as it is when the system has none.
void GetMessageFont(TFont* Font);

// The enquiry box: the question beside an icon, a row of buttons, a row of
// check boxes. The first button made is the default one.
class TEnquiryBox : public TEdgedForm {
public:
  TEnquiryBox(HWND AOwnerWnd, const std::string& AQuestion, const std::string& ACaption);

  HICON QuestionIcon = 0;
  std::string Question;
  TRect QuestionRect;
  HWND OwnerWnd = 0;
  int MaxButtonWidth = 0;
  std::string HelpKeyword;
  BYTE EnquiryFlags = 0;

  void SetQuestion(const std::string& Value);
  TButton* AddButton(const std::string& ACaption, int AModalResult);
  TCheckBox* AddCheckBox(const std::string& Item);
  void AddItems(const std::vector<std::string>& Items);
  void ArrangeRows();
  int CheckBits();
  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void WMHelp(TMessage& Message);
  void FormPaint(TObject* Sender);
  void HelpClick(TObject* Sender);

private:
  TButton* FFirstButton = nullptr;
};

// The program's own message box: buttons, icon and focused button by the MB_ flags.
class TMessageBoxSpecial : public TEnquiryBox {
public:
  TMessageBoxSpecial(HWND AOwner, const std::string& AText, const std::string& ATitle, int Flags);
};
