// The stand-in's standard controls: which changes run their events, the page
// control's tabs, combo boxes after typing, up-downs, hot-key fields, and the
// keys of forms that run inside other forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestSupport.h"

using namespace testsupport;

namespace {

// The events of a test in the order they ran. It stands outside the fixture because the handlers
// made by Note write to it; SetUp empties it for the next test.
std::vector<std::string> gLog;

// A test starts with a new application and one form, which is given to the controls as their
// owner. Tests that type or check the focus call ShowActive first, since keys and focus need an
// active window.
class VclControls : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt goes on referring to argc and argv for as long as the application object lives, so they
    // are static and not plain locals of SetUp.
    static int argc = 1;
    static char name[] = "test_vclcontrols";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    gLog.clear();
    Form = new TForm(Application);
    Form->SetBounds(40, 40, 420, 320);
  }
  void TearDown() override { DoneApplication(); }
  void ShowActive(TForm* F) {
    F->Show();
    WaitFor([F] { return F->Widget()->isActiveWindow(); }, 2000);
  }
  TForm* Form = nullptr;
};

TNotifyEvent Note(const std::string& What) {
  // What is captured by value, so the handler does not depend on the caller's string, which is
  // often a temporary.
  return [What](TObject*) { gLog.push_back(What); };
}

// X and Y in the control's client area.
void Click(TWinControl* C, int X, int Y, bool Double = false) {
  // Mouse events count from the widget's corner, not from the client area's, so the client offset
  // is added before the point is mapped to the screen.
  QPointF local(X + C->ClientOffset().x, Y + C->ClientOffset().y);
  QPointF global = C->Widget()->mapToGlobal(local);
  // For a double click this event takes the place of the press. sendEvent calls the handlers
  // directly, so what they logged is there when Click returns.
  QMouseEvent down(Double ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(C->Widget(), &down);
  QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(C->Widget(), &up);
}

// A key typed into the focused widget through the window system, so that the
// modifier state follows it.
void Type(TForm* F, Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QTest::keyClick(F->Widget()->windowHandle(), Key, Mods);
  // Runs what the key has queued, so that the test sees the result as soon as Type returns.
  QApplication::processEvents();
}

void TypeText(TForm* F, const char* Text) {
  // One key stroke for each character, so an edit changes once per character. Tests that count the
  // logged changes rely on it.
  for (const char* p = Text; *p; ++p) {
    QTest::keyClick(F->Widget()->windowHandle(), static_cast<char>(*p));
    QApplication::processEvents();
  }
}

// ---- Which changes run the events

TEST_F(VclControls, ChangesInCodeRunTheEventsTheClassLibraryRuns) {
  // The form is not shown in this test: what is logged comes from calls in the program, not from a
  // user.
  auto* check = new TCheckBox(Form);
  check->SetParent(Form);
  check->OnClick = Note("check click");
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  edit->OnChange = Note("edit change");
  auto* radioA = new TRadioButton(Form);
  radioA->SetParent(Form);
  radioA->OnClick = Note("radio A click");
  auto* radioB = new TRadioButton(Form);
  radioB->SetParent(Form);
  radioB->OnClick = Note("radio B click");
  auto* group = new TRadioGroup(Form);
  group->SetParent(Form);
  group->Items()->SetCommaText("One,Two,Three");
  group->OnClick = Note("group click");
  auto* memo = new TMemo(Form);
  memo->SetParent(Form);
  memo->OnChange = Note("memo change");
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->Items()->SetCommaText("Open,Explore,Find");
  combo->OnChange = Note("combo change");
  auto* list = new TComboBox(Form);
  list->SetParent(Form);
  list->SetStyle(csDropDownList);
  list->Items()->SetCommaText("None,Hourly,Daily");
  list->OnChange = Note("list change");
  auto* updown = new TUpDown(Form);
  updown->SetParent(Form);
  // This event has a second parameter, the button, so Note does not fit it.
  updown->OnClick = [](TObject*, TUDBtnType) { gLog.push_back("updown click"); };
  auto* pages = new TPageControl(Form);
  pages->SetParent(Form);
  auto* sheet1 = new TTabSheet(Form);
  sheet1->SetPageControl(pages);
  auto* sheet2 = new TTabSheet(Form);
  sheet2->SetPageControl(pages);
  pages->OnChange = Note("pages change");

  struct Row {
    const char* What;
    std::function<void()> Do;
    std::vector<std::string> Expect;
  };
  // The rows run in order on the same controls, and a row starts from what the one before it left.
  // "Check box set to what it is" says something only after the box was checked, and "radio group
  // none" needs index 1 from the rows above it.
  std::vector<Row> rows = {
      {"check box checked", [&] { check->SetChecked(true); }, {"check click"}},
      {"check box set to what it is", [&] { check->SetChecked(true); }, {}},
      {"check box unchecked", [&] { check->SetChecked(false); }, {"check click"}},
      {"edit text", [&] { edit->SetText("abc"); }, {"edit change"}},
      {"edit text unchanged", [&] { edit->SetText("abc"); }, {}},
      {"radio checked", [&] { radioA->SetChecked(true); }, {"radio A click"}},
      {"other radio checked", [&] { radioB->SetChecked(true); }, {"radio B click"}},
      {"radio unchecked", [&] { radioB->SetChecked(false); }, {}},
      {"radio group index", [&] { group->SetItemIndex(1); }, {"group click"}},
      {"radio group same index", [&] { group->SetItemIndex(1); }, {}},
      {"radio group none", [&] { group->SetItemIndex(-1); }, {}},
      {"memo text", [&] { memo->SetText("one\r\ntwo"); }, {"memo change"}},
      {"memo line added", [&] { memo->Lines()->Add("three"); }, {"memo change"}},
      {"combo index", [&] { combo->SetItemIndex(2); }, {}},
      {"combo text", [&] { combo->SetText("Explore"); }, {}},
      {"drop-down list index", [&] { list->SetItemIndex(1); }, {}},
      {"up-down position", [&] { updown->SetPosition(5); }, {}},
      {"active page", [&] { pages->SetActivePage(sheet2); }, {}},
  };
  for (auto& r : rows) {
    // Cleared for each row, so that Expect holds only what this one change has run.
    gLog.clear();
    r.Do();
    EXPECT_EQ(gLog, r.Expect) << r.What;
  }
  // The end states show that the silent rows did take effect. Setting -1 unchecked the button as
  // well as the index.
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_FALSE(group->Buttons(1)->Checked());
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree");
  // "Explore" is item 1, so setting the text moved the index away from the 2 set just before.
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(list->Text(), "Hourly");
  // A lost its check when B was checked, and B was then unchecked by the program. Neither loss ran
  // a click: the row for B expects B's event alone.
  EXPECT_TRUE(radioA->Checked() == false && radioB->Checked() == false);
}

TEST_F(VclControls, UsersChangesRunTheEvents) {
  auto* group = new TRadioGroup(Form);
  group->SetParent(Form);
  group->SetBounds(8, 8, 200, 90);
  group->SetColumns(2);
  group->Items()->SetCommaText("Normal,Max,Min");
  group->OnClick = Note("group click");
  auto* memo = new TMemo(Form);
  memo->SetParent(Form);
  memo->SetBounds(8, 110, 200, 60);
  memo->OnChange = Note("memo change");
  ShowActive(Form);

  // Two columns, filled top to bottom.
  EXPECT_LT(group->Buttons(0)->Left(), group->Buttons(2)->Left());
  // Three items in two columns put two in the left one and one in the right. Buttons 0 and 1
  // therefore share a Left, and button 2 stands further right.
  EXPECT_EQ(group->Buttons(0)->Left(), group->Buttons(1)->Left());
  TRadioButton* max = group->Buttons(1);
  Click(max, 5, 5);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"group click"}));
  // Clicking the checked one again changes nothing.
  gLog.clear();
  Click(max, 5, 5);
  EXPECT_TRUE(gLog.empty());
  // The arrows move the check round the group.
  Type(Form, Qt::Key_Down);
  // Down goes from "Max", index 1, to "Min", index 2, and the move of the check counts as one
  // click of the group.
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(gLog, (std::vector<std::string>{"group click"}));

  gLog.clear();
  memo->SetFocus();
  TypeText(Form, "ab");
  EXPECT_EQ(memo->Text(), "ab");
  EXPECT_EQ(memo->Lines()->Count(), 1);
  // One change for each of the two characters typed.
  EXPECT_EQ(gLog.size(), 2u);
}

// A field of one case: typed and set text turn into it where they go in.
TEST_F(VclControls, EditCharCaseTurnsTypedAndSetText) {
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  edit->SetBounds(8, 8, 200, 21);
  edit->SetText("Mixed");
  // Turning the text already there comes before OnChange is attached, so "mixed" is not among the
  // texts seen.
  edit->SetCharCase(ecLowerCase);
  EXPECT_EQ(edit->Text(), "mixed");
  std::vector<std::string> seen;
  edit->OnChange = [&](TObject*) { seen.push_back(edit->Text()); };
  edit->SetText("WW MN");
  EXPECT_EQ(edit->Text(), "ww mn");
  ShowActive(Form);
  edit->SetFocus();
  QApplication::processEvents();
  // Puts the caret between "ww" and the space, so that the typed letter lands inside the text.
  // Turning it to lower case must leave the caret right behind it, at 3, and not at the end.
  edit->SetSelStart(2);
  TypeText(Form, "Y");
  EXPECT_EQ(edit->Text(), "wwy mn");
  EXPECT_EQ(edit->SelStart(), 3);
  // Every change was seen in lower case only.
  EXPECT_EQ(seen, (std::vector<std::string>{"ww mn", "wwy mn"}));
  edit->SetCharCase(ecUpperCase);
  EXPECT_EQ(edit->Text(), "WWY MN");
}

// ---- Combo boxes

TEST_F(VclControls, ComboItemIndexIsMinusOneOnceTheUserTypes) {
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->SetBounds(8, 8, 150, 21);
  combo->Items()->SetCommaText("January,February,March");
  combo->OnChange = Note("change");
  ShowActive(Form);

  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "February");
  combo->SetFocus();
  // With the whole text selected, the first key replaces "February" instead of adding to it.
  combo->SelectAll();
  // Typing, even the text of an item, leaves no item selected.
  TypeText(Form, "3");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "3");
  Type(Form, Qt::Key_Backspace);
  TypeText(Form, "March");
  EXPECT_EQ(combo->Text(), "March");
  EXPECT_EQ(combo->ItemIndex(), -1);
  // One change for "3", one for the backspace and five for "March". SetItemIndex at the start
  // added none.
  EXPECT_EQ(gLog.size(), 7u);
  // The down arrow picks the next item: a user's change.
  gLog.clear();
  // Set by the program and so not logged: the single "change" below comes from the arrow key.
  combo->SetItemIndex(0);
  Type(Form, Qt::Key_Down);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "February");
  EXPECT_EQ(gLog, (std::vector<std::string>{"change"}));
  // Text from the program picks the item that reads so, case aside.
  combo->SetText("march");
  // "march" finds "March" at index 2. Typing that word above left -1, so only text set by the
  // program looks for an item.
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetText("13");
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(VclControls, DropDownListTakesItemsFromTheListAndTheKeys) {
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->SetBounds(8, 8, 150, 21);
  combo->SetStyle(csDropDownList);
  // Fewer than the seven items. The popup must still hold them all, as the count below checks.
  combo->DropDownCount = 3;
  combo->Items()->SetCommaText("None,Hourly,Daily,Weekly,Fortnightly,Monthly,Yearly");
  combo->OnChange = Note("change");
  ShowActive(Form);
  combo->SetFocus();

  // A letter picks the next item that begins with it.
  TypeText(Form, "w");
  EXPECT_EQ(combo->Text(), "Weekly");
  TypeText(Form, "h");
  // The search goes round: it starts after "Weekly" at index 3, passes the end of the list and
  // finds "Hourly" at 1.
  EXPECT_EQ(combo->ItemIndex(), 1);
  // Text that is no item is refused by a list.
  combo->SetText("Sometimes");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  // The two letters made one change each; the refused text made none.
  EXPECT_EQ(gLog.size(), 2u);

  // Close to the right end of the 150 pixels, where the arrow of the list is.
  Click(combo, 140, 10);
  ASSERT_TRUE(combo->DroppedDown());
  auto* drop = dynamic_cast<QListWidget*>(QApplication::activePopupWidget());
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->count(), 7);
  // The rectangle is given in the coordinates of the list's viewport, so the click has to go to
  // the viewport and not to the list itself.
  QRect row = drop->visualItemRect(drop->item(2));
  QTest::mouseClick(drop->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Daily");
  EXPECT_EQ(gLog.size(), 3u);
}

// ---- The page control

struct PageFixture {
  // Both members only point at controls that belong to the form. Sheets keeps the order of making
  // and is not updated when a test deletes or moves a sheet, so from then on its index may differ
  // from PageIndex.
  TPageControl* Pages;
  std::vector<TTabSheet*> Sheets;
};

PageFixture MakePages(TForm* F) {
  PageFixture p;
  p.Pages = new TPageControl(F);
  p.Pages->SetParent(F);
  p.Pages->SetBounds(0, 0, 400, 250);
  for (const char* c : {"About", "Clock", "File Menus", "System"}) {
    auto* s = new TTabSheet(F);
    s->SetCaption(c);
    // This adds the sheet's tab behind those already there, so at first Sheets[i] is the page with
    // index i.
    s->SetPageControl(p.Pages);
    p.Sheets.push_back(s);
  }
  p.Pages->OnChange = [&Pages = p.Pages](TObject*) {
    gLog.push_back("change to " + (Pages->ActivePage() ? Pages->ActivePage()->Caption() : std::string("none")));
  };
  p.Pages->OnEnter = Note("enter");
  return p;
}

TEST_F(VclControls, PageControlChangesOnlyOnTheUsersChoice) {
  PageFixture p = MakePages(Form);
  auto* other = new TButton(Form);
  other->SetParent(Form);
  other->SetBounds(8, 270, 75, 25);
  ShowActive(Form);
  // The focus has to be outside the page control, or the click on a tab below would not run
  // OnEnter.
  other->SetFocus();
  QApplication::processEvents();
  // Drops what showing the form and moving the focus may have logged.
  gLog.clear();

  // Tabs may exist with none of them active.
  p.Pages->SetActivePage(nullptr);
  EXPECT_EQ(p.Pages->ActivePage(), nullptr);
  EXPECT_EQ(p.Pages->ActivePageIndex(), -1);
  for (TTabSheet* s : p.Sheets) EXPECT_FALSE(s->Visible());
  p.Pages->SetActivePageIndex(1);
  EXPECT_EQ(p.Pages->ActivePage(), p.Sheets[1]);
  EXPECT_TRUE(p.Sheets[1]->Visible());
  // Neither going to no page nor going to page 1 ran an event, as both came from the program.
  EXPECT_EQ(gLog, std::vector<std::string>{});

  // A click on a tab: the focus comes first (OnEnter), then the change.
  TRect tab = p.Pages->TabRect(2);
  Click(p.Pages, tab.left + 5, tab.top + 5);
  EXPECT_EQ(gLog, (std::vector<std::string>{"enter", "change to File Menus"}));
  EXPECT_TRUE(p.Sheets[2]->Visible());
  EXPECT_FALSE(p.Sheets[1]->Visible());
  // A click on the active tab is no change.
  gLog.clear();
  Click(p.Pages, tab.left + 5, tab.top + 5);
  EXPECT_TRUE(gLog.empty());
  // The arrows, and Ctrl+Tab from anywhere inside, are the user's too.
  // The arrows stop at the last tab; Ctrl+Tab goes round.
  Type(Form, Qt::Key_Right);
  Type(Form, Qt::Key_Right);
  Type(Form, Qt::Key_Tab, Qt::ControlModifier);
  Type(Form, Qt::Key_Left);
  Type(Form, Qt::Key_Right);
  // Starting at "File Menus", Right goes to "System" and the second Right stops there. Ctrl+Tab
  // goes round to "About", Left stops, and Right goes to "Clock". Five keys thus make three
  // changes.
  EXPECT_EQ(gLog, (std::vector<std::string>{"change to System", "change to About", "change to Clock"}));
  EXPECT_EQ(p.Sheets[3]->PageIndex(), 3);
}

TEST_F(VclControls, RemovedTabsGoAndTheNextOneTakesTheActivePlace) {
  PageFixture p = MakePages(Form);
  p.Pages->SetActivePage(p.Sheets[1]);
  // Deleting the active sheet takes it out of its page control, which then activates the sheet
  // that followed it.
  delete p.Sheets[1];
  EXPECT_EQ(p.Pages->PageCount(), 3);
  EXPECT_EQ(p.Pages->ActivePage(), p.Sheets[2]);
  EXPECT_TRUE(p.Sheets[2]->Visible());
  // Freeing an inactive one leaves the active page as it is.
  delete p.Sheets[0];
  EXPECT_EQ(p.Pages->ActivePage(), p.Sheets[2]);
  // Two sheets before it are gone, so the same active page now has index 0.
  EXPECT_EQ(p.Pages->ActivePageIndex(), 0);
  // A sheet of another page control cannot become active here.
  auto* otherPages = new TPageControl(Form);
  otherPages->SetParent(Form);
  auto* foreign = new TTabSheet(Form);
  foreign->SetPageControl(otherPages);
  // The call has no effect, and the active page stays.
  p.Pages->SetActivePage(foreign);
  EXPECT_EQ(p.Pages->ActivePage(), p.Sheets[2]);
  // Moving a sheet takes its tab along.
  p.Sheets[3]->SetPageControl(otherPages);
  // Only "File Menus" is left here, while the other control has the foreign sheet and "System".
  EXPECT_EQ(p.Pages->PageCount(), 1);
  EXPECT_EQ(otherPages->PageCount(), 2);
  // None of the deletions and moves, not even the one that changed the active page, ran OnChange.
  EXPECT_TRUE(gLog.empty());
  // Sheets outlive a freed page control without looking back at it.
  delete p.Pages;
  // The sheet belongs to the form, so it is still there, but it must have dropped its pointer to
  // the page control.
  EXPECT_EQ(p.Sheets[2]->PageControl(), nullptr);
}

// ---- Forms inside forms

class TPageForm : public TForm {
public:
  // A small borderless form made to be put on a tab sheet. It has a default button and a cancel
  // button of its own, which lets the test tell whose button a key has reached by the name in the
  // log.
  TPageForm(TComponent* AOwner, const std::string& Name) : TForm(AOwner) {
    SetBorderStyle(bsNone);
    SetBounds(0, 0, 200, 100);
    Field = new TEdit(this);
    Field->SetParent(this);
    Field->SetBounds(8, 8, 100, 21);
    Ok = new TButton(this);
    Ok->SetParent(this);
    Ok->SetDefault(true);
    // The page's OK: default, 0 pixels high, out of the tab order.
    Ok->SetBounds(120, 8, 75, 0);
    Ok->SetTabStop(false);
    Ok->OnClick = Note(Name + " OK");
    Cancel = new TButton(this);
    Cancel->SetParent(this);
    Cancel->Cancel = true;
    Cancel->OnClick = Note(Name + " Cancel");
    // Escape is not for a hidden button: with the focus in the second page, the test expects the
    // dialog's Cancel to answer. Ok stays visible, though 0 pixels high, and still gets Enter.
    Cancel->Hide();
  }
  TEdit* Field;
  TButton* Ok;
  TButton* Cancel;
};

TEST_F(VclControls, EnterAndEscapeReachTheButtonsOfTheFormThatHasTheFocus) {
  PageFixture p = MakePages(Form);
  auto* done = new TButton(Form);
  done->SetParent(Form);
  done->SetBounds(200, 270, 75, 25);
  done->OnClick = Note("dialog Done");
  auto* cancel = new TButton(Form);
  cancel->SetParent(Form);
  cancel->SetBounds(300, 270, 75, 25);
  cancel->Cancel = true;
  cancel->OnClick = Note("dialog Cancel");
  // Two pages embedded in tab sheets; the first tab's page comes first in the
  // order of the controls, the second is where the focus is.
  auto* first = new TPageForm(Form, "first");
  first->SetParent(p.Sheets[0]);
  first->Show();
  auto* second = new TPageForm(Form, "second");
  second->SetParent(p.Sheets[1]);
  second->Show();
  p.Pages->SetActivePage(p.Sheets[0]);
  ShowActive(Form);

  struct Row {
    // Null leaves the focus where the previous step put it.
    TWinControl* Focus;
    Qt::Key Key;
    std::string Expect;
  };
  // The rows depend on their order. Row 0 runs with the first page alone; from row 1 on both are
  // showing, with the focus in the second. In the last row Done has the focus and gets Enter
  // itself, ahead of the default button of any page.
  std::vector<Row> rows = {
      {first->Field, Qt::Key_Return, "first OK"},
      {nullptr, Qt::Key_Return, "second OK"},
      {nullptr, Qt::Key_Escape, "dialog Cancel"},
      {done, Qt::Key_Return, "dialog Done"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 1) {
      // Both sheets showing: the order of the controls alone would pick the first page.
      p.Sheets[1]->Show();
      second->Field->SetFocus();
    }
    if (rows[i].Focus) rows[i].Focus->SetFocus();
    QApplication::processEvents();
    // Moving the focus into the page control runs its OnEnter, which logs "enter". Clearing after
    // the events have run leaves only what the key does.
    gLog.clear();
    Type(Form, rows[i].Key);
    EXPECT_EQ(gLog, (std::vector<std::string>{rows[i].Expect})) << i;
  }
}

// ---- Up-downs and hot keys

TEST_F(VclControls, UpDownStepsWithinItsRangeAndShowsThePosition) {
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  edit->SetBounds(8, 8, 60, 21);
  auto* ud = new TUpDown(Form);
  ud->SetParent(Form);
  std::vector<std::string> clicks;
  ud->OnClick = [&](TObject*, TUDBtnType B) { clicks.push_back(B == btNext ? "next" : "prev"); };
  // Associating places the up-down beside the edit and writes its position there, hence the "0"
  // before anything was pressed.
  ud->SetAssociate(edit);
  // It stands at the edit's right end, its height.
  EXPECT_EQ(ud->Left(), edit->Left() + edit->Width());
  EXPECT_EQ(ud->Height(), edit->Height());
  EXPECT_EQ(edit->Text(), "0");

  struct Row {
    int Min, Max, Pos;
    bool Wrap;
    TUDBtnType Button;
    int Expect;
  };
  // With Wrap, a step past one end comes out at the other: 32 + 1 gives 1, and 1 - 1 gives 32.
  // Without it, 1000 stays 1000. A range of 0 to 0 has one position, so it stays at 0, and 32767
  // goes to -32768, the other end of its range.
  std::vector<Row> rows = {
      {1, 32, 4, true, btNext, 5},    {1, 32, 32, true, btNext, 1},  {1, 32, 1, true, btPrev, 32},
      {0, 1000, 1000, false, btNext, 1000}, {0, 1000, 0, false, btPrev, 0}, {0, 0, 0, true, btNext, 0},
      {-32768, 32767, 32767, true, btNext, -32768},
  };
  for (auto& r : rows) {
    // The range goes in before the position, which may lie outside the range of the previous row:
    // 1000 does not fit into 1 to 32.
    ud->SetMin(r.Min);
    ud->SetMax(r.Max);
    ud->Wrap = r.Wrap;
    ud->SetPosition(r.Pos);
    clicks.clear();
    ud->Press(r.Button);
    EXPECT_EQ(ud->Position(), r.Expect) << r.Min << ".." << r.Max << " from " << r.Pos;
    EXPECT_EQ(edit->Text(), std::to_string(r.Expect));
    // The click runs also at a limit.
    EXPECT_EQ(clicks.size(), 1u);
  }
  // A press of the upper arrow is btNext.
  ud->SetMin(0);
  ud->SetMax(10);
  ud->SetPosition(3);
  clicks.clear();
  ShowActive(Form);
  // Two pixels from the top hits the upper arrow, and two from the bottom, below, the lower one.
  Click(ud, 3, 2);
  EXPECT_EQ(ud->Position(), 4);
  Click(ud, 3, ud->Height() - 2);
  EXPECT_EQ(ud->Position(), 3);
  EXPECT_EQ(clicks, (std::vector<std::string>{"next", "prev"}));
  // The associate going leaves no pointer behind.
  delete edit;
  EXPECT_EQ(ud->Associate(), nullptr);
  // Nothing is checked here but that a press without an associate goes through.
  ud->Press(btNext);
}

TEST_F(VclControls, HotKeyTakesTheCombinationPressedAndMendsInvalidOnes) {
  auto* hk = new THotKey(Form);
  hk->SetParent(Form);
  hk->SetBounds(8, 8, 150, 21);
  ShowActive(Form);
  hk->SetFocus();
  QApplication::processEvents();

  struct Row {
    // The combinations the field does not accept: hcNone stands for a key without modifiers,
    // hcShift for Shift alone.
    THKInvalidKeys Invalid;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    TShortCut Expect;
    const char* Text;
  };
  // A combination that is not accepted gets Alt in place of its modifiers: F5 becomes Alt + F5 and
  // Shift + B becomes Alt + B. Where only hcNone is barred, Shift + B stays. The last row starts
  // from that Shift + B, so the 0 shows that Backspace empties the field.
  std::vector<Row> rows = {
      {hcNone | hcShift, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, TShortCut('A' | scCtrl | scAlt),
       "Ctrl + Alt + A"},
      {hcNone | hcShift, Qt::Key_F5, Qt::NoModifier, TShortCut((VK_F1 + 4) | scAlt), "Alt + F5"},
      {hcNone | hcShift, Qt::Key_B, Qt::ShiftModifier, TShortCut('B' | scAlt), "Alt + B"},
      {hcNone, Qt::Key_B, Qt::ShiftModifier, TShortCut('B' | scShift), "Shift + B"},
      {hcNone, Qt::Key_Backspace, Qt::NoModifier, 0, "None"},
  };
  for (auto& r : rows) {
    // Set before the key is typed, because the rule is applied as the key comes in.
    hk->SetInvalidKeys(r.Invalid);
    Type(Form, r.Key, r.Mods);
    EXPECT_EQ(hk->HotKey(), r.Expect) << r.Text;
    EXPECT_EQ(THotKey::HotKeyText(hk->HotKey()), r.Text);
  }
  // A key set by the program stands as it was set, shown and read back so.
  hk->SetInvalidKeys(hcNone | hcShift);
  // F12 without a modifier would be changed if it were typed under these rules; set by the
  // program, it stays.
  hk->SetHotKey(VK_F1 + 11);
  EXPECT_EQ(hk->HotKey(), TShortCut(VK_F1 + 11));
  EXPECT_EQ(THotKey::HotKeyText(hk->HotKey()), "F12");
  hk->SetInvalidKeys(hcNone);
  // Changing the rules afterwards does not touch the key either.
  EXPECT_EQ(hk->HotKey(), TShortCut(VK_F1 + 11));
}

// ---- What they look like

TEST_F(VclControls, ControlsLookLikeThePlatformsOwn) {
  Form->SetCaption("Controls");
  Form->SetBounds(40, 40, 520, 380);
  PageFixture p = MakePages(Form);
  p.Pages->SetBounds(4, 4, 505, 330);
  // The controls below are put on this sheet, so it has to be the active one to be in the picture.
  p.Pages->SetActivePage(p.Sheets[1]);
  TTabSheet* s = p.Sheets[1];
  auto* group = new TGroupBox(Form);
  group->SetParent(s);
  group->SetCaption(" Behaviour ");
  group->SetBounds(8, 8, 230, 120);
  auto* check = new TCheckBox(Form);
  check->SetParent(group);
  check->SetCaption("Auto open");
  check->SetBounds(10, 20, 150, 17);
  check->SetChecked(true);
  auto* radio = new TRadioButton(Form);
  radio->SetParent(group);
  radio->SetCaption("Radio");
  radio->SetBounds(10, 44, 150, 17);
  radio->SetChecked(true);
  auto* combo = new TComboBox(Form);
  combo->SetParent(group);
  combo->SetBounds(10, 70, 150, 21);
  combo->Items()->SetCommaText("Open,Explore");
  combo->SetItemIndex(0);
  auto* list = new TComboBox(Form);
  list->SetParent(group);
  list->SetStyle(csDropDownList);
  list->SetBounds(10, 95, 150, 21);
  list->Items()->SetCommaText("None,Hourly");
  list->SetItemIndex(1);
  auto* rg = new TRadioGroup(Form);
  rg->SetParent(s);
  rg->SetCaption(" Window Size ");
  rg->SetBounds(250, 8, 230, 60);
  rg->SetColumns(3);
  rg->Items()->SetCommaText("Normal,Max,Min");
  rg->SetItemIndex(0);
  auto* edit = new TEdit(Form);
  edit->SetParent(s);
  edit->SetBounds(250, 80, 50, 21);
  auto* ud = new TUpDown(Form);
  ud->SetParent(s);
  ud->SetMin(1);
  ud->SetMax(32);
  ud->SetAssociate(edit);
  ud->SetPosition(4);
  auto* hk = new THotKey(Form);
  hk->SetParent(s);
  hk->SetBounds(320, 80, 150, 21);
  hk->SetHotKey('A' | scCtrl | scAlt);
  auto* shape = new TShape(Form);
  shape->SetParent(s);
  shape->SetShape(stCircle);
  shape->SetBounds(250, 110, 16, 16);
  shape->Brush()->SetColor(clNavy);
  auto* memo = new TMemo(Form);
  memo->SetParent(s);
  memo->SetBounds(8, 140, 230, 80);
  memo->SetReadOnly(true);
  memo->SetScrollBars(ssVertical);
  memo->Lines()->SetCommaText("PATH=C:\\WINDOWS,TEMP=C:\\WINDOWS\\TEMP");
  auto* lb = new TListBox(Form);
  lb->SetParent(s);
  lb->SetBounds(250, 140, 230, 80);
  lb->Items()->SetCommaText("First,Second,Third");
  lb->SetItemIndex(1);
  auto* button = new TButton(Form);
  button->SetParent(Form);
  button->SetCaption("&Done");
  button->SetBounds(420, 340, 92, 24);
  ShowActive(Form);
  QApplication::processEvents();
  QImage shot = Form->Widget()->grab().toImage();
  // The picture is kept in the build directory for a person to look at. The test itself checks
  // only one pixel of it, in the circle.
  std::string path = BuildDir() + "/vclcontrols.png";
  shot.save(QString::fromStdString(path));
  // The circle is filled with its colour.
  QPoint c(Form->ClientOffset().x + p.Pages->Left() + s->Left() + 258,
           Form->ClientOffset().y + p.Pages->Top() + s->Top() + 118);
  EXPECT_EQ(shot.pixelColor(c), QColor(0, 0, 128));
}

// ---- Hints over the editors inside controls

TEST_F(VclControls, ApplicationHintFollowsTheMouseOverEditorsAndTakesTheParentsHint) {
  Form->Hint = "The page's hint";
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  edit->SetBounds(8, 8, 120, 21);
  // The part before the bar is the short hint and the part after it the long one, which is what
  // Application->Hint gives. A hint without a bar, like the combo's, is given whole.
  edit->Hint = "Type a name|The name of the window";
  auto* memo = new TMemo(Form);
  memo->SetParent(Form);
  memo->SetBounds(8, 40, 120, 60);
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->SetBounds(8, 110, 120, 21);
  combo->Hint = "Choose a month";
  int told = 0;
  Application->OnHint = [&](TObject*) { ++told; };
  ShowActive(Form);
  auto moveOver = [](TWinControl* C) {
    // The Qt editor inside the control takes the mouse, not the control's widget.
    QWidget* inner = C->Widget()->childAt(C->Width() / 2, C->Height() / 2);
    // In a lambda the assertion leaves only the lambda, not the test.
    ASSERT_NE(inner, nullptr);
    QPointF local(3, 3);
    QMouseEvent move(QEvent::MouseMove, local, inner->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(inner, &move);
  };
  moveOver(edit);
  EXPECT_EQ(Application->Hint(), "The name of the window");
  moveOver(memo);
  // The memo has no hint of its own, so the form's is taken.
  EXPECT_EQ(Application->Hint(), "The page's hint");
  moveOver(combo);
  EXPECT_EQ(Application->Hint(), "Choose a month");
  EXPECT_EQ(told, 3);
  // The handler refers to the local told, and Application lives on until TearDown, so it is taken
  // off before told goes.
  Application->OnHint = nullptr;
}

// ---- File dialogs

TEST(FileMasks, MatchWithoutCaseAndStarDotStarIsEveryName) {
  struct Row {
    const char* Name;
    const char* Masks;
    bool Expect;
  };
  // The masks are split at semicolons, and a space after one does not count. A mask has to fit the
  // whole name, so "*.EXE" does not take "a.exe.txt", and "?" stands for exactly one character, so
  // "icon12.ico" is out. "*.*" takes even "README", which has no dot.
  std::vector<Row> rows = {
      {"notepad.exe", "*.EXE;*.COM;*.BAT", true}, {"COMMAND.COM", "*.EXE;*.COM;*.BAT", true},
      {"Run.Bat", "*.EXE;*.COM;*.BAT", true},     {"readme.txt", "*.EXE;*.COM;*.BAT", false},
      {"a.exe.txt", "*.EXE", false},              {"README", "*.*", true},
      {"x.bmp", "*.BMP", true},                   {"shell32.dll", "*.dll; *.ico", true},
      {"icon1.ico", "icon?.ICO", true},           {"icon12.ico", "icon?.ICO", false},
  };
  for (auto& r : rows) EXPECT_EQ(MatchesFileMasks(r.Name, r.Masks), r.Expect) << r.Name << " " << r.Masks;
  // Descriptions and masks take turns between the bars, so four parts make two pairs.
  auto pairs = ParseDialogFilter("Application files|*.EXE;*.COM;*.BAT|All files|*.*");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, "Application files");
  EXPECT_EQ(pairs[0].second, "*.EXE;*.COM;*.BAT");
  EXPECT_EQ(pairs[1].second, "*.*");
}

TEST_F(VclControls, OpenDialogIsAnsweredThroughTheTestSeam) {
  std::vector<std::string> asked;
  // The responder answers in place of a user. Returning true means the dialog was accepted, and
  // the name and filter index it has put into Q come back in the dialog's own fields; false is the
  // answer to other kinds of question.
  SetDialogResponderForTest([&](TDialogQuestion& Q) {
    asked.push_back(Q.Title + "|" + Q.Filter + "|" + std::to_string(Q.FilterIndex) + "|" + Q.FileName);
    if (Q.Kind != dkOpen) return false;
    Q.FileName = "C:\\WINDOWS\\NOTEPAD.EXE";
    Q.FilterIndex = 2;
    return true;
  });
  auto* od = new TOpenDialog(Form);
  od->Title = "Browse for application or document";
  od->Filter = "Programs|*.EXE|All files|*.*";
  od->FileName = "C:\\x.exe";
  EXPECT_TRUE(od->Execute());
  EXPECT_EQ(od->FileName, "C:\\WINDOWS\\NOTEPAD.EXE");
  EXPECT_EQ(od->FilterIndex, 2);
  // The test never set FilterIndex, so the 1 is what the dialog starts with.
  EXPECT_EQ(asked, (std::vector<std::string>{"Browse for application or document|Programs|*.EXE|All files|*.*|1|C:\\x.exe"}));
  // The responder refers to the local asked, so it must be gone before the test returns.
  SetDialogResponderForTest(nullptr);
}

}  // namespace

// Tab moves the focus one control on, in the order the controls were made:
// the editor it leaves does not move it a second time.
TEST_F(VclControls, TabReachesAnEditableComboInItsPlace) {
  auto* group = new TGroupBox(Form);
  group->SetParent(Form);
  group->SetBounds(10, 10, 380, 200);
  auto* day = new TEdit(Form);
  day->SetParent(group);
  day->SetBounds(8, 20, 40, 21);
  auto* month = new TComboBox(Form);
  month->SetParent(group);
  // In this style the combo has an editor inside, a widget of its own that also sees the Tab key.
  // If both moved the focus, one Tab would skip a control.
  month->SetStyle(csDropDown);
  month->SetBounds(56, 20, 90, 21);
  auto* year = new TEdit(Form);
  year->SetParent(group);
  year->SetBounds(150, 20, 40, 21);
  ShowActive(Form);
  day->SetFocus();
  QApplication::processEvents();
  // The two checks below say something only from this start, so the test stops if it does not
  // hold.
  ASSERT_TRUE(day->Focused());
  Type(Form, Qt::Key_Tab);
  EXPECT_TRUE(month->Focused());
  Type(Form, Qt::Key_Tab);
  EXPECT_TRUE(year->Focused());
}
