// Popup menus: the item tree, placement beside an excluded rectangle, the menu
// messages and their order, hints, help, and the menus of PopupMenuEx.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "PopupMenuEx.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinHelp.h"

using namespace testsupport;

namespace {

// Handlers append a string here when they run, and tests compare the whole vector, so a missing
// call, an extra call and a wrong order all fail. It is shared by the tests, which is why SetUp
// empties it.
std::vector<std::string> gLog;
// The timers started by WhenMenuShows. A timer that has done its work deletes itself later, and
// QPointer then turns null, so TearDown can delete every entry without freeing one twice.
std::vector<QPointer<QTimer>> gWatchers;

class Menus : public ::testing::Test {
protected:
  void SetUp() override {
    // Static because a QApplication refers to argc and argv for as long as it lives, which is
    // longer than this call.
    static int argc = 1;
    static char name[] = "test_menus";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    gLog.clear();
  }
  void TearDown() override {
    // A watcher whose menu never came must not catch the next test's menu.
    for (auto& t : gWatchers) delete t.data();
    gWatchers.clear();
    // The responder is set for the process, not for one menu. Left in place, it would answer the
    // next test's menus with a command taken from this test's items.
    SetPopupMenuResponderForTest(nullptr);
    DoneApplication();
  }
};

// Owner gets the item. OnClick is set only when Log is not empty, and it holds a copy of the text
// because the click runs long after this call has returned.
TMenuItem* NewItem(TComponent* Owner, const std::string& Caption, const std::string& Log = "") {
  auto* i = new TMenuItem(Owner);
  i->SetCaption(Caption);
  if (!Log.empty()) i->OnClick = [Log](TObject*) { gLog.push_back(Log); };
  return i;
}

// Runs Fn on the menu that pops up next, from inside its loop; a menu that has
// not shown within two seconds is taken as never shown.
void WhenMenuShows(std::function<void(QMenu*)> Fn) {
  // Must be called before Popup or TrackPopupMenuEx: those block until the menu closes, and only a
  // timer that is already running can fire inside their loop.
  auto* t = new QTimer(QApplication::instance());
  // Held by pointer because a lambda that is not mutable cannot change its own copy of a counter.
  auto tries = std::make_shared<int>(0);
  QObject::connect(t, &QTimer::timeout, [t, Fn, tries] {
    if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      // Stopped before Fn runs: Fn may pump events itself through WaitFor, and a timer still
      // running would call Fn again from inside Fn.
      t->stop();
      // Deletion is put off because this code runs inside the timer's own signal, and deleting the
      // timer here would destroy the lambda being executed.
      t->deleteLater();
      Fn(m);
    } else if (++*tries > 400) {
      // At 5 ms a try, the 401st miss comes after about 2005 ms. Fn is then dropped without a
      // failure, so tests check a result that Fn would have left behind.
      t->stop();
      t->deleteLater();
    }
  });
  gWatchers.push_back(t);
  t->start(5);
}

// sendEvent delivers at once, so the menu has already reacted when Key returns. The press may
// close W, but W must still exist for the release that follows.
void Key(QWidget* W, int K) {
  QKeyEvent press(QEvent::KeyPress, K, Qt::NoModifier);
  QApplication::sendEvent(W, &press);
  QKeyEvent release(QEvent::KeyRelease, K, Qt::NoModifier);
  QApplication::sendEvent(W, &release);
}

// Local is in the menu's own coordinates and is mapped to the screen because the event carries
// both. The button set follows Qt's convention: a press includes the button going down, while a
// release no longer includes the one let go.
void MouseTo(QMenu* M, QPoint Local, QEvent::Type Type = QEvent::MouseMove, Qt::MouseButton Button = Qt::NoButton) {
  QPointF global = M->mapToGlobal(QPointF(Local));
  Qt::MouseButtons held = Type == QEvent::MouseButtonPress ? Qt::MouseButtons(Button) : Qt::NoButton;
  QMouseEvent e(Type, QPointF(Local), global, Button, held, Qt::NoModifier);
  QApplication::sendEvent(M, &e);
}

// The folder is made first because save does not create it. The result of saving is ignored, so a
// lost picture does not fail a test.
void SaveShot(QWidget* W, const std::string& Name) {
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  W->grab().save(QString::fromStdString(BuildDir() + "/screenshots/" + Name + ".png"));
}

// Right and bottom lie just outside a rectangle, so the comparisons are strict: a menu starting at
// x 340 does not overlap a rectangle whose right is 340.
bool Overlaps(const RECT& A, const RECT& B) {
  return A.left < B.right && A.right > B.left && A.top < B.bottom && A.bottom > B.top;
}

// Equality is allowed on all four sides, so a menu may touch the screen's border: a right of 800
// is inside a screen whose right is 800.
bool Inside(const RECT& A, const RECT& S) {
  return A.left >= S.left && A.top >= S.top && A.right <= S.right && A.bottom <= S.bottom;
}

RECT ScreenRect() {
  // QRect::right() is the last pixel inside, one less than a RECT needs, so the far edges are
  // computed from the size: 800 pixels from 0 give 800, not 799.
  QRect r = QGuiApplication::primaryScreen()->availableGeometry();
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A window that records the menu messages it gets.
struct Recorder {
  HWND Wnd;
  std::vector<std::string> Got;
  std::vector<HELPINFO> Help;
  Recorder() {
    // The handler captures this, so a Recorder must stay where it was built while its window
    // exists. It answers 0 to every message and keeps only three kinds.
    Wnd = CreateWindowHandle("Recorder", "", false, [this](HWND, UINT Msg, WPARAM W, LPARAM L) -> LRESULT {
      if (Msg == WM_COMMAND) Got.push_back("command " + std::to_string(LOWORD(W)));
      if (Msg == WM_INITMENUPOPUP) Got.push_back("initmenupopup");
      // Copied, because the pointer in L belongs to the sender and may be dead once the message
      // has been handled.
      if (Msg == WM_HELP) Help.push_back(*reinterpret_cast<HELPINFO*>(L));
      return 0;
    });
  }
  // The window goes before the vectors do, since members are destroyed after this body, so a
  // message sent during the destruction can still be recorded.
  ~Recorder() { DestroyWindowHandle(Wnd); }
};

}  // namespace

// ---- Placement (the pure rule).

TEST(MenuPlacement, Table) {
  const RECT screen{0, 0, 800, 600};
  const int W = 120, H = 150;
  struct Case {
    const char* What;
    int X, Y;
    UINT Flags;
    bool HasExclude;
    RECT Exclude;
    POINT Want;
  };
  // Want follows from the size 120 by 150. Right aligned at 300 gives 300 - 120 = 180, centred
  // gives 300 - 60 = 240. At 750 the menu would end at 870, past 800, so it flips to 630. With the
  // exclude 690 to 730, the right side would end at 850, so the menu goes to 690 - 120 = 570.
  // Vertical with the exclude ending at 500 would reach 650, so it goes above, to 300 - 150 = 150.
  const Case cases[] = {
      {"plain at the point", 300, 200, TPM_LEFTALIGN, false, {}, {300, 200}},
      {"right aligned", 300, 200, TPM_RIGHTALIGN, false, {}, {180, 200}},
      {"centred", 300, 200, TPM_CENTERALIGN, false, {}, {240, 200}},
      {"bottom aligned", 300, 200, TPM_BOTTOMALIGN, false, {}, {300, 50}},
      {"past the right edge: left of the point", 750, 200, TPM_LEFTALIGN, false, {}, {630, 200}},
      {"past the bottom: above the point", 300, 550, TPM_LEFTALIGN, false, {}, {300, 400}},
      {"right aligned past the left edge: right of the point", 50, 200, TPM_RIGHTALIGN, false, {}, {50, 200}},
      {"exclude under the menu: right of it", 300, 200, TPM_LEFTALIGN, true, {300, 200, 340, 240}, {340, 200}},
      {"right aligned, exclude under it: left of it", 340, 200, TPM_RIGHTALIGN, true, {300, 200, 340, 240}, {180, 200}},
      {"no room right: left of it", 700, 200, TPM_LEFTALIGN, true, {690, 200, 730, 240}, {570, 200}},
      {"vertical: below it", 300, 0, TPM_LEFTALIGN | TPM_VERTICAL, true, {300, 0, 340, 20}, {300, 20}},
      {"vertical, no room below: above it", 300, 500, TPM_LEFTALIGN | TPM_VERTICAL, true, {300, 300, 340, 500}, {300, 150}},
      {"vertical, no room above or below: beside it", 300, 0, TPM_LEFTALIGN | TPM_VERTICAL, true, {300, 0, 340, 600}, {340, 0}},
      {"exclude already clear of the menu", 300, 200, TPM_LEFTALIGN, true, {0, 0, 10, 10}, {300, 200}},
      {"empty exclude", 300, 200, TPM_LEFTALIGN, true, {300, 200, 300, 240}, {300, 200}},
  };
  for (const Case& c : cases) {
    // A null exclude means there is nothing to avoid. That differs from the last case, which
    // passes a rectangle of zero width and still expects the menu to stay put.
    POINT p = PlacePopupMenu(c.X, c.Y, W, H, c.Flags, c.HasExclude ? &c.Exclude : nullptr, screen);
    EXPECT_EQ(p.x, c.Want.x) << c.What;
    EXPECT_EQ(p.y, c.Want.y) << c.What;
  }
}

// Checks a property instead of exact positions: 12 rectangles, 3 alignments, 2 directions and 4
// corner points make 288 placements, each of which must be on the screen and clear of the
// rectangle.
TEST(MenuPlacement, NeverCoversARectangleAtTheScreenEdges) {
  const RECT screen{0, 0, 800, 600};
  // Small enough that an answer exists for each rectangle: the bar across the top, for one, leaves
  // 576 of the 600 pixels below it for a menu 220 high.
  const int W = 160, H = 220;
  // A button at each edge and in each corner, as launch windows stand.
  const RECT rects[] = {{380, 0, 420, 40},   {380, 560, 420, 600}, {0, 280, 40, 320},  {760, 280, 800, 320},
                        {0, 0, 40, 40},      {760, 0, 800, 40},    {0, 560, 40, 600},  {760, 560, 800, 600},
                        {0, 0, 800, 24},     {0, 576, 800, 600},   {0, 0, 24, 600},    {776, 0, 800, 600}};
  for (const RECT& r : rects)
    for (UINT align : {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN})
      for (UINT dir : {TPM_HORIZONTAL, TPM_VERTICAL})
        for (POINT at : {POINT{r.left, r.top}, POINT{r.right, r.top}, POINT{r.left, r.bottom}, POINT{r.right, r.bottom}}) {
          POINT p = PlacePopupMenu(at.x, at.y, W, H, align | dir, &r, screen);
          RECT m{p.x, p.y, p.x + W, p.y + H};
          // The loops share two checks, so the trace is what tells which combination failed.
          SCOPED_TRACE(testing::Message() << "rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom
                                          << " align " << align << " dir " << dir << " at " << at.x << "," << at.y);
          EXPECT_TRUE(Inside(m, screen));
          EXPECT_FALSE(Overlaps(m, r));
        }
}

// ---- The item tree.

TEST_F(Menus, ItemTreeOwnershipCommandsAndLookups) {
  auto* menu = new TPopupMenu(Application);
  auto* a = NewItem(Application, "&Open");
  auto* sub = NewItem(Application, "Send To");
  auto* b = NewItem(Application, "Mail");
  auto* c = NewItem(Application, "Floppy");
  menu->Items()->Add(a);
  menu->Items()->Add(sub);
  sub->Add(b);
  // Inserting at 0 pushes Mail from position 0 to 1, which the next two checks read back from both
  // sides.
  sub->Insert(0, c);
  EXPECT_EQ(sub->Items(0), c);
  EXPECT_EQ(b->MenuIndex(), 1);
  EXPECT_EQ(b->GetParentMenu(), menu);
  EXPECT_THROW(menu->Items()->Add(b), EMenuError);  // already has a parent
  EXPECT_THROW(b->Add(sub), EMenuError);             // would hold itself
  // The root item counts too: it has a command of its own, and the lookups below work only if no
  // two items share one.
  std::vector<WORD> ids{menu->Items()->Command(), a->Command(), sub->Command(), b->Command(), c->Command()};
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  EXPECT_EQ(menu->FindItem(b->Command(), fkCommand), b);
  EXPECT_EQ(menu->FindItem(sub->Handle(), fkHandle), sub);
  // The handle of the menu is that of its root item, so looking it up gives Items() and not a
  // visible entry.
  EXPECT_EQ(menu->FindItem(menu->Handle(), fkHandle), menu->Items());
  EXPECT_EQ(GetSubMenu(menu->Handle(), 1), sub->Handle());
  // An item without sub-items has no sub-menu handle, and 0 says so.
  EXPECT_EQ(GetSubMenu(menu->Handle(), 0), 0u);
  a->SetVisible(false);  // hidden items take no position
  EXPECT_EQ(GetSubMenu(menu->Handle(), 0), sub->Handle());
  EXPECT_EQ(GetMenuItemCount(menu->Handle()), 1);

  // Help contexts come from the nearest item up the tree that has one.
  sub->HelpContext = -1;
  // Mail has no context of its own yet, so the search goes up to its parent and finds -1, which
  // counts as a context like any other number.
  EXPECT_EQ(menu->GetHelpContext(b->Command(), true), -1);
  b->HelpContext = 7;
  EXPECT_EQ(menu->GetHelpContext(b->Command(), true), 7);
  // Neither this item nor the root has a context, and the search ends with 0.
  EXPECT_EQ(menu->GetHelpContext(a->Command(), true), 0);

  // An item frees its sub-items; a freed item leaves its parent, and its command
  // and handle are known no more.
  HMENU subHandle = sub->Handle();
  // Read before the delete, because sub frees this item along with itself.
  WORD bCommand = b->Command();
  delete sub;
  // The one left is the hidden item: Count includes hidden items, whereas GetMenuItemCount above
  // counted only what is shown.
  EXPECT_EQ(menu->Items()->Count(), 1);
  EXPECT_FALSE(IsMenu(subHandle));
  EXPECT_EQ(menu->FindItem(bCommand, fkCommand), nullptr);
  // The application frees the rest (the menu and the loose item) without trouble.
}

TEST(MenuShortCuts, Text) {
  EXPECT_EQ(ShortCutToText(ShortCut('S', ssCtrl)), "Ctrl+S");
  // Four after F1 is F5. The modifiers come out in a fixed order, Shift before Ctrl, however the
  // flags are combined.
  EXPECT_EQ(ShortCutToText(ShortCut(VK_F1 + 4, ssShift | ssCtrl)), "Shift+Ctrl+F5");
  EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, 0)), "Del");
  EXPECT_EQ(ShortCutToText(0), "");
  WORD key = 0;
  TShiftState shift = 0;
  ShortCutToKey(ShortCut('Z', ssAlt), key, shift);
  EXPECT_EQ(key, 'Z');
  EXPECT_EQ(shift, ssAlt);
}

// ---- Shown menus.

TEST_F(Menus, ChosenItemsClickRunsAfterPopupHasReturned) {
  auto* menu = new TPopupMenu(Application);
  menu->OnPopup = [](TObject*) { gLog.push_back("popup"); };
  menu->Items()->Add(NewItem(Application, "&First", "first clicked"));
  menu->Items()->Add(NewItem(Application, "&Second", "second clicked"));
  // The lambda runs while Popup below is still blocked, so these keys reach the open menu. The
  // first Down selects the first item and the second Down moves on to the second.
  WhenMenuShows([](QMenu* m) {
    EXPECT_EQ(m->actions().size(), 2);
    Key(m, Qt::Key_Down);
    Key(m, Qt::Key_Down);
    Key(m, Qt::Key_Return);
  });
  menu->Popup(100, 100);
  gLog.push_back("returned");
  // The click arrives as a message after Popup has returned, so the loop has to run before the
  // third entry can appear.
  EXPECT_TRUE(WaitFor([] { return gLog.size() >= 3; }, 2000));
  EXPECT_EQ(gLog, (std::vector<std::string>{"popup", "returned", "second clicked"}));
}

TEST_F(Menus, DismissedMenuClicksNothing) {
  auto* menu = new TPopupMenu(Application);
  menu->Items()->Add(NewItem(Application, "One", "one"));
  WhenMenuShows([](QMenu* m) { Key(m, Qt::Key_Escape); });
  menu->Popup(100, 100);
  // A click would only be delivered by the pump, so without this call the log would be empty even
  // if one were waiting.
  PumpMessages();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(Menus, CaptionsShortcutsChecksAndDefaultReachTheShownMenu) {
  auto* menu = new TPopupMenu(Application);
  auto* open = NewItem(Application, "&Open");
  open->SetDefault(true);
  auto* save = NewItem(Application, "Save");
  save->SetShortCut(ShortCut('S', ssCtrl));
  save->SetChecked(true);
  auto* gone = NewItem(Application, "Hidden");
  gone->SetVisible(false);
  auto* off = NewItem(Application, "Print\tCtrl+P");
  off->SetEnabled(false);
  menu->Items()->Add(open);
  menu->Items()->Add(NewItem(Application, "-"));
  menu->Items()->Add(save);
  menu->Items()->Add(gone);
  menu->Items()->Add(off);
  WhenMenuShows([](QMenu* m) {
    QList<QAction*> a = m->actions();
    // Five items were added and the hidden one has no action, so the disabled item is at index 3.
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[0]->text(), "&Open");
    EXPECT_TRUE(a[0]->font().bold());
    EXPECT_TRUE(a[1]->isSeparator());
    // The shortcut's text is joined to the caption with a tab, the same form that the disabled
    // item carries in its caption from the start.
    EXPECT_EQ(a[2]->text(), "Save\tCtrl+S");
    EXPECT_TRUE(a[2]->isChecked());
    EXPECT_FALSE(a[3]->isEnabled());
    SaveShot(m, "menu_items");
    Key(m, Qt::Key_Escape);
  });
  menu->Popup(100, 100);
}

TEST_F(Menus, SubMenuParentClickRunsBeforeItOpensAndMayFillIt) {
  auto* menu = new TPopupMenu(Application);
  auto* printTo = NewItem(Application, "Print To");
  auto* placeholder = NewItem(Application, "(none)");
  // Without a sub-item this would be an ordinary choice with no sub-menu to open, and the click
  // handler would never get the chance to fill it.
  printTo->Add(placeholder);
  printTo->OnClick = [printTo](TObject*) {
    gLog.push_back("print to opens");
    // The handler replaces the sub-items before the sub-menu is shown, so the user sees Laser and
    // never the placeholder.
    printTo->Clear();
    printTo->Add(NewItem(Application, "Laser", "laser clicked"));
  };
  menu->Items()->Add(NewItem(Application, "Open", "open clicked"));
  menu->Items()->Add(printTo);
  WhenMenuShows([](QMenu* m) {
    Key(m, Qt::Key_Down);
    Key(m, Qt::Key_Down);
    Key(m, Qt::Key_Right);  // opens the sub-menu
    QMenu* sub = m->actions()[1]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(WaitFor([sub] { return sub->isVisible(); }, 2000));
    ASSERT_EQ(sub->actions().size(), 1);
    EXPECT_EQ(sub->actions()[0]->text(), "Laser");
    gLog.push_back("sub shown");
    // Opening by key may already have selected the first entry, so Down is sent only when nothing
    // is selected.
    if (!sub->activeAction()) Key(sub, Qt::Key_Down);
    Key(sub, Qt::Key_Return);
  });
  menu->Popup(100, 100);
  gLog.push_back("returned");
  PumpMessages();
  // The two kinds of click differ in time: that of a sub-menu's parent runs at once, inside the
  // menu's loop, while that of a chosen item waits until Popup has returned.
  EXPECT_EQ(gLog, (std::vector<std::string>{"print to opens", "sub shown", "returned", "laser clicked"}));
}

TEST_F(Menus, HintOfTheItemUnderThePointerGoesToTheApplication) {
  auto* menu = new TPopupMenu(Application);
  auto* a = NewItem(Application, "Alpha");
  a->Hint = "Alpha hint";
  auto* b = NewItem(Application, "Beta");
  b->Hint = "Beta hint";
  auto* sub = NewItem(Application, "More");
  sub->Hint = "More hint";
  sub->Add(NewItem(Application, "Inner"));
  menu->Items()->Add(a);
  menu->Items()->Add(NewItem(Application, "-"));
  menu->Items()->Add(b);
  menu->Items()->Add(sub);
  std::vector<std::string> hints;
  Application->OnHint = [&](TObject*) { hints.push_back(Application->Hint()); };
  // Capturing by reference is sound here because Popup does not return before the menu has closed,
  // so hints outlives its use.
  WhenMenuShows([&](QMenu* m) {
    QList<QAction*> acts = m->actions();
    MouseTo(m, m->actionGeometry(acts[0]).center());
    EXPECT_EQ(Application->Hint(), "Alpha hint");
    MouseTo(m, m->actionGeometry(acts[1]).center());  // the separator
    EXPECT_EQ(Application->Hint(), "");
    MouseTo(m, m->actionGeometry(acts[2]).center());
    EXPECT_EQ(Application->Hint(), "Beta hint");
    MouseTo(m, QPoint(-50, -50));  // outside every menu
    EXPECT_EQ(Application->Hint(), "");
    // The pointer has left the menu and cleared the selection, so Down starts again at the first
    // item.
    Key(m, Qt::Key_Down);  // keys move the selection too
    EXPECT_EQ(Application->Hint(), "Alpha hint");
    MouseTo(m, m->actionGeometry(acts[3]).center());  // a sub-menu item
    EXPECT_EQ(Application->Hint(), "More hint");
    MouseTo(m, m->actionGeometry(acts[2]).center());
    Key(m, Qt::Key_Escape);
  });
  menu->Popup(100, 100);
  // The menu's close clears the hint.
  EXPECT_EQ(Application->Hint(), "");
  // The hint is still Beta's when Escape is pressed, so the last empty entry can only come from
  // the close. The first two empty ones come from the separator and from leaving the menu.
  EXPECT_EQ(hints, (std::vector<std::string>{"Alpha hint", "", "Beta hint", "", "Alpha hint", "More hint", "Beta hint", ""}));
}

TEST_F(Menus, OnPopupAbortKeepsTheMenuShut) {
  auto* menu = new TPopupMenu(Application);
  menu->Items()->Add(NewItem(Application, "One"));
  menu->OnPopup = [](TObject*) { Abort(); };
  bool shown = false;
  // Closes a menu that appears against expectation, since Popup would otherwise block the test for
  // good. When none comes, the timer is left for TearDown.
  WhenMenuShows([&](QMenu* m) {
    shown = true;
    m->close();
  });
  // The exception leaves through Popup to its caller, unlike one thrown by a click, which ends at
  // the application's OnException.
  EXPECT_THROW(menu->Popup(100, 100), EAbort);
  PumpMessages();
  EXPECT_FALSE(shown);
}

TEST_F(Menus, ExceptionsFromClicksReachTheApplicationAndAbortIsSilent) {
  std::vector<std::string> errors;
  Application->OnException = [&](TObject*, Exception& E) { errors.push_back(E.Message()); };
  auto* menu = new TPopupMenu(Application);
  auto* bad = NewItem(Application, "Bad");
  bad->OnClick = [](TObject*) { throw Exception("it failed"); };
  auto* quiet = NewItem(Application, "Quiet");
  quiet->OnClick = [](TObject*) { Abort(); };
  menu->Items()->Add(bad);
  menu->Items()->Add(quiet);
  // The responder answers in the user's place with the command to choose, so no keys are needed.
  // Replacing it before the second Popup switches the choice to the other item.
  SetPopupMenuResponderForTest([bad](HMENU, UINT, const RECT&) { return bad->Command(); });
  menu->Popup(100, 100);
  PumpMessages();
  SetPopupMenuResponderForTest([quiet](HMENU, UINT, const RECT&) { return quiet->Command(); });
  menu->Popup(100, 100);
  PumpMessages();
  // Both clicks threw, but only the first is reported: Abort ends a handler without an error.
  EXPECT_EQ(errors, (std::vector<std::string>{"it failed"}));
}

TEST_F(Menus, ResponderChoosesOnlyWhatAUserCould) {
  auto* menu = new TPopupMenu(Application);
  auto* on = NewItem(Application, "On", "on");
  auto* off = NewItem(Application, "Off", "off");
  off->SetEnabled(false);
  auto* hidden = NewItem(Application, "Hidden", "hidden");
  hidden->SetVisible(false);
  auto* sub = NewItem(Application, "Sub", "sub");
  auto* inner = NewItem(Application, "Inner", "inner");
  sub->Add(inner);
  for (TMenuItem* i : {on, off, hidden, sub}) menu->Items()->Add(i);
  // The order of this list fixes the order of the log. The disabled item, the hidden one and the
  // sub-menu's parent are refused and leave no entry, then the inner item and the plain one each
  // leave theirs.
  for (TMenuItem* i : {off, hidden, sub, inner, on}) {
    WORD c = i->Command();
    SetPopupMenuResponderForTest([c](HMENU, UINT, const RECT&) { return c; });
    menu->Popup(10, 10);
    PumpMessages();
  }
  EXPECT_EQ(gLog, (std::vector<std::string>{"inner", "on"}));
}

TEST_F(Menus, RightButtonChoosesOnlyWithItsFlag) {
  auto* menu = new TPopupMenu(Application);
  auto* item = NewItem(Application, "Item");
  menu->Items()->Add(item);
  Recorder rec;
  // The same right click is made twice. Under the left button flag it chooses nothing, so Escape
  // closes the menu and the result is 0. Under the right button flag it chooses the item and the
  // result is its command.
  for (UINT flags : {UINT(TPM_LEFTBUTTON), UINT(TPM_RIGHTBUTTON)}) {
    WhenMenuShows([](QMenu* m) {
      QPoint c = m->actionGeometry(m->actions()[0]).center();
      MouseTo(m, c);
      MouseTo(m, c, QEvent::MouseButtonPress, Qt::RightButton);
      MouseTo(m, c, QEvent::MouseButtonRelease, Qt::RightButton);
      // In the second round the release has already closed the menu, and Escape is needed only
      // when it has not.
      if (m->isVisible()) Key(m, Qt::Key_Escape);
    });
    EXPECT_EQ(TrackPopupMenuEx(menu->Handle(), flags | TPM_RETURNCMD, 50, 50, rec.Wnd, nullptr),
              flags == TPM_RIGHTBUTTON ? BOOL(item->Command()) : 0);
  }
  EXPECT_TRUE(rec.Got.empty());  // TPM_RETURNCMD posts nothing
}

TEST_F(Menus, F1AsksTheOwnerForHelpOnTheItem) {
  auto* menu = new TPopupMenu(Application);
  auto* item = NewItem(Application, "Item");
  menu->Items()->Add(item);
  Recorder rec;
  WhenMenuShows([](QMenu* m) {
    Key(m, Qt::Key_Down);
    Key(m, Qt::Key_F1);
    EXPECT_TRUE(m->isVisible());  // help does not close the menu
    Key(m, Qt::Key_Escape);
  });
  // True although nothing was chosen: without TPM_RETURNCMD the result tells that the menu was
  // tracked, not which item was picked.
  EXPECT_TRUE(TrackPopupMenuEx(menu->Handle(), 0, 50, 50, rec.Wnd, nullptr));
  ASSERT_EQ(rec.Help.size(), 1u);
  EXPECT_EQ(rec.Help[0].cbSize, sizeof(HELPINFO));
  EXPECT_EQ(rec.Help[0].iContextType, HELPINFO_MENUITEM);
  EXPECT_EQ(rec.Help[0].iCtrlId, item->Command());
  // The handle is that of the menu holding the item, and the item itself is named by iCtrlId.
  EXPECT_EQ(rec.Help[0].hItemHandle, menu->Handle());
}

TEST_F(Menus, TrackingRefusesBadHandlesEmptyMenusAndASecondMenu) {
  auto* menu = new TPopupMenu(Application);
  Recorder rec;
  EXPECT_FALSE(TrackPopupMenuEx(0x7777, 0, 0, 0, rec.Wnd, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(TrackPopupMenuEx(menu->Handle(), 0, 0, 0, rec.Wnd, nullptr));  // nothing to show
  menu->Items()->Add(NewItem(Application, "One"));
  EXPECT_FALSE(TrackPopupMenuEx(menu->Handle(), 0, 0, 0, 0, nullptr));  // no owner
  // Starts as TRUE so that the test also fails if the watcher never runs and the second call is
  // never made.
  BOOL second = TRUE;
  WhenMenuShows([&](QMenu* m) {
    // Made from inside the first menu's loop, the only moment when another menu is already open.
    second = TrackPopupMenuEx(menu->Handle(), 0, 0, 0, rec.Wnd, nullptr);
    Key(m, Qt::Key_Escape);
  });
  EXPECT_TRUE(TrackPopupMenuEx(menu->Handle(), 0, 0, 0, rec.Wnd, nullptr));
  EXPECT_FALSE(second);
}

TEST_F(Menus, TimersKeepFiringWhileAMenuIsOpen) {
  auto* menu = new TPopupMenu(Application);
  menu->Items()->Add(NewItem(Application, "One"));
  // The timer callback is a plain function pointer and can capture nothing, so the counter must be
  // static. It is set to 0 separately because the initializer runs only once in a process.
  static int ticks = 0;
  ticks = 0;
  std::uintptr_t id = SetTimer(0, 0, 10, [](HWND, UINT, std::uintptr_t, DWORD) { ++ticks; });
  WhenMenuShows([](QMenu* m) {
    // The menu stays open until three ticks have come, so they are counted while it is on the
    // screen and not after it has closed.
    EXPECT_TRUE(WaitFor([] { return ticks >= 3; }, 2000));
    Key(m, Qt::Key_Escape);
  });
  menu->Popup(10, 10);
  KillTimer(0, id);
  EXPECT_GE(ticks, 3);
}

// ---- PopupMenuEx.

TEST_F(Menus, PopupExLeavesTheRectangleUncoveredAtTheFourScreenEdges) {
  auto* menu = new TPopupMenuEx(Application);
  menu->Alignment = paRight;  // as the launch windows' menus are
  for (const char* c : {"&Run", "&Open Folder", "Properties...", "-", "&Delete", "Re&name", "Change &Icon..."})
    menu->Items()->Add(NewItem(Application, c));
  const RECT s = ScreenRect();
  const int bw = 48, bh = 40;
  const int midX = (s.left + s.right) / 2, midY = (s.top + s.bottom) / 2;
  struct Edge {
    const char* Name;
    RECT R;
  };
  // Built from the real screen. On one of 800 by 600 at the origin, midX is 400 and the top
  // rectangle is 376 to 424 by 0 to 40. Two corners are added because there the menu is hemmed in
  // on two sides at once.
  const Edge edges[] = {
      {"top", {midX - bw / 2, s.top, midX + bw / 2, s.top + bh}},
      {"bottom", {midX - bw / 2, s.bottom - bh, midX + bw / 2, s.bottom}},
      {"left", {s.left, midY - bh / 2, s.left + bw, midY + bh / 2}},
      {"right", {s.right - bw, midY - bh / 2, s.right, midY + bh / 2}},
      {"top-left corner", {s.left, s.top, s.left + bw, s.top + bh}},
      {"bottom-right corner", {s.right - bw, s.bottom - bh, s.right, s.bottom}},
  };
  for (const Edge& e : edges)
    for (bool vertical : {false, true}) {
      SCOPED_TRACE(std::string(e.Name) + (vertical ? " vertical" : " sideways"));
      // Stays empty if no menu comes. An empty rectangle could pass the overlap and screen checks,
      // so the check that its right exceeds its left must stand beside them.
      RECT shown{};
      WhenMenuShows([&](QMenu* m) {
        QRect g = m->geometry();
        shown = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        // The screen with the rectangle in red and the menu where it stands.
        QImage shot(s.right - s.left, s.bottom - s.top, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the background has to be painted first.
        shot.fill(Qt::white);
        QPainter p(&shot);
        // The picture begins at the corner of the available area, so the screen's left and top are
        // taken off, here and for the menu.
        p.fillRect(QRect(e.R.left - s.left, e.R.top - s.top, e.R.right - e.R.left, e.R.bottom - e.R.top), Qt::red);
        p.drawPixmap(g.topLeft() - QPoint(s.left, s.top), m->grab());
        // The painter must let go of the image before it is saved.
        p.end();
        std::string name = std::string("menu_beside_") + e.Name + (vertical ? "_vertical" : "");
        // Makes a plain file name: "top-left corner" in the vertical round becomes
        // menu_beside_top_left_corner_vertical.
        for (char& ch : name)
          if (ch == ' ' || ch == '-') ch = '_';
        QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
        shot.save(QString::fromStdString(BuildDir() + "/screenshots/" + name + ".png"));
        Key(m, Qt::Key_Escape);
      });
      // True although the watcher closes the menu with Escape: the result does not depend on a
      // choice.
      EXPECT_TRUE(menu->PopupEx(e.R.left, e.R.top, vertical, &e.R));
      EXPECT_GT(shown.right, shown.left);
      EXPECT_FALSE(Overlaps(shown, e.R));
      EXPECT_TRUE(Inside(shown, s));
      // The placement rule's answer is compared with where the window really stood, so a menu
      // moved after the calculation is caught.
      RECT planned = LastPopupMenuRectForTest();
      EXPECT_EQ(planned.left, shown.left);
      EXPECT_EQ(planned.top, shown.top);
    }
}

TEST_F(Menus, PopupExFiresOnPopupAndItsListDeliversClicksAndHints) {
  auto* menu = new TPopupMenuEx(Application);
  menu->SetName("ppLaunchButton");
  EXPECT_EQ(menu->WindowHandle(), Application->Handle());
  EXPECT_TRUE(menu->AutoPopup);
  EXPECT_NE(PopupListEx->Window(), 0u);
  auto* item = NewItem(Application, "Run", "run clicked");
  item->Hint = "Runs it";
  auto* sub = NewItem(Application, "Window");
  sub->OnClick = [](TObject*) { gLog.push_back("window opens"); };
  sub->Add(NewItem(Application, "Main", "main clicked"));
  menu->Items()->Add(item);
  menu->Items()->Add(sub);
  int popups = 0;
  menu->OnPopup = [&](TObject* Sender) {
    EXPECT_EQ(Sender, menu);
    ++popups;
  };
  WhenMenuShows([&](QMenu* m) {
    MouseTo(m, m->actionGeometry(m->actions()[0]).center());
    EXPECT_EQ(Application->Hint(), "Runs it");
    // The pointer has just selected the first item, so one Down is enough to reach the second, and
    // Right then opens its sub-menu.
    Key(m, Qt::Key_Down);
    Key(m, Qt::Key_Right);
    QMenu* s = m->actions()[1]->menu();
    EXPECT_TRUE(WaitFor([s] { return s->isVisible(); }, 2000));
    if (!s->activeAction()) Key(s, Qt::Key_Down);
    Key(s, Qt::Key_Return);
  });
  EXPECT_TRUE(menu->PopupEx(200, 200, false, nullptr));
  gLog.push_back("returned");
  PumpMessages();
  // Opening the sub-menu does not fire OnPopup a second time; it only runs the click of its parent
  // item.
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"window opens", "returned", "main clicked"}));

  // The list's window goes with its last menu.
  delete menu;
  EXPECT_EQ(PopupListEx->Count(), 0);
  EXPECT_EQ(PopupListEx->Window(), 0u);
}

TEST_F(Menus, PopupExWithoutARectangleIsAPlainMenuAtThePoint) {
  auto* menu = new TPopupMenuEx(Application);
  menu->Items()->Add(NewItem(Application, "One"));
  QPoint at;
  WhenMenuShows([&](QMenu* m) {
    at = m->pos();
    Key(m, Qt::Key_Escape);
  });
  menu->PopupEx(150, 120, false, nullptr);
  // Nothing is excluded and the small menu has room at this point, so its top left corner must be
  // exactly there.
  EXPECT_EQ(at, QPoint(150, 120));
}

TEST_F(Menus, ExceptionsInTheListsHandlersGoToTheApplication) {
  std::vector<std::string> errors;
  Application->OnException = [&](TObject*, Exception& E) { errors.push_back(E.Message()); };
  auto* menu = new TPopupMenuEx(Application);
  auto* bad = NewItem(Application, "Bad");
  bad->OnClick = [](TObject*) { throw Exception("bad click"); };
  menu->Items()->Add(bad);
  SetPopupMenuResponderForTest([bad](HMENU, UINT, const RECT&) { return bad->Command(); });
  menu->PopupEx(10, 10, false, nullptr);
  PumpMessages();
  EXPECT_EQ(errors, (std::vector<std::string>{"bad click"}));
}

TEST_F(Menus, HelpInAMenuOfTheListByTheItemsContext) {
  Application->HelpFile = "C:\\Lumorra\\Lumorra.HLP";
  auto* menu = new TPopupMenuEx(Application);
  menu->SetName("ppLaunchButton");
  auto* item = NewItem(Application, "Run");
  auto* sub = NewItem(Application, "Window");
  auto* inner = NewItem(Application, "Main");
  sub->Add(inner);
  menu->Items()->Add(item);
  menu->Items()->Add(sub);
  // Sends one help request to the list's window and tells whether it led to a new one, by
  // comparing the counter before and after. Context is always put on item, even when Id names
  // another item, so in those calls it must have no influence on the answer.
  auto ask = [&](int Context, HMENU In, WORD Id) {
    item->HelpContext = Context;
    HELPINFO info;
    info.iContextType = HELPINFO_MENUITEM;
    info.iCtrlId = Id;
    info.hItemHandle = In;
    int before = HelpRequestCountForTest();
    // SendMessage returns only after the message has been handled, so a pointer to the local info
    // is good for the whole call.
    SendMessage(PopupListEx->Window(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return HelpRequestCountForTest() > before;
  };
  // No form is active yet: a context number opens nothing.
  EXPECT_FALSE(ask(12, menu->Handle(), item->Command()));
  // An assertion, because after a refused request the next lines would read the one before it. The
  // context -1 asks by name: the topic is the menu's own name.
  ASSERT_TRUE(ask(-1, menu->Handle(), item->Command()));
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_COMMAND);
  EXPECT_EQ(LastHelpRequestForTest().Topic, "ppLaunchButton");
  ASSERT_TRUE(ask(0, menu->Handle(), item->Command()));
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_CONTENTS);
  auto* form = new TForm(Application);
  // From here on a form is active, so the number that opened nothing above now opens help. Whether
  // the form has the biHelp icon decides between a popup and the full help window.
  form->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
  form->SetBorderIcons(biSystemMenu | biHelp);
  ASSERT_TRUE(ask(12, menu->Handle(), item->Command()));
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_CONTEXTPOPUP);
  EXPECT_EQ(LastHelpRequestForTest().Topic, "12");
  form->SetBorderIcons(biSystemMenu);
  ASSERT_TRUE(ask(12, menu->Handle(), item->Command()));
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_CONTEXT);
  // The context of an item without one comes from the items above it.
  sub->HelpContext = 0;
  // The inner item and its parent have no number, so the search ends at the root's 33. The 5 given
  // to ask sits on a neighbouring item and is not looked at.
  menu->Items()->HelpContext = 33;
  ASSERT_TRUE(ask(5, menu->Handle(), inner->Command()));
  EXPECT_EQ(LastHelpRequestForTest().Topic, "33");
  // F1 on a sub-menu's own items names the sub-menu, which is not one of the list's menus.
  EXPECT_FALSE(ask(5, sub->Handle(), inner->Command()));
  // A request about another menu is not the list's.
  EXPECT_FALSE(ask(-1, 0x7777, item->Command()));

  // F1 in the open menu reaches the list the same way.
  item->HelpContext = -1;
  WhenMenuShows([](QMenu* m) {
    Key(m, Qt::Key_Down);
    Key(m, Qt::Key_F1);
    Key(m, Qt::Key_Escape);
  });
  int before = HelpRequestCountForTest();
  menu->PopupEx(100, 100, false, nullptr);
  // Exactly one more: the key must not be answered twice, once by the menu and once by the list.
  EXPECT_EQ(HelpRequestCountForTest(), before + 1);
  EXPECT_EQ(LastHelpRequestForTest().Topic, "ppLaunchButton");
}

namespace {
// Notes each context menu message that reaches the form and then passes it on, so the form behaves
// as usual and the log shows what its panels let through.
class TfmContext : public TForm {
public:
  explicit TfmContext(TComponent* AOwner) : TForm(AOwner) {}
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_CONTEXTMENU) gLog.push_back("form context menu");
    TForm::Dispatch(Message);
  }
};
}  // namespace

TEST_F(Menus, PanelExContextMenuIsItsEventAndGoesNoFurther) {
  auto* form = new TfmContext(Application);
  auto* panel = new TPanelEx(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 100, 20);
  auto* plain = new TPanel(form);
  plain->SetParent(form);
  plain->SetBounds(10, 40, 100, 20);
  // A plain panel hands its context menu up to the form.
  plain->Perform(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(gLog, (std::vector<std::string>{"form context menu"}));
  gLog.clear();
  panel->Perform(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  // The message is swallowed even with no handler set, which is the difference from the plain
  // panel above.
  EXPECT_TRUE(gLog.empty());
  panel->OnContextMenu = [panel](TObject* Sender) {
    EXPECT_EQ(Sender, panel);
    gLog.push_back("panel context menu");
  };
  panel->Perform(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  panel->Perform(WM_CONTEXTMENU, panel->Handle(), MAKELPARAM(-1, -1));  // the menu key
  // Two entries, one for the right button's release and one for the menu key, and none from the
  // form: both ways lead to the same event and stop there.
  EXPECT_EQ(gLog, (std::vector<std::string>{"panel context menu", "panel context menu"}));
}

// ---- The end of the session (in a process of its own: the end cannot be undone).

TEST_F(Menus, SessionEndCancelsAnOpenMenuAndKeepsNewOnesShut) {
  // In this style the child process starts the test program anew and runs this test from its
  // beginning, instead of carrying on from a fork of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A failed check in the child would not reach the parent, so the outcome travels as the exit
  // code: 0 only if the first menu clicked nothing and the second never showed.
  EXPECT_EXIT(
      {
        auto* menu = new TPopupMenu(Application);
        menu->Items()->Add(NewItem(Application, "One", "one"));
        WhenMenuShows([](QMenu* m) {
          // The item is selected before the session ends, so that if the menu stayed open, the
          // Return below would choose it and its click would give the failure away.
          Key(m, Qt::Key_Down);
          SimulateSessionEndForTest();
          if (m->isVisible()) Key(m, Qt::Key_Return);
        });
        menu->Popup(10, 10);
        PumpMessages();
        bool cancelled = gLog.empty();
        bool shown = false;
        WhenMenuShows([&](QMenu* m) {
          shown = true;
          // Without this, a menu that did show would keep Popup waiting and the child would hang
          // instead of ending with 1.
          m->close();
        });
        menu->Popup(10, 10);
        PumpMessages();
        std::exit(cancelled && !shown ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
