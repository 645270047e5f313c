/*
 * Shows messages and questions to the user and hands back the button pressed, either in the
 * platform's box or in a form built here. ShowMessageBox makes that choice from the options and
 * the colour depth, and the short wrappers below it supply the caption, icon and buttons. The
 * built form is a TEnquiryBox: its constructor measures the text and sizes the window, then
 * buttons and check boxes are added, and ArrangeRows places them last. ShowEnquiry drives the same
 * form from a caller's list of items and packs the button number and the ticks into one integer.
 * The forms are created on the heap and released by a scope object, because Abort may leave a
 * function by an exception.
 */
#include "MessageBoxes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Forms.h"
#include "Options.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "Trace.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinGdi.h"
#include "WinHelp.h"
#include "WinPower.h"
#include "WinUser.h"

namespace {

// A 256-colour display has 8 bits per pixel, falls below this and gets the platform's box.
constexpr int kMinSpecialColourDepth = 15;

// A wrapper passes its text on up to a first #0.
std::string UpToNul(const std::string& S) {
  size_t p = S.find('\0');
  return p == std::string::npos ? S : S.substr(0, p);
}

// Restores ModalBusy however the box ends.
struct ModalBusyScope {
  // The earlier value is kept, not assumed false: when one box opens during another, closing the
  // inner one must leave ModalBusy true for the outer one.
  bool Saved;
  ModalBusyScope() : Saved(ModalBusy) { ModalBusy = true; }
  ~ModalBusyScope() { ModalBusy = Saved; }
};

// A released form goes from the queue, also when the box's caller is left by an exception.
struct ReleaseScope {
  TForm* Form;
  ~ReleaseScope() {
    if (Form) Form->Release();
  }
};

// Before CreateOptions has run there are no options to ask, and the boxes are animated.
bool Animate() { return !Options || Options->data.MB_Animate; }

struct ButtonDef {
  const char* Caption;
  int Result;
};

// The own box's buttons by the low four bits of the flags.
std::vector<ButtonDef> ButtonsOf(int Flags) {
  // The MB_ button sets are numbers, not separate bits, so they are compared whole after masking.
  // The order here is the order on screen and also what the MB_DEFBUTTON index counts through.
  switch (Flags & 0x0F) {
    case MB_OK: return {{"OK", IDOK}};
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL: return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default: return {};
  }
}

// The icon by bits 4 to 6 of the flags; an index outside the table has none.
HICON IconOf(int Flags) {
  static const int kIcons[5] = {0, IDI_HAND_ID, IDI_QUESTION_ID, IDI_EXCLAMATION_ID, IDI_ASTERISK_ID};
  // MB_ICONEXCLAMATION is 0x30, which shifts down to index 3. Without icon bits the index is 0,
  // and FormPaint then draws no icon.
  int i = (Flags & 0x70) >> 4;
  if (i < 1 || i > 4) return 0;
  return LoadIcon(0, MAKEINTRESOURCE(kIcons[i]));
}

TEnquiryResponder& EnquiryResponder() {
  // Built on the first call, so it is ready even if another file's static initialiser asks for it.
  static TEnquiryResponder r;
  return r;
}

}  // namespace

// ---- The message font

void GetMessageFont(TFont* Font) {
  if (!Font) return;
  NONCLIENTMETRICS m;
  m.cbSize = 340;
  // On failure the function leaves before the first setter, so the font is never half changed.
  if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0)) return;
  const LOGFONT& lf = m.lfMessageFont;
  // The length is bounded by the array, so a face name that fills it without a closing zero is not
  // read past its end.
  Font->SetName(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
  Font->SetHeight(lf.lfHeight);
  TFontStyles s = 0;
  if (lf.lfWeight == 700) s |= fsBold;
  if (lf.lfItalic) s |= fsItalic;
  if (lf.lfUnderline) s |= fsUnderline;
  if (lf.lfStrikeOut) s |= fsStrikeOut;
  Font->SetStyle(s);
}

// ---- The enquiry box

TEnquiryBox::TEnquiryBox(HWND AOwnerWnd, const std::string& AQuestion, const std::string& ACaption)
    : TEdgedForm(Application) {
  // Set before everything else, because CreateParams reads it when the window is created and the
  // caption may be taken from it.
  OwnerWnd = AOwnerWnd;
  std::string caption = ACaption;
  if (caption.empty()) GetWindowCaption(OwnerWnd, caption);
  SetCaption(caption);
  // The font has to be in place before SetQuestion, which measures the text and derives the window
  // size from it.
  GetMessageFont(Font());
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetQuestion(AQuestion);
  if (Application) SetIcon(Application->Icon());
  QuestionIcon = LoadIcon(0, MAKEINTRESOURCE(IDI_QUESTION_ID));
  OnPaint = [this](TObject* Sender) { FormPaint(Sender); };
}

void TEnquiryBox::CreateParams(TCreateParams& Params) {
  TEdgedForm::CreateParams(Params);
  // For a top-level window the parent given here becomes its owner, and Windows keeps an owned
  // window above its owner. Without an owner window the base class's choice stands.
  if (OwnerWnd != 0) Params.WndParent = OwnerWnd;
}

void TEnquiryBox::SetQuestion(const std::string& Value) {
  Question = Value;
  // The wrapping width is half the screen but at least 400: a 1024 pixel screen gives 512, a 640
  // pixel one gives 400 instead of 320.
  int r = std::max(Screen ? Screen->Width() / 2 : 0, 400);
  QuestionRect = Rect(0, 0, r, 0);
  // A word wider than the line (a long path) is broken, so the box stays on the screen.
  DrawTextEx(Canvas()->Handle(), Question.c_str(), -1, &QuestionRect, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL,
             nullptr);
  // DT_CALCRECT has shrunk the rectangle to the text; it is now moved right by 64 to clear the
  // icon drawn at 16 and down by 16. A text of 200 x 16 ends at 264, 32, so the client area
  // becomes 280 wide and 56 high, the minimum that leaves room for the icon.
  QuestionRect = Rect(QuestionRect.left + 64, QuestionRect.top + 16, QuestionRect.right + 64, QuestionRect.bottom + 16);
  SetClientWidth(QuestionRect.right + 16);
  SetClientHeight(std::max<int>(QuestionRect.bottom + 16, 56));
}

void TEnquiryBox::FormPaint(TObject*) {
  if (QuestionIcon) DrawIcon(Canvas()->Handle(), 16, 16, QuestionIcon);
  // A clear brush lets the text be drawn without a filled box behind it.
  Canvas()->Brush()->SetStyle(bsClear);
  RECT r = QuestionRect;
  // Apart from DT_CALCRECT the flags must match those in SetQuestion, or the lines break at other
  // places than measured and may not fit the rectangle. A copy is passed because DrawText takes a
  // writable rectangle.
  DrawText(Canvas()->Handle(), Question.c_str(), -1, &r, DT_WORDBREAK | DT_EDITCONTROL);
}

TButton* TEnquiryBox::AddButton(const std::string& ACaption, int AModalResult) {
  auto* b = new TButton(this);
  b->SetParent(this);
  b->SetCaption(ACaption);
  b->ModalResult = AModalResult;
  // Height and width follow the text with a margin, but never drop below 24 and 80. MaxButtonWidth
  // gathers the widest so that a caller can make all buttons equal afterwards.
  b->SetHeight(std::max(24, Canvas()->TextHeight("Ay") + 10));
  b->SetWidth(std::max(80, Canvas()->TextWidth(ACaption) + 24));
  MaxButtonWidth = std::max(MaxButtonWidth, b->Width());
  if (AModalResult == mrCancel) b->Cancel = true;
  // The first button made is the default one (a check box never is).
  if (!FFirstButton) {
    FFirstButton = b;
    b->SetDefault(true);
  }
  return b;
}

TCheckBox* TEnquiryBox::AddCheckBox(const std::string& Item) {
  auto* c = new TCheckBox(this);
  c->SetParent(this);
  // The first character is the state and the rest the caption: "1Keep" gives a ticked box named
  // "Keep". The caption is cut at 255 characters.
  std::string caption = Item.size() > 1 ? Item.substr(1, 255) : std::string();
  c->SetCaption(caption);
  c->SetWidth(Canvas()->TextWidth(caption) + 20);
  c->SetChecked(!Item.empty() && Item[0] == '1');
  return c;
}

void TEnquiryBox::AddItems(const std::vector<std::string>& Items) {
  int last = static_cast<int>(Items.size()) - 1;
  // The last item is then the help keyword, so the loop must stop before it. With four items last
  // goes from 3 to 2. An empty list gives a negative last and the loop does not run.
  if (EnquiryFlags & 2) --last;
  for (int i = 1; i <= last; ++i) {
    const std::string& item = Items[static_cast<size_t>(i)];
    // Skipped items still use up their number, so the results of later buttons do not shift.
    if (item.empty()) continue;
    switch (item[0]) {
      case '$': SetCaption(item.substr(1, 255)); break;
      case '0':
      case '1': AddCheckBox(item); break;
      // Adding 100 keeps item numbers apart from the standard modal results: item 2 returns 102,
      // not 2, which is mrCancel. ShowEnquiry takes the 100 off again.
      default: AddButton(item, 100 + i); break;
    }
  }
  // At least two items are needed, otherwise the question itself would serve as the keyword. The
  // Help button has mrNone, so pressing it leaves the box open.
  if ((EnquiryFlags & 2) && Items.size() >= 2) {
    TButton* help = AddButton("Help", mrNone);
    help->OnClick = [this](TObject* Sender) { HelpClick(Sender); };
    HelpKeyword = Items.back();
  }
  if (EnquiryFlags & (4 | 8)) AddButton("Cancel", mrCancel);
  ArrangeRows();
}

// Call this once, after all controls have been added and given their widths: each call enlarges
// the client area from its present height, so a second call would leave a gap.
void TEnquiryBox::ArrangeRows() {
  if (ControlCount() == 0) return;
  struct Row {
    std::vector<TControl*> Controls;
    int Height = 0;
    int Total = 0;
    int Top = 0;
  } rows[2];
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // A control belongs to a row by its exact class.
    std::string cls = c->ClassName();
    if (cls == "TButton") rows[0].Controls.push_back(c);
    else if (cls == "TCheckBox") rows[1].Controls.push_back(c);
  }
  for (Row& r : rows) {
    int sum = 0;
    for (TControl* c : r.Controls) {
      r.Height = std::max(r.Height, c->Height());
      sum += c->Width();
    }
    // One gap of 16 goes before, between and after the controls: two buttons of 80 need 160 + 3 *
    // 16 = 208.
    r.Total = sum + (static_cast<int>(r.Controls.size()) + 1) * 16;
    SetClientWidth(std::max(ClientWidth(), r.Total));
    // The row starts at the present bottom edge, then the window grows by the row and 8 below it.
    // Nothing is placed yet, since the second row may still widen the window and so move the
    // centre of the first.
    r.Top = ClientHeight();
    if (!r.Controls.empty()) SetClientHeight(ClientHeight() + r.Height + 8);
  }
  if (rows[1].Controls.empty()) SetClientHeight(ClientHeight() + 8);
  for (int k = 0; k < 2; ++k) {
    Row& r = rows[k];
    // Buttons are centred: a total of 208 in 400 starts at 96 + 16 = 112 and ends at 288, leaving
    // 112 on both sides. Check boxes line up with the question at 64, or move left when the row is
    // too wide for that. The window is at least as wide as the row, so the result is not negative.
    int left = k == 0 ? (ClientWidth() - r.Total) / 2 + 16 : std::min(64, ClientWidth() - r.Total);
    for (TControl* c : r.Controls) {
      c->SetBounds(left, r.Top, c->Width(), c->Height());
      left = c->Left() + c->Width() + 16;
    }
  }
}

int TEnquiryBox::CheckBits() {
  int bits = 0, n = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* c = dynamic_cast<TCheckBox*>(Controls(i))) {
      // The first box sets bit 16, the second bit 17. Unticked boxes are counted too, so a box's
      // bit does not depend on the others: button 2 with only the first box ticked comes back as
      // 0x10002.
      if (c->Checked()) bits |= 1 << (16 + n);
      ++n;
    }
  return bits;
}

void TEnquiryBox::HelpClick(TObject*) {
  if (Application) Application->HelpJump(HelpKeyword);
}

void TEnquiryBox::WMHelp(TMessage& Message) {
  if (Application) Application->HelpJump(HelpKeyword);
  // The message counts as handled and is not passed to the base class.
  Message.Result = 1;
}

void TEnquiryBox::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_HELP) {
    WMHelp(Message);
    return;
  }
  TEdgedForm::Dispatch(Message);
}

// ---- The program's own message box

TMessageBoxSpecial::TMessageBoxSpecial(HWND AOwner, const std::string& AText, const std::string& ATitle, int Flags)
    : TEnquiryBox(AOwner, AText, ATitle) {
  // Replaces the question mark that the base constructor loaded.
  QuestionIcon = IconOf(Flags);
  std::vector<TButton*> buttons;
  for (const ButtonDef& s : ButtonsOf(Flags)) buttons.push_back(AddButton(s.Caption, s.Result));
  // Widths are made equal only when the widest is known, and before ArrangeRows adds them up.
  for (TButton* b : buttons) b->SetWidth(MaxButtonWidth);
  // MB_DEFBUTTON2 is 0x100 and gives index 1, which is No in a Yes/No box. An index beyond the
  // buttons is ignored, and the first button stays the default that AddButton made it.
  size_t focused = static_cast<size_t>((Flags & 0x300) >> 8);
  if (focused < buttons.size()) {
    // The focused button takes Enter too.
    for (TButton* b : buttons) b->SetDefault(b == buttons[focused]);
    SetActiveControl(buttons[focused]);
  }
  ArrangeRows();
}

int ShowSpecialMessageBox(HWND Owner, const std::string& Text, const std::string& Title, int Flags, bool Silent) {
  if (Owner == 0 && Application) Owner = Application->Handle();
  // Tests that answer the platform's boxes answer this one as well.
  if (MessageBoxResponderSetForTest()) return MessageBox(Owner, Text.c_str(), Title.c_str(), static_cast<UINT>(Flags));
  TraceLine("MessageBox", Title + ": " + Text);
  // While the session ends no box opens; the answer is the box's safest. What
  // it said stays in the trace.
  if (SessionEnding()) return MessageBoxEscapeAnswer(static_cast<UINT>(Flags));
  auto* box = new TMessageBoxSpecial(Owner, Text, Title, Flags);
  // From here on the form is released on every way out, including an exception from ShowModal.
  ReleaseScope release{box};
  // A system-modal, topmost or always-on-top box stays above every window,
  // other programs' too.
  if ((Flags & (MB_SYSTEMMODAL | MB_TOPMOST)) || (Options && Options->data.MB_AlwaysOnTop))
    box->SetFormStyle(fsStayOnTop);
  box->SetAnimated(Animate());
  if (!Silent) MessageBeep(static_cast<UINT>(Flags & 0xF0));
  // The buttons carry the platform's IDs as modal results, so callers compare with IDYES or IDOK
  // whichever box was shown.
  return box->ShowModal();
}

int ShowMessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  // A box of a program in the background could open behind other windows, so the program asks for
  // the foreground first.
  if (Application && !Application->Active()) SetForegroundWindow(Application->Handle());
  ModalBusyScope busy;
  std::string title = "Lumorra " + Caption;
  if (Options && GetColourDepth() >= kMinSpecialColourDepth && Options->data.MB_Special) {
    HWND owner = Options->data.MB_AlwaysOnTop ? GetMainFormHandle() : Application ? Application->Handle() : 0;
    return ShowSpecialMessageBox(owner, Text, title, Flags, Options->data.MB_Silent);
  }
  HWND owner = Application ? Application->Handle() : 0;
  // Only the low 16 bits reach the platform: MB_SYSTEMMODAL (0x1000) passes, MB_TOPMOST (0x40000)
  // acts only in the built form.
  return MessageBox(owner, Text.c_str(), title.c_str(), static_cast<UINT>(Flags) & 0xFFFF);
}

// ---- Wrappers and helpers

void ShowError(const std::string& Text) { ShowMessageBox(UpToNul(Text), "Error", MB_ICONHAND); }

int ErrorOkCancel(const std::string& Text) {
  return ShowMessageBox(UpToNul(Text), "Error", MB_ICONHAND | MB_OKCANCEL);
}

void ErrorAbort(const std::string& Text) {
  ShowError(Text);
  // Abort raises the silent exception, so control never returns and no second message appears.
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
  // True means that Windows accepted the request, not that it has restarted; the program goes on
  // running meanwhile. False covers both a No and a refusal.
  return ExitWindowsEx(EWX_REBOOT, 0) != 0;
}

bool EnsureDirectory(const std::string& Dir) {
  DWORD attr = GetFileAttributes(Dir.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!AskYesNo("The directory \"" + Dir + "\" does not exist.\rWould you like to create it ?")) return false;
  // Every missing level is made: a Yes that leaves nothing made would look
  // like success while the caller only stays where it was.
  std::string dir = ExcludeTrailingBackslash(Dir);
  std::vector<std::string> missing;
  // Walks upwards collecting missing levels until one exists or the root is next. For C:\A\B\C
  // with only C:\A present, the list is C:\A\B\C, then C:\A\B.
  for (std::string d = dir; !d.empty();) {
    DWORD a = GetFileAttributes(d.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) break;
    missing.push_back(d);
    std::string up = ExtractFileDir(d);
    if (up == d || up.empty() || up.back() == ':' || up.back() == '\\') break;
    d = up;
  }
  // CreateDirectory makes one level at a time, so the list is run backwards, parents first. After
  // a failure the deeper levels could not succeed either.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (!CreateDirectory(it->c_str(), nullptr)) break;
  // The result is judged by what is on the disk, so a directory made by another program in the
  // meantime counts as success.
  DWORD made = GetFileAttributes(Dir.c_str());
  if (made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY)) return true;
  ShowError("The directory \"" + Dir + "\" could not be created.");
  return false;
}

int WarnInvalidDirectory(const std::string& Dir) { return ShowWarning(Dir + " : Invalid Directory"); }

void ReportFailure(const std::string& What, int Code) {
  ErrorAbort(What + " has failed. (Err = " + IntToStr(Code) + ")");
}

void FatalError(const std::string& Msg) {
  FatalErrorFlag = true;
  // Calls the platform directly, so the message needs neither the options nor a form and can
  // appear at any stage of the start.
  MessageBox(0, ("A fatal error has occured within the Lumorra.\r\r" + Msg).c_str(), "Fatal Error",
             MB_ICONHAND | MB_SYSTEMMODAL);
  if (Application)
    Application->Terminate();
  else
    std::exit(1);
}

// ---- The enquiry

void SetEnquiryResponderForTest(TEnquiryResponder Responder) { EnquiryResponder() = std::move(Responder); }

int ShowEnquiry(HWND OwnerWnd, const std::vector<std::string>& Items, BYTE Flags) {
  if (EnquiryResponder()) return EnquiryResponder()(Items, Flags);
  std::string caption;
  if (OwnerWnd) GetWindowCaption(OwnerWnd, caption);
  else if (Application) caption = Application->Title();
  auto* box = new TEnquiryBox(OwnerWnd, Items.empty() ? std::string() : Items[0], caption);
  ReleaseScope release{box};
  box->SetAnimated(Animate());
  // AddItems reads these flags to find the keyword and the extra buttons, so they must be set
  // before it.
  box->EnquiryFlags = Flags;
  box->AddItems(Items);
  if (!(Flags & 1)) MessageBeep(MB_ICONQUESTION);
  TraceLine("MessageBox", box->Caption() + ": " + box->Question);
  int r = box->ShowModal();
  int result;
  if (r == mrCancel) {
    // The form is still released here, by the scope object, as the exception passes.
    if (Flags & 8) Abort();
    result = 0;
  } else {
    result = r - 100;
  }
  // Item numbers stay in the low bits and the ticks start at bit 16, so the two can be joined with
  // an or. The ticks are returned after Cancel as well, so a caller must mask them off before
  // comparing with 0.
  return result | box->CheckBits();
}
