// The program's message boxes and the enquiry box, driven by keys as a person
// would; which box a message goes to; the helpers built on them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "TestSupport.h"
#include "WinGdi.h"
#include "WinHelp.h"

using namespace testsupport;

namespace {

// Every test starts from a fresh application and a fresh Options. What SetUp stores in globals
// points into this object or at heap data that TearDown frees, so TearDown has to clear those
// globals before the fixture dies.
class Boxes : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt keeps using argc and argv for as long as its application object lives, so they are static
    // rather than locals of SetUp.
    static int argc = 1;
    static char name[] = "test_boxes";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    Top.LoadFromResourceName(0, "TOPRAINBOW");
    Left.LoadFromResourceName(0, "LEFTRAINBOW");
    // These are addresses of fixture members. Google Test destroys the fixture after each test, so
    // TearDown sets both entries back to null.
    DefaultEdgeBitmaps[0] = &Top;
    DefaultEdgeBitmaps[1] = &Left;
    Options = new TOptions();
    ModalBusy = false;
  }
  void TearDown() override {
    delete Options;
    Options = nullptr;
    DoneApplication();
    DefaultEdgeBitmaps[0] = DefaultEdgeBitmaps[1] = nullptr;
    SubstituteFontForTest("MS Sans Serif", "");
    SetScreenBitsPerPixelForTest(0);
    // The responders that tests install capture the test's locals by reference, and those locals
    // are gone by now. Removing the responder also lets the next test open real boxes again.
    SetMessageBoxResponderForTest(nullptr);
  }
  TBitmap Top, Left;
};

// The enquiry box (or own message box) that runs modally now.
TEnquiryBox* ModalBox() {
  if (!Screen) return nullptr;
  // Goes from the last form to the first, so of several matching boxes the one latest in the list
  // wins. Boxes that were constructed but never run are passed over, because they are not modal.
  // TMessageBoxSpecial is a TEnquiryBox too, so the cast finds both kinds.
  for (int i = Screen->FormCount() - 1; i >= 0; --i)
    if (auto* b = dynamic_cast<TEnquiryBox*>(Screen->Forms(i)))
      if ((b->FormState() & fsModal) && b->Visible()) return b;
  return nullptr;
}

// Runs Fn on the next box that opens, from inside its modal loop.
void OnBox(std::function<void(TEnquiryBox*)> Fn) {
  // Must be called before the call that opens the box, since that call blocks until the box
  // closes. The timer then fires from the box's own event loop and looks every 10 ms. It keeps
  // looking until a box appears, so pair each call with exactly one box.
  auto* t = new QTimer;
  t->setInterval(10);
  QObject::connect(t, &QTimer::timeout, [t, Fn] {
    if (TEnquiryBox* b = ModalBox()) {
      // Stopped before Fn runs, so that events handled inside Fn cannot start it a second time.
      // The timer is released with deleteLater because this code runs inside its own signal.
      t->stop();
      t->deleteLater();
      Fn(b);
    }
  });
  t->start();
}

// A key as the keyboard gives it, to the control with the focus (the box when none has it).
void Key(TEnquiryBox* Box, int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = {}) {
  QWidget* target = QApplication::focusWidget();
  // The focus may be nowhere or in another window; the key then goes to the box itself.
  if (!target || !Box->Widget()->isAncestorOf(target)) target = Box->Widget();
  QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
  QApplication::sendEvent(target, &press);
  // sendEvent returns after the press has been handled, and the press may have closed the box.
  // Without a widget there is nothing left to release the key on.
  if (!Box->Widget()) return;
  QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
  // The focus is read again because the press may have moved it or destroyed the first target.
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : Box->Widget(), &release);
}

void Screenshot(TEnquiryBox* Box, const std::string& Name) {
  std::string dir = testsupport::BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  // The result of save is ignored, so a picture that cannot be written does not fail a test.
  Box->Widget()->grab().save(QString::fromStdString(dir + "/" + Name), "PNG");
}

// Keeps the order of Controls, which the tests rely on when they treat index 0 as the first
// button.
std::vector<TButton*> ButtonsOf(TEnquiryBox* B) {
  std::vector<TButton*> v;
  for (int i = 0; i < B->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TButton*>(B->Controls(i))) v.push_back(b);
  return v;
}

std::vector<TCheckBox*> CheckBoxesOf(TEnquiryBox* B) {
  std::vector<TCheckBox*> v;
  for (int i = 0; i < B->ControlCount(); ++i)
    if (auto* c = dynamic_cast<TCheckBox*>(B->Controls(i))) v.push_back(c);
  return v;
}

// Text is what the key would type, which Qt delivers beside the key code. It is held as a bare
// pointer, so pass string literals.
struct KeyPress {
  int QtKey;
  Qt::KeyboardModifiers Mods;
  const char* Text;
};
const KeyPress kEnter{Qt::Key_Return, Qt::NoModifier, "\r"};
const KeyPress kEscape{Qt::Key_Escape, Qt::NoModifier, "\x1b"};
KeyPress Alt(int QtKey, const char* Letter) { return KeyPress{QtKey, Qt::AltModifier, Letter}; }

}  // namespace

// Flags combine a button set, an icon and a default button. MB_YESNO | MB_DEFBUTTON2 is 4 + 256 =
// 260, and Enter then answers the second button, IDNO, where plain MB_YESNO answers IDYES.
TEST_F(Boxes, EachBoxAnswersItsKeys) {
  struct Case {
    const char* What;
    int Flags;
    KeyPress Key;
    int Want;
  } cases[] = {
      {"OK by Enter", MB_OK | MB_ICONHAND, kEnter, IDOK},
      {"OK/Cancel by Escape", MB_OKCANCEL | MB_ICONEXCLAMATION, kEscape, IDCANCEL},
      {"OK/Cancel by Enter", MB_OKCANCEL, kEnter, IDOK},
      {"Yes/No by Enter", MB_YESNO | MB_ICONQUESTION, kEnter, IDYES},
      {"Yes/No by Alt+N", MB_YESNO | MB_ICONQUESTION, Alt(Qt::Key_N, "n"), IDNO},
      {"Yes/No, second default, by Enter", MB_YESNO | MB_DEFBUTTON2, kEnter, IDNO},
      {"Yes/No/Cancel by Escape", MB_YESNOCANCEL, kEscape, IDCANCEL},
      {"Yes/No/Cancel by Alt+Y", MB_YESNOCANCEL, Alt(Qt::Key_Y, "y"), IDYES},
      {"Abort/Retry/Ignore by Alt+I", MB_ABORTRETRYIGNORE, Alt(Qt::Key_I, "i"), IDIGNORE},
      {"Retry/Cancel by Alt+R", MB_RETRYCANCEL, Alt(Qt::Key_R, "r"), IDRETRY},
  };
  for (const Case& k : cases) {
    OnBox([k](TEnquiryBox* b) { Key(b, k.Key.QtKey, k.Key.Mods, k.Key.Text); });
    EXPECT_EQ(ShowMessageBox("Text", "Test", k.Flags), k.Want) << k.What;
    PumpMessages();
  }
}

TEST_F(Boxes, EnquiriesAnswerTheirKeys) {
  // Item 0 is the question and the later items are buttons. The answer is the item's index, so
  // "&Copy" gives 1 and "&Move" gives 2.
  const std::vector<std::string> copyMove = {"Do you wish to copy or move files", "&Copy", "&Move"};
  OnBox([](TEnquiryBox* b) { Key(b, Qt::Key_Return, Qt::NoModifier, "\r"); });
  EXPECT_EQ(ShowEnquiry(0, copyMove, 8), 1);
  OnBox([](TEnquiryBox* b) { Key(b, Qt::Key_M, Qt::AltModifier, "m"); });
  EXPECT_EQ(ShowEnquiry(0, copyMove, 8), 2);
  // Cancel by Escape, and by the close box, ends the caller's operation silently.
  OnBox([](TEnquiryBox* b) { Key(b, Qt::Key_Escape, Qt::NoModifier, "\x1b"); });
  EXPECT_THROW(ShowEnquiry(0, copyMove, 8), EAbort);
  OnBox([](TEnquiryBox* b) { b->Perform(WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_THROW(ShowEnquiry(0, copyMove, 8), EAbort);
  PumpMessages();
  // The boxes were released, also those that raised.
  EXPECT_EQ(ModalBox(), nullptr);
  // Counts enquiry boxes in any state, because ModalBox would overlook one that is hidden but
  // still allocated.
  int boxes = 0;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (dynamic_cast<TEnquiryBox*>(Screen->Forms(i))) ++boxes;
  EXPECT_EQ(boxes, 0);
  // With flag 4 Cancel gives 0.
  OnBox([](TEnquiryBox* b) { Key(b, Qt::Key_Escape, Qt::NoModifier, "\x1b"); });
  EXPECT_EQ(ShowEnquiry(0, copyMove, 4), 0);

  // A leading "$" makes an item the caption, and a leading "0" or "1" makes it a check box that
  // starts off or on. Neither kind is a button.
  const std::vector<std::string> hint = {"A hint", "&Yes", "&No", "$Hint for today", "0&Don't show hints on startup again"};
  std::string caption;
  OnBox([&](TEnquiryBox* b) {
    caption = b->Caption();
    Key(b, Qt::Key_D, Qt::AltModifier, "d");
    Key(b, Qt::Key_Return, Qt::NoModifier, "\r");
  });
  // Alt+D ticks the check box, which sets bit 16, and Enter picks item 1: 0x10000 + 1 = 0x10001.
  EXPECT_EQ(ShowEnquiry(0, hint, 0), 0x10001);
  EXPECT_EQ(caption, "Hint for today");
  OnBox([](TEnquiryBox* b) { Key(b, Qt::Key_N, Qt::AltModifier, "n"); });
  // The check box starts unticked again despite the previous call, so the answer is the bare item
  // number 2.
  EXPECT_EQ(ShowEnquiry(0, hint, 0), 2);
}

TEST_F(Boxes, EnquiryLayoutAndResultBits) {
  // An empty item keeps the numbering; two check boxes set bits 16 and 17.
  std::vector<std::string> items = {"Which?", "", "&First", "1One", "0&Two", "&Second"};
  std::vector<int> lefts, tops;
  int checkTop = -1, buttonTop = -1, client = 0;
  OnBox([&](TEnquiryBox* b) {
    Screenshot(b, "enquiry-two-checkboxes.png");
    std::vector<TButton*> buttons = ButtonsOf(b);
    std::vector<TCheckBox*> checks = CheckBoxesOf(b);
    // ASSERT_EQ leaves just this lambda, not the test, and compiles here because the lambda
    // returns void.
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_TRUE(buttons[0]->Default());
    EXPECT_FALSE(buttons[1]->Default());
    for (TButton* k : buttons) {
      EXPECT_GE(k->Width(), 80);
      EXPECT_GE(k->Height(), 24);
    }
    // The button row is centred; the check boxes follow below it.
    int right = buttons[1]->Left() + buttons[1]->Width();
    // The left and right margins may differ by one pixel, since an odd remainder cannot be halved.
    EXPECT_NEAR(buttons[0]->Left(), b->ClientWidth() - right, 1);
    buttonTop = buttons[0]->Top();
    checkTop = checks[0]->Top();
    client = b->ClientHeight();
    EXPECT_TRUE(checks[0]->Checked());
    Key(b, Qt::Key_T, Qt::AltModifier, "t");
    Key(b, Qt::Key_S, Qt::AltModifier, "s");
  });
  // "&Second" is item 5. "1One" starts ticked and gives 0x10000; Alt+T ticks "0&Two" and gives
  // 0x20000. Together that makes 0x30005.
  EXPECT_EQ(ShowEnquiry(0, items, 1), 5 | 0x30000);
  EXPECT_EQ(checkTop, buttonTop + 24 + 8);
  // The height leaves room for a single row 17 pixels high plus a margin of 8, although there are
  // two check boxes.
  EXPECT_EQ(client, checkTop + 17 + 8);

  // Without check boxes the box gets 8 more pixels below the buttons.
  OnBox([&](TEnquiryBox* b) {
    Screenshot(b, "enquiry-question.png");
    client = b->ClientHeight();
    buttonTop = ButtonsOf(b)[0]->Top();
    // Buttons end the box with 100 plus their item number, so 101 comes back from ShowEnquiry as
    // 1.
    b->SetModalResult(101);
  });
  EXPECT_EQ(ShowEnquiry(0, {"Short?", "&Yes"}, 1), 1);
  EXPECT_EQ(client, buttonTop + 24 + 8 + 8);
}

TEST_F(Boxes, QuestionWrapsAtHalfTheScreenOr400) {
  // On a screen 640 wide, half is 320 and the limit becomes 400; at 1920 it is 960.
  int r = std::max(Screen->Width() / 2, 400);
  // The constructor already does the layout, so the boxes here are measured without being run.
  TEnquiryBox shortBox(0, "Short", "T");
  EXPECT_GE(shortBox.ClientHeight(), 56);
  EXPECT_EQ(shortBox.QuestionRect.left, 64);
  EXPECT_EQ(shortBox.QuestionRect.top, 16);
  EXPECT_LT(shortBox.QuestionRect.right, 64 + r);
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word ";
  TEnquiryBox longBox(0, text, "T");
  EXPECT_LE(longBox.QuestionRect.right - longBox.QuestionRect.left, r);
  // Lines break between words, so the widest one may fall short of the limit; 60 pixels allow for
  // that.
  EXPECT_GT(longBox.QuestionRect.right - longBox.QuestionRect.left, r - 60);
  EXPECT_GT(longBox.QuestionRect.bottom - longBox.QuestionRect.top, 2 * longBox.Canvas()->TextHeight("Ay"));
  EXPECT_EQ(longBox.ClientWidth(), longBox.QuestionRect.right + 16);
  // The caption: the owner window's text when none is given.
  TForm* owner = new TForm(Application);
  owner->SetCaption("Owner Caption");
  TEnquiryBox owned(owner->Handle(), "Q", "");
  EXPECT_EQ(owned.Caption(), "Owner Caption");
}

TEST_F(Boxes, HelpKeywordIsNoControlAndOpensItsTopic) {
  Application->HelpFile = "C:\\LUMORRA\\LUMORRA.HLP";
  int before = HelpRequestCountForTest();
  int buttons = 0;
  std::string topic, viaF1, viewer;
  OnBox([&](TEnquiryBox* b) {
    // Counted while the box is open, as its controls go away with it.
    buttons = static_cast<int>(ButtonsOf(b).size());
    Key(b, Qt::Key_F1, Qt::NoModifier, "");
    viaF1 = LastHelpRequestForTest().Topic;
    for (TButton* k : ButtonsOf(b))
      if (k->Caption() == "Help") k->Click();
    topic = LastHelpRequestForTest().Topic;
    viewer = HelpViewerTextForTest();
    // Help leaves the box open.
    EXPECT_EQ(b->ModalResult(), mrNone);
    Key(b, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  });
  // Flag 2 adds the Help button and takes "HintTopic" as the topic; flag 4 adds Cancel, which
  // answers 0. F1 and the button each make one request, hence before + 2.
  EXPECT_EQ(ShowEnquiry(0, {"Need help?", "&OK", "HintTopic"}, 2 | 4), 0);
  EXPECT_EQ(buttons, 3);  // OK, Help, Cancel
  EXPECT_EQ(viaF1, "HintTopic");
  EXPECT_EQ(topic, "HintTopic");
  EXPECT_EQ(HelpRequestCountForTest(), before + 2);
  EXPECT_NE(viewer.find("LUMORRA.HLP"), std::string::npos);
  EXPECT_NE(viewer.find("HintTopic"), std::string::npos);
  // Closes the help viewer before TearDown ends the application; its text was read earlier, inside
  // the box.
  WinHelp(0, "", HELP_QUIT, 0);
}

// The numbers in Results are the Windows answers, from IDOK = 1 to IDNO = 7. Button sets 6 and 15
// are not known to this box and give it no buttons.
TEST_F(Boxes, OwnBoxButtonsByFlags) {
  struct Case {
    int Flags;
    std::vector<std::string> Captions;
    std::vector<int> Results;
    std::string Focused;
  } cases[] = {
      {MB_OK, {"OK"}, {1}, "OK"},
      {MB_OKCANCEL, {"OK", "Cancel"}, {1, 2}, "OK"},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {"&Abort", "&Retry", "&Ignore"}, {3, 4, 5}, "&Ignore"},
      {MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, {6, 7, 2}, "&Yes"},
      {MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, {6, 7}, "&No"},
      {MB_RETRYCANCEL, {"&Retry", "Cancel"}, {4, 2}, "&Retry"},
      {6, {}, {}, ""},
      {15, {}, {}, ""},
  };
  for (const Case& k : cases) {
    TMessageBoxSpecial box(0, "Text", "Title", k.Flags);
    std::vector<TButton*> buttons = ButtonsOf(&box);
    ASSERT_EQ(buttons.size(), k.Captions.size()) << k.Flags;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->Caption(), k.Captions[i]);
      EXPECT_EQ(buttons[i]->ModalResult, k.Results[i]);
      EXPECT_EQ(buttons[i]->Width(), buttons[0]->Width());
      // Only a button that answers IDCANCEL reacts to Escape, so a Yes/No box has none that does.
      EXPECT_EQ(buttons[i]->Cancel, k.Results[i] == IDCANCEL);
    }
    // Null for a box without buttons, which the next line turns into an empty caption.
    TWinControl* a = box.ActiveControl();
    EXPECT_EQ(a ? a->Caption() : std::string(), k.Focused) << k.Flags;
  }
  // A box without buttons closes only by its close box, which answers 2.
  OnBox([](TEnquiryBox* b) { b->Perform(WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(ShowSpecialMessageBox(0, "No buttons", "Title", 6, true), IDCANCEL);
}

TEST_F(Boxes, IconsOnlyFromTheTable) {
  struct Case {
    int Flags;
    int Id;
  } cases[] = {{0x00, 0}, {0x10, IDI_HAND_ID}, {0x20, IDI_QUESTION_ID}, {0x30, IDI_EXCLAMATION_ID},
               {0x40, IDI_ASTERISK_ID}, {0x50, 0}, {0x60, 0}, {0x70, 0}};
  for (const Case& k : cases) {
    TMessageBoxSpecial box(0, "Text", "Title", k.Flags);
    // Comparing handles works because LoadIcon gives the same shared handle each time for a system
    // icon.
    EXPECT_EQ(box.QuestionIcon, k.Id ? LoadIcon(0, MAKEINTRESOURCE(k.Id)) : 0u) << k.Flags;
  }
}

TEST_F(Boxes, ErrorAndQuestionBoxesLookTheirPart) {
  OnBox([](TEnquiryBox* b) {
    Screenshot(b, "error-box.png");
    EXPECT_EQ(b->Caption(), "Lumorra Error");
    EXPECT_TRUE(b->Animated());
    // The icon at (16, 16) is the error icon's red.
    QImage img = b->Widget()->grab().toImage();
    TPoint o = b->ClientOffset();
    // The grabbed picture includes the frame, so the client offset is added. The point lies 16
    // right and 8 down inside the icon, at client position (32, 24).
    QColor c(img.pixel(o.x + 16 + 16, o.y + 16 + 8));
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
    Key(b, Qt::Key_Return, Qt::NoModifier, "\r");
  });
  // The '\0' is appended as a char, so it really is inside the string; within a literal it would
  // end the text.
  ShowError(std::string("Something went wrong.") + '\0' + "hidden");
  OnBox([](TEnquiryBox* b) {
    Screenshot(b, "question-box.png");
    EXPECT_EQ(b->Caption(), "Lumorra ");
    EXPECT_EQ(b->Question, "Would you like to restart the computer now ?");
    Key(b, Qt::Key_N, Qt::AltModifier, "n");
  });
  EXPECT_FALSE(AskYesNo("Would you like to restart the computer now ?"));
}

TEST_F(Boxes, RoutingBetweenTheOwnBoxAndThePlatformsBox) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  struct Case {
    const char* What;
    bool HaveOptions;
    int Bits;
    bool Special;
    bool OnTop;
    std::string Want;  // "platform", "application" or "main"
  } cases[] = {
      {"no options", false, 32, true, true, "platform"},
      {"low colour", true, 8, true, true, "platform"},
      {"special off", true, 32, false, true, "platform"},
      {"special", true, 32, true, false, "application"},
      {"special on top", true, 32, true, true, "main"},
  };
  for (const Case& k : cases) {
    // A case may set Options to null. The pointer is put back afterwards, since later cases write
    // through it and TearDown deletes it.
    TOptions* saved = Options;
    if (!k.HaveOptions) Options = nullptr;
    else {
      Options->data.MB_Special = k.Special;
      Options->data.MB_AlwaysOnTop = k.OnTop;
    }
    SetScreenBitsPerPixelForTest(k.Bits);
    std::string seen;
    // OnBox would not notice the platform's box, so this timer looks for both kinds. It copies t,
    // a local of this pass, and takes the rest by reference, which holds because ShowMessageBox
    // blocks until the box is closed.
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [&, t] {
      if (auto* q = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen = "platform";
        t->stop();
        t->deleteLater();
        q->done(0);
      } else if (TEnquiryBox* b = ModalBox()) {
        // The owner tells the last two cases apart: with MB_AlwaysOnTop the box belongs to the
        // main form, otherwise to the application.
        seen = b->OwnerWnd == Application->Handle() ? "application" : b->OwnerWnd == main->Handle() ? "main" : "?";
        t->stop();
        t->deleteLater();
        b->SetModalResult(IDOK);
      }
    });
    t->start();
    EXPECT_TRUE(ModalBusy == false);
    ShowMessageBox("Where?", "Test", MB_OK);
    EXPECT_EQ(seen, k.Want) << k.What;
    EXPECT_FALSE(ModalBusy) << k.What;
    Options = saved;
    PumpMessages();
  }
}

TEST_F(Boxes, SoundsAndSilence) {
  // The beep counter runs on across tests, so the checks compare with its value at the start.
  int before = MessageBeepCountForTest();
  OnBox([](TEnquiryBox* b) { b->SetModalResult(IDOK); });
  ShowInformation("Loud");
  EXPECT_EQ(MessageBeepCountForTest(), before + 1);
  Options->data.MB_Silent = true;
  OnBox([](TEnquiryBox* b) { b->SetModalResult(IDOK); });
  ShowInformation("Quiet");
  EXPECT_EQ(MessageBeepCountForTest(), before + 1);
  // The enquiry beeps unless flag 1 says not to; without animation the edges stand still.
  Options->data.MB_Animate = false;
  // Starts as true so that the check below fails if the box never opens.
  bool animated = true;
  OnBox([&](TEnquiryBox* b) {
    animated = b->Animated();
    b->SetModalResult(101);
  });
  ShowEnquiry(0, {"Q", "&Yes"}, 0);
  EXPECT_FALSE(animated);
  // MB_Silent is still set here, yet the enquiry beeps: its sound depends on flag 1, not on that
  // option.
  EXPECT_EQ(MessageBeepCountForTest(), before + 2);
  OnBox([](TEnquiryBox* b) { b->SetModalResult(101); });
  ShowEnquiry(0, {"Q", "&Yes"}, 1);
  EXPECT_EQ(MessageBeepCountForTest(), before + 2);
}

TEST_F(Boxes, ModalBusyHoldsDuringBoxesAndComesBackWhenOneRaises) {
  std::vector<bool> during;
  SetMessageBoxResponderForTest([&](const std::string& Text, const std::string& Caption, UINT) -> int {
    during.push_back(ModalBusy);
    EXPECT_EQ(Caption, "Lumorra Warning");
    if (Text == "raise") throw EInvalidOperation("the box cannot be made");
    if (Text == "outer") {
      ShowWarning("inner");
      during.push_back(ModalBusy);
    }
    return IDOK;
  });
  EXPECT_EQ(ShowWarning("outer"), IDOK);
  // The three values come from the outer box, the inner one, and the outer again after the inner
  // has closed. The last shows that a nested box puts back the earlier value instead of clearing
  // it.
  EXPECT_EQ(during, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(ModalBusy);
  EXPECT_THROW(ShowWarning("raise"), EInvalidOperation);
  EXPECT_FALSE(ModalBusy);
  ModalBusy = true;
  ShowWarning("plain");
  EXPECT_TRUE(ModalBusy);
  ModalBusy = false;
}

TEST_F(Boxes, WrappersAndHelpers) {
  std::vector<std::string> seen;
  // The responder reads this by reference, so changing it later changes what the same responder
  // answers.
  int answer = IDYES;
  SetMessageBoxResponderForTest([&](const std::string& Text, const std::string& Caption, UINT Flags) {
    seen.push_back(Caption + "|" + Text + "|" + std::to_string(Flags));
    return answer;
  });
  ShowError(std::string("cut") + '\0' + "off");
  EXPECT_EQ(ErrorOkCancel("e"), IDYES);
  EXPECT_THROW(ErrorAbort("stop"), EAbort);
  ShowInformation("i");
  EXPECT_TRUE(AskYesNo("q"));
  EXPECT_EQ(AskYesNoCancel("c"), IDYES);
  EXPECT_THROW(ReportFailure("Copy", 5), EAbort);
  // The last number is the flags: 16 is the error icon with OK, 17 adds Cancel, 36 is 32 + 4 for
  // question and Yes/No, and 35 is 32 + 3 for Yes/No/Cancel. The calls that raise are listed too,
  // as they show their message first.
  EXPECT_EQ(seen, (std::vector<std::string>{"Lumorra Error|cut|16", "Lumorra Error|e|17", "Lumorra Error|stop|16",
                                            "Lumorra Information|i|64", "Lumorra |q|36", "Lumorra |c|35",
                                            "Lumorra Error|Copy has failed. (Err = 5)|16"}));
  // EnsureDirectory: there already, refused, made, or a missing parent.
  std::string base = MakeTempDir("ensure");
  seen.clear();
  EXPECT_TRUE(EnsureDirectory(LinuxToWin(base)));
  EXPECT_TRUE(seen.empty());
  answer = IDNO;
  EXPECT_FALSE(EnsureDirectory(LinuxToWin(base) + "\\New"));
  EXPECT_FALSE(FileExists(base + "/New"));
  answer = IDYES;
  EXPECT_TRUE(EnsureDirectory(LinuxToWin(base) + "\\New"));
  EXPECT_TRUE(FileExists(base + "/New"));
  // Every missing level is made; a level that cannot be made is said.
  seen.clear();
  EXPECT_TRUE(EnsureDirectory(LinuxToWin(base) + "\\Missing\\Deeper"));
  EXPECT_TRUE(QDir(QString::fromStdString(base + "/Missing/Deeper")).exists());
  // One question covers both missing levels.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("does not exist."), std::string::npos);
  WriteFile(base + "/plain", "x");
  seen.clear();
  // "plain" is a file, so nothing can be made below it. The first message is the question,
  // answered with Yes, and the second reports the failure.
  EXPECT_FALSE(EnsureDirectory(LinuxToWin(base) + "\\plain\\Sub"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[1].find("could not be created."), std::string::npos) << seen[1];
  // The fatal error sets its flag and ends the loop.
  FatalErrorFlag = false;
  // FatalError returns to its caller; it does not end the process, so the checks after it run.
  FatalError("broken");
  EXPECT_TRUE(FatalErrorFlag);
  EXPECT_TRUE(Application->Terminated());
  FatalErrorFlag = false;
}
