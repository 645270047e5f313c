/*
 * Exercises launch windows from start to deletion: which ones open, their hot keys, names,
 * captions and background pictures, and how their settings travel to the registry and back. The
 * fixture gives each test an emptied registry key, fresh options and a responder that records
 * message boxes and answers them. A test that needs stored windows writes their keys before it
 * calls OpenLaunchWindows, which fills the LaunchWindows list and sets PrimaryWindow. The tests
 * then act on windows taken from NewLaunchWindow or GetLaunchWindow and check the list, the raw
 * registry values and the recorded box texts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinDesktop.h"
#include "WinUser.h"

namespace {

// Writes the edges, not the size: a window at 100,120 that is 300 wide and 200 high reads
// "100,120,400,320".
std::string Text(const TRect& R) {
  return std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
         std::to_string(R.bottom);
}

// The trailing underscore keeps the class name apart from the global list LaunchWindows, which the
// methods here must still be able to name.
class LaunchWindows_ : public ::testing::Test {
protected:
  void SetUp() override {
    // Static, so that the count and the strings outlive SetUp for as long as the application may
    // refer to them.
    static int argc = 1;
    static char name[] = "test_launchwindow";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    // The base key is set and its old content deleted before options or windows exist, so nothing
    // created later can find values left by an earlier test.
    RegistryBaseKey = "\\LaunchWindowTest";
    TRegistry raw;
    raw.DeleteKey("\\LaunchWindowTest");
    CreateOptions();
    // The responder reads Answer at the time of each box, so a test can change its reply between
    // two calls. It captures this and must therefore be taken out again in TearDown.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return Answer;
    });
  }
  void TearDown() override {
    // The application ends while Options, LaunchWindows and the responder are still in place. The
    // globals are then deleted and set to null, so the next test does not start with dangling
    // pointers.
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
  }
  // Creates the window's key; a null AutoOpen leaves the value out altogether, which is a
  // different case from storing "No". A failed ASSERT here leaves only this helper, and the test
  // goes on.
  static void StoreWindow(const std::string& Name, const char* AutoOpen) {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\" + Name, true));
    if (AutoOpen) raw.WriteString("AutoOpen", AutoOpen);
  }
  // Texts of the boxes in the order shown, without their titles. Tests clear it before a step
  // whose number of boxes matters.
  std::vector<std::string> Boxes;
  int Answer = IDOK;
};

TEST_F(LaunchWindows_, FirstStartListsOnlyThePrimaryWindow) {
  OpenLaunchWindows();
  ASSERT_NE(PrimaryWindow, nullptr);
  ASSERT_EQ(LaunchWindows->Count(), 1);
  EXPECT_EQ(LaunchWindows->Strings(0), "Primary");
  EXPECT_EQ(LaunchWindows->Objects(0), PrimaryWindow);
  EXPECT_TRUE(PrimaryWindow->Visible());
  // 0x7B is F12, which the primary window gets when its key holds no HotKey value.
  EXPECT_EQ(PrimaryWindow->HotKey, 0x7B);
  EXPECT_EQ(PrimaryWindow->ClientHeight(), 56);
  // The primary window's clock puts today's date after the caption.
  std::string today;
  FormatToday("", today);
  EXPECT_EQ(PrimaryWindow->Caption(), "Dravelin Lumorra  " + today);
  EXPECT_EQ(CurrentWindow, PrimaryWindow);
}

// A window holds one hot key: a new key or none lets the old one go.
TEST_F(LaunchWindows_, HotKeyChangedOrClearedReleasesTheOldOne) {
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\Primary", true));
  // A stored "0" means no hot key, unlike a missing value, which gives F12.
  raw.WriteString("HotKey", "0");
  OpenLaunchWindows();
  EXPECT_EQ(PrimaryWindow->HotKey, 0);
  EXPECT_FALSE(SimulateHotKeyForTest(VK_F12, 0));
  PrimaryWindow->SetHotKey(0x7A);  // F11
  EXPECT_TRUE(SimulateHotKeyForTest(0x7A, 0));
  // In HotKey the bit 0x4000 stands for Ctrl: 0x4051 is registered as key 0x51 ('Q') with
  // MOD_CONTROL, the two parts the simulation takes separately.
  PrimaryWindow->SetHotKey(0x4000 | 'Q');  // Ctrl+Q
  EXPECT_FALSE(SimulateHotKeyForTest(0x7A, 0));
  EXPECT_TRUE(SimulateHotKeyForTest('Q', MOD_CONTROL));
  // The key is free for another window now.
  TLaunchWindow* other = NewLaunchWindow();
  other->SetHotKey(0x7A);
  EXPECT_TRUE(SimulateHotKeyForTest(0x7A, 0));
  // Clearing the primary window's key must release Ctrl+Q only; F11 now belongs to the other
  // window and has to keep working.
  PrimaryWindow->SetHotKey(0);
  EXPECT_FALSE(SimulateHotKeyForTest('Q', MOD_CONTROL));
  EXPECT_TRUE(SimulateHotKeyForTest(0x7A, 0));
}

TEST_F(LaunchWindows_, StoredWindowsOpenByAutoOpen) {
  StoreWindow("Tools", nullptr);   // AutoOpen missing reads as Yes
  StoreWindow("Games", "No");
  StoreWindow("primary", nullptr);  // the primary window's key in other letters
  OpenLaunchWindows();
  // Names are compared without regard to case, so "primary" joins the entry "Primary" and the list
  // holds Primary, Tools and Games.
  ASSERT_EQ(LaunchWindows->Count(), 3);
  int games = LaunchWindows->IndexOf("Games");
  int tools = LaunchWindows->IndexOf("tools");
  ASSERT_GE(games, 0);
  ASSERT_GE(tools, 0);
  // A window that is stored but not open is listed with a null object, so code that walks the list
  // has to check for null.
  EXPECT_EQ(LaunchWindows->Objects(games), nullptr);
  auto* w = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(tools));
  ASSERT_NE(w, nullptr);
  // With one visible window only the primary window shows.
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(LaunchWindows->Objects(LaunchWindows->IndexOf("Primary")), PrimaryWindow);
  // Asking for a closed window creates it under the spelling in the registry, and a second request
  // returns the same object. An unknown name shows a box and throws EAbort.
  TLaunchWindow* g = GetLaunchWindow("games");
  EXPECT_EQ(g->Name(), "Games");
  EXPECT_EQ(GetLaunchWindow("Games"), g);
  EXPECT_THROW(GetLaunchWindow("Nowhere"), EAbort);
  EXPECT_EQ(Boxes.back(), "Failed to locate window.");
}

TEST_F(LaunchWindows_, NewNamesAndRenames) {
  OpenLaunchWindows();
  TLaunchWindow* w1 = NewLaunchWindow();
  EXPECT_EQ(w1->Name(), "Window1");
  TLaunchWindow* w2 = NewLaunchWindow();
  EXPECT_EQ(w2->Name(), "Window2");
  // The list now holds Primary, Window3 and Window2. Its count of 3 would give "Window3", which is
  // in use, so the next new window becomes Window4.
  w1->RenameWindow("Window3");
  // "Window" + count is taken: the next free number.
  TLaunchWindow* w4 = NewLaunchWindow();
  EXPECT_EQ(w4->Name(), "Window4");

  struct Row { std::string Name; const char* Box; };
  const Row rows[] = {
      {"has blank", "The window name is invalid."},
      {"9lives", "The window name is invalid."},
      {"", "The window name is invalid."},
      {"PRIMARY", "The window name has been used already."},
      {"window2", "The window name has been used already."},
  };
  // Each refusal must show exactly one box, throw, and leave the old name in place.
  for (const Row& r : rows) {
    Boxes.clear();
    EXPECT_THROW(w4->RenameWindow(r.Name), EAbort) << r.Name;
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], r.Box) << r.Name;
    EXPECT_EQ(w4->Name(), "Window4");
  }
  // The name of another component of the application: refused, nothing changed.
  auto* other = new TComponent(Application);
  other->SetName("fmPopups");
  // This name is not in LaunchWindows, so the refusal comes from the component names. The count
  // and both lookups show that the list was not left half renamed.
  int listed = LaunchWindows->Count();
  Boxes.clear();
  EXPECT_THROW(w4->RenameWindow("fmPopups"), EAbort);
  EXPECT_EQ(Boxes, std::vector<std::string>{"The window name has been used already."});
  EXPECT_EQ(w4->Name(), "Window4");
  EXPECT_EQ(LaunchWindows->Count(), listed);
  EXPECT_EQ(LaunchWindows->Objects(LaunchWindows->IndexOf("Window4")), w4);
  EXPECT_LT(LaunchWindows->IndexOf("fmPopups"), 0);
  delete other;
  w4->RenameWindow("Window4");  // the same name: nothing
  // Even a saved window accepts its own name without complaint; only a real change is refused.
  w4->SavedToRegistry = true;
  w4->RenameWindow("Window4");
  EXPECT_THROW(w4->RenameWindow("Other"), EAbort);
  EXPECT_EQ(Boxes.back(), "A Launch Window cannot be renamed after saving.");
}

TEST_F(LaunchWindows_, DeleteAsksAndRemovesTheKey) {
  StoreWindow("Tools", "No");
  OpenLaunchWindows();
  EXPECT_THROW(DeleteLaunchWindow("primary"), EAbort);
  EXPECT_EQ(Boxes.back(), "You may not delete the Primary Window.");
  // Answering No must leave the entry in the list.
  Answer = IDNO;
  DeleteLaunchWindow("Tools");
  EXPECT_GE(LaunchWindows->IndexOf("Tools"), 0);
  Answer = IDYES;
  Boxes.clear();
  DeleteLaunchWindow("Tools");
  EXPECT_LT(LaunchWindows->IndexOf("Tools"), 0);
  // The first box is the question, the second reports the result.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1], "Registry data has been deleted.");
  TRegistry raw;
  EXPECT_FALSE(raw.KeyExists("\\LaunchWindowTest\\Windows\\Tools"));
  // A window never saved has no registry data.
  TLaunchWindow* fresh = NewLaunchWindow();
  Boxes.clear();
  DeleteLaunchWindow(fresh->Name());
  EXPECT_EQ(Boxes.back(), "No data found in the Registry.");
  EXPECT_THROW(DeleteLaunchWindow("Missing"), EAbort);
}

TEST_F(LaunchWindows_, CaptionWithUserName) {
  OpenLaunchWindows();
  std::string user;
  GetUserNameStr(user);
  // With the date off, the caption consists of the base caption and the user name part alone.
  PrimaryWindow->SetShowDateInCaption(false);
  PrimaryWindow->SetUserNameInCaption(true);
  EXPECT_EQ(PrimaryWindow->Caption(), "Dravelin Lumorra : " + user + " :");
  // A caption showing something else is left alone.
  PrimaryWindow->SetCaption("Dragging 2 files");
  PrimaryWindow->SetUserNameInCaption(false);
  EXPECT_EQ(PrimaryWindow->Caption(), "Dragging 2 files");
  // ComposedCaption follows the option even while the title bar shows another text.
  EXPECT_EQ(PrimaryWindow->ComposedCaption, "Dravelin Lumorra");
}

// The window's own values go to its key and come back as they were.
TEST_F(LaunchWindows_, WindowSettingsRoundTrip) {
  OpenLaunchWindows();
  TLaunchWindow* w = NewLaunchWindow();
  std::string name = w->Name();
  w->SetBounds(100, 120, 300, 200);
  w->HideOnEscape = true;
  w->Justify = false;
  w->BaseCaption = "Tools";
  w->SetHotKey(0x4000 | 'T');
  w->SetRemnantPosition(rpBottomRight);
  w->SetRemnantOffset(20);
  w->SetColor(clTeal);
  TFont font;
  font.SetName("Arial");
  font.SetSize(11);
  font.SetStyle(fsItalic);
  w->SetFont(&font);
  SaveWindow(w, true);
  EXPECT_TRUE(w->SavedToRegistry);
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\" + name, false));
    // Numbers are stored as decimal text, flags as "Yes", and named colours with a leading dot.
    // RemnantColor was not set above and is written all the same.
    EXPECT_EQ(raw.ReadString("Left"), "100");
    EXPECT_EQ(raw.ReadString("HideOnEscape"), "Yes");
    EXPECT_EQ(raw.ReadString("Color"), ".Teal");
    EXPECT_EQ(raw.ReadString("RemnantColor"), ".Red");
    EXPECT_EQ(raw.ReadString("Caption"), "Tools");
    EXPECT_FALSE(raw.ValueExists("SendToPath"));
  }
  w->Deleting = true;  // this copy goes without saving again
  // While the window is open GetLaunchWindow would return this same object, and the checks below
  // would compare it with itself. Deleting it forces a new one to be built from the key.
  delete w;
  TLaunchWindow* back = GetLaunchWindow(name);
  EXPECT_TRUE(back->SavedToRegistry);
  EXPECT_EQ(back->Left(), 100);
  EXPECT_EQ(back->Top(), 120);
  EXPECT_EQ(back->Width(), 300);
  EXPECT_EQ(back->Height(), 200);
  EXPECT_TRUE(back->HideOnEscape);
  EXPECT_FALSE(back->Justify);
  EXPECT_EQ(back->BaseCaption, "Tools");
  EXPECT_EQ(back->HotKey, 0x4000 | 'T');
  EXPECT_EQ(back->RemnantPosition(), rpBottomRight);
  EXPECT_EQ(back->RemnantOffset(), 20);
  EXPECT_EQ(back->Color(), clTeal);
  EXPECT_EQ(back->Font()->Name(), "Arial");
  EXPECT_EQ(back->Font()->Size(), 11);
  EXPECT_EQ(back->Font()->Style(), fsItalic);
  EXPECT_FALSE(back->GetShowTaskMenu());  // never for a window other than the primary one
}

// With SaveSettings off a window's exit makes its key and writes nothing into it.
TEST_F(LaunchWindows_, SaveWithoutForceMakesAnEmptyKey) {
  OpenLaunchWindows();
  Options->data.SaveSettings = false;
  TLaunchWindow* w = NewLaunchWindow();
  std::string name = w->Name();
  SaveWindow(w, false);
  // The window does not count as saved, so the rule against renaming after saving does not apply
  // to it yet.
  EXPECT_FALSE(w->SavedToRegistry);
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\" + name, false));
  EXPECT_FALSE(raw.ValueExists("Left"));
}

// A stored picture that cannot be loaded keeps the one the window had and says so.
TEST_F(LaunchWindows_, MissingBackgroundIsReported) {
  StoreWindow("Pics", nullptr);
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\Pics", true));
    // AutoOpen is left out, so the window opens and tries its picture during OpenLaunchWindows.
    raw.WriteString("BitmapName", "Gone.Bmp");
  }
  OpenLaunchWindows();
  bool reported = false;
  for (const std::string& b : Boxes)
    if (b.find("Unable to load background : Gone.Bmp") != std::string::npos) reported = true;
  EXPECT_TRUE(reported);
}

// A launch window may be made as small as its frame and 20 pixels.
TEST_F(LaunchWindows_, MinimumTrackingSize) {
  OpenLaunchWindows();
  MINMAXINFO info;
  info.ptMinTrackSize.x = 112;
  info.ptMinTrackSize.y = 40;
  PrimaryWindow->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The frame counts on both sides: a border of 4 would give 2 * 4 + 20 = 28. The start values
  // differ, so equal results show that both were replaced.
  int least = 2 * BorderWidthOf(PrimaryWindow->BorderStyle()) + 20;
  EXPECT_EQ(info.ptMinTrackSize.x, least);
  EXPECT_EQ(info.ptMinTrackSize.y, least);
}

// A maximised window keeps its restored rectangle in the registry and comes
// back with it, maximised again once the message loop runs.
TEST_F(LaunchWindows_, MaximisedWindowStoresItsRestoredRectangle) {
  OpenLaunchWindows();
  TLaunchWindow* w = NewLaunchWindow();
  std::string name = w->Name();
  w->AutoSnapToEdge = false;
  w->SetBounds(100, 120, 300, 200);
  w->Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // The maximising may take effect only after events have run, so the test waits for the width to
  // change before it looks at the state.
  ASSERT_TRUE(testsupport::WaitFor([&] { return w->Width() != 300; }));
  ASSERT_EQ(w->WindowState(), wsMaximized);
  TRect normal;
  w->GetNormalBounds(normal);
  EXPECT_EQ(Text(normal), "100,120,400,320");
  SaveWindow(w, true);
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\" + name, false));
    EXPECT_EQ(raw.ReadString("Maximised"), "Yes");
    // These are the position and size to restore to, not those of the maximised window; otherwise
    // restoring after a reload would keep the full size.
    EXPECT_EQ(raw.ReadString("Left"), "100");
    EXPECT_EQ(raw.ReadString("Top"), "120");
    EXPECT_EQ(raw.ReadString("Width"), "300");
    EXPECT_EQ(raw.ReadString("Height"), "200");
  }
  w->Deleting = true;
  delete w;
  TLaunchWindow* back = GetLaunchWindow(name);
  ShowLaunchWindow(back);
  ASSERT_TRUE(testsupport::WaitFor([&] { return back->WindowState() == wsMaximized; }));
  back->GetNormalBounds(normal);
  EXPECT_EQ(Text(normal), "100,120,400,320");
}

// Save All writes every open window, also with SaveSettings off.
TEST_F(LaunchWindows_, SaveAllSettingsWritesTheOpenWindows) {
  StoreWindow("Closed", "No");
  OpenLaunchWindows();
  Options->data.SaveSettings = false;
  TLaunchWindow* w = NewLaunchWindow();
  w->BaseCaption = "Saved by Save All";
  PrimaryWindow->BaseCaption = "Primary, saved";
  SaveAllSettings(true);
  EXPECT_TRUE(w->SavedToRegistry);
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\" + w->Name(), false));
  EXPECT_EQ(raw.ReadString("Caption"), "Saved by Save All");
  // The leading backslash makes the path absolute, so the same TRegistry can go from key to key
  // without nesting.
  ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\Primary", false));
  EXPECT_EQ(raw.ReadString("Caption"), "Primary, saved");
  ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\Closed", false));
  EXPECT_FALSE(raw.ValueExists("Caption"));  // not open: left as it was
}

// A stored full path of a picture in the program directory loads, and is no
// failure to report.
TEST_F(LaunchWindows_, PictureInTheProgramDirectoryByItsFullPath) {
  std::string dir;
  ProgramDir(dir);
  std::string source = testsupport::ProgramDir() + "/BlueWemble.Bmp";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no " << source;
  // The copy has a name of its own, so removing it later cannot touch the original picture.
  std::string copy = WinToLinux(dir) + "/LaunchWindowTest.Bmp";
  std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
  StoreWindow("Pics", nullptr);
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\LaunchWindowTest\\Windows\\Pics", true));
    raw.WriteString("BitmapName", dir + "\\LaunchWindowTest.Bmp");
  }
  OpenLaunchWindows();
  TLaunchWindow* w = GetLaunchWindow("Pics");
  // Removed only after the window has loaded it; the checks below rely on the picture held by the
  // window.
  std::filesystem::remove(copy);
  EXPECT_FALSE(w->IsPictureEmpty());
  // The directory is dropped: a full path into the program directory comes back as the bare file
  // name.
  EXPECT_EQ(w->GetPictureFile(), "LaunchWindowTest.Bmp");
  for (const std::string& b : Boxes) EXPECT_EQ(b.find("Unable to load background"), std::string::npos) << b;
}

}  // namespace
