// The settings pages on a real X display: the Launch Window page changes the
// window's border and background while it is shown (a pair of screenshots of
// the whole screen).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Registry.h"
#include "LauncherFixture.h"
#include "TestSupport.h"
#include "UD_LaunchWindow.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

void Settle(int Ms = 400) {
  WaitFor([] { return false; }, Ms);
}

QImage Screen(const std::string& Name) {
  std::string file = BuildDir() + "/screenshots/" + Name + ".png";
  RunProcess({"/usr/bin/mkdir", "-p", BuildDir() + "/screenshots"});
  ProcessResult r = RunProcess({"/usr/bin/import", "-window", "root", file});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  return QImage(QString::fromStdString(file));
}

// Forgets the page when it is freed, so that a stray key that ends the page
// fails the test instead of leaving it a freed page to touch.
class TPageWatch : public TComponent {
public:
  explicit TPageWatch(TUD_LaunchWindow*& APage) : TComponent(nullptr), Page(APage) { Page->FreeNotification(this); }
  ~TPageWatch() override {
    if (Page) Page->RemoveFreeNotification(this);
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Page) Page = nullptr;
  }

private:
  TUD_LaunchWindow*& Page;
};

class DesktopPages : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    // A key held down in the server would repeat into the page: Enter clicks its OK, which frees it.
    ASSERT_TRUE(KeysHeldDown().empty());
    testsupport::StartLauncherInProcess("desktop_ud_pages", "\\DesktopPagesTest");
    Started = true;
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    // The pictures compare the border and background alone, without the task menu bar.
    PrimaryWindow->SetShowTaskMenu(false);
  }
  void TearDown() override {
    if (!Started) return;
    SetDialogResponderForTest(nullptr);
    Watch.reset();
    delete Page;
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
  }
  bool Started = false;
  TUD_LaunchWindow* Page = nullptr;
  std::unique_ptr<TPageWatch> Watch;
};

TEST_F(DesktopPages, LaunchWindowPageChangesBorderAndBackgroundLive) {
  TLaunchWindow* w = PrimaryWindow;
  w->SetBounds(100, 100, 400, 120);
  w->Show();
  Page = new TUD_LaunchWindow(nullptr, w);
  Watch = std::make_unique<TPageWatch>(Page);
  Page->SetLeft(100);
  Page->SetTop(300);
  Page->UpLoadData(false);
  Page->Show();
  Settle();
  QImage before = Screen("ud_launchwindow_live_before");
  TRect r = w->BoundsRect();
  TPoint inside = w->ClientToScreen(Point(w->ClientWidth() - 20, w->ClientHeight() - 10));

  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind != dkColor) return false;
    Q.Color = 0x0000C0;  // a dark red
    return true;
  });
  Page->cmBorderStyle->SetItemIndex(bsToolWindow);
  Page->cmBorderStyleChange(Page->cmBorderStyle);
  ASSERT_NE(Page, nullptr) << "the page was ended under the test";
  Page->ckBitmapDisplay->SetChecked(false);
  Page->btFormColor->Click();
  Settle();
  QImage after = Screen("ud_launchwindow_live_after");
  ASSERT_FALSE(before.isNull());
  ASSERT_FALSE(after.isNull());
  EXPECT_EQ(w->BorderStyle(), bsToolWindow);
  // The background is the chosen colour now.
  inside = w->ClientToScreen(Point(w->ClientWidth() - 20, w->ClientHeight() - 10));
  QRgb px = after.pixel(inside.x, inside.y);
  EXPECT_EQ(qRed(px), 0xC0) << std::hex << px;
  EXPECT_EQ(qGreen(px), 0);
  // The caption bar is a tool window's: lower than before.
  EXPECT_LT(w->ClientOrigin().y - r.top, 40);
  EXPECT_NE(before.copy(r.left, r.top, 400, 40), after.copy(r.left, r.top, 400, 40));

  // Cancel puts the window back as it was.
  ASSERT_NE(Page, nullptr) << "the page was ended under the test";
  Page->DownLoadData(true);
  Settle();
  QImage back = Screen("ud_launchwindow_live_cancelled");
  EXPECT_EQ(w->BorderStyle(), Page->Snapshot.BorderStyle);
  EXPECT_EQ(back.copy(r.left, r.top, 400, 120), before.copy(r.left, r.top, 400, 120));
}

}  // namespace
