// The About page and the about-the-author form: the page's texts and pictures
// in the options' colour scheme, the chord click that opens the form inside
// the page, the form's live preview and its Cancel, and the scheme kept by the
// settings dialog's Done (in two stages while the form is open) or left by its
// Cancel, as the registry has it afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_About.h"
#include "UD_SystemInfo.h"
#include "UniversalDialog.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "_Popups.h"
#include "_Secret.h"

using namespace testsupport;

namespace {

const char* const Base = "\\UDAboutTest";

class AboutPage : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_ud_about";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    raw.DeleteKey(Base);
    CreateOptions();
    // A box nobody answers would hold the test.
    SetMessageBoxResponderForTest([](const std::string& Text, const std::string&, UINT) {
      ADD_FAILURE() << "a box: " << Text;
      return IDCANCEL;
    });
  }
  void TearDown() override {
    for (QTimer* t : Timers) delete t;
    Timers.clear();
    delete Page;
    Page = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    SetDialogResponderForTest(nullptr);
    SetScreenBitsPerPixelForTest(0);
    testsupport::EndLauncherInProcess();
    ColourDialog = nullptr;
  }
  TUD_About* Open() {
    delete Page;
    Page = new TUD_About(nullptr, Options);
    Page->UpLoadData(false);
    // As the settings dialog has it: loaded once, not again at each activation.
    Page->OnActivate = nullptr;
    return Page;
  }
  // The form that runs inside the page now, or nil.
  TFM_SecretForm* Secret() const {
    if (!Page) return nullptr;
    for (int i = 0; i < Page->ControlCount(); ++i)
      if (auto* f = dynamic_cast<TFM_SecretForm*>(Page->Controls(i)); f && f->Showing()) return f;
    return nullptr;
  }
  // Runs Inside once the form is running inside the page (from within its loop).
  void WhenOpen(const std::function<void(TFM_SecretForm*)>& Inside) {
    auto* timer = new QTimer;
    Timers.push_back(timer);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [this, Inside, timer] {
      TFM_SecretForm* f = Secret();
      if (!f) return;
      timer->stop();
      Ran = true;
      Inside(f);
    });
    timer->start();
  }
  static std::string Export() {
    std::string file = MakeTempDir("export") + "/options.reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", file, std::string("HKEY_CURRENT_USER") + Base + "\\Options"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  }
  static std::string SchemeLine(const std::string& Exported) {
    size_t at = Exported.find("\"AboutColorScheme\"=");
    return at == std::string::npos ? std::string() : Exported.substr(at, Exported.find('\r', at) - at);
  }

  TUD_About* Page = nullptr;
  bool Ran = false;
  std::vector<QTimer*> Timers;
};

TEST_F(AboutPage, LoadsTheSchemeOfTheOptionsWithItsTextsAndPictures) {
  Options->data.AboutColorScheme = clGreen;
  Open();
  struct Row {
    TLabel* Label;
    const char* Caption;
  };
  const Row rows[] = {
      {Page->lbTitle, "Dravelin Lumorra"},
      {Page->lbVersion, "Version 1.20 for Linux"},
      {Page->lbAuthor, "Written by the Lumorra team"},
      {Page->lbDistributedBy, "Distributed freely by"},
      {Page->lbDistributor, "Dravelin Workshop"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.Label->Caption(), r.Caption);
    EXPECT_TRUE(r.Label->Transparent());
    EXPECT_EQ(r.Label->Alignment(), taCenter);
  }
  EXPECT_EQ(Page->Caption(), "About the Lumorra");
  EXPECT_EQ(Page->ClientWidth(), 500);
  EXPECT_EQ(Page->ClientHeight(), 250);
  // As a page: no welcome, the dialog's face colour.
  EXPECT_FALSE(Page->lbWelcome->Visible());
  EXPECT_EQ(Page->Color(), clBtnFace);
  EXPECT_EQ(Page->SchemeColour, clGreen);
  EXPECT_EQ(Page->pnPortrait->Color(), clGreen);
  EXPECT_EQ(Page->lbTitle->Font()->Color(), clGreen);
  EXPECT_EQ(Page->pnPortrait->BevelOuter(), bvLowered);
  EXPECT_EQ(Page->pnPortrait->BevelWidth(), 4);
  for (TImage* i : {Page->imLandscape, Page->imPortrait}) {
    ASSERT_NE(i->Picture()->Graphic(), nullptr);
    EXPECT_FALSE(i->Picture()->Graphic()->Empty());
    EXPECT_TRUE(i->Stretch());
  }
  EXPECT_TRUE(Page->btOk->Default());
  EXPECT_EQ(Page->btOk->Caption(), "Ok");
  // Outside a dialog its Ok ends the page.
  Page->btOk->Click();
  EXPECT_EQ(Page->PageModalResult(), mrOk);
}

TEST_F(AboutPage, ColourSchemesDimLightColoursForTheTexts) {
  struct Row {
    TColor Scheme, Text;
  };
  const Row rows[] = {
      {clNavy, clNavy},
      {0xC0C0C0, 0x4A4A4A},
      {0x0000FF, 0x0000E0},
      {0x0000E0, 0x0000E0},  // a sum of exactly 224 stays
      {0xFF8000, 0x954A00},  // 255 + 128 = 383: 255 * 224 div 383 = 149, 128 * 224 div 383 = 74
      {clBtnFace, 0x4A4A4A},  // a system colour is taken as its RGB
  };
  Open();
  for (const Row& r : rows) {
    TColor want = r.Text;
    Page->SetColourScheme(r.Scheme);
    EXPECT_EQ(Page->SchemeColour, r.Scheme);
    EXPECT_EQ(Page->pnPortrait->Color(), r.Scheme);
    for (TControl* c : std::initializer_list<TControl*>{Page->pnLandscape, Page->lbTitle, Page->lbWelcome,
                                                        Page->lbDistributor, Page->lbVersion, Page->lbAuthor})
      EXPECT_EQ(c->Font()->Color(), want) << std::hex << r.Scheme << " " << c->Name();
  }
}

TEST_F(AboutPage, BelowFifteenBitsThePictureGoesAndTheLandscapeIsBevelled) {
  SetScreenBitsPerPixelForTest(8);
  Open();
  EXPECT_TRUE(!Page->imLandscape->Picture()->Graphic() || Page->imLandscape->Picture()->Graphic()->Empty());
  EXPECT_EQ(Page->pnLandscape->BevelOuter(), bvLowered);
  EXPECT_EQ(Page->pnLandscape->BevelWidth(), 4);
  EXPECT_FALSE(Page->imPortrait->Picture()->Graphic()->Empty());
}

// A left click while the right button is down opens the form in the page; a
// plain click does nothing.
TEST_F(AboutPage, AChordClickOpensTheAboutTheAuthorForm) {
  Open();
  Page->Show();
  Application->ProcessMessages();
  QWindow* window = Page->Widget()->windowHandle();
  ASSERT_NE(window, nullptr);
  QPoint onTitle(5 + 142, 5 + 40);
  QTest::mouseClick(window, Qt::LeftButton, {}, onTitle);
  Application->ProcessMessages();
  EXPECT_EQ(Secret(), nullptr);
  EXPECT_EQ(Page->Caption(), "About the Lumorra");

  std::string captionInside;
  bool othersDisabled = false;
  WhenOpen([&](TFM_SecretForm* f) {
    captionInside = Page->Caption();
    othersDisabled = !Page->btOk->Enabled() && !Page->pnLandscape->Enabled();
    EXPECT_EQ(f->Caption(), "About the Author");
    EXPECT_EQ(f->lbAuthor->Caption(), "The Author");
    EXPECT_EQ(f->rgColors->Caption(), " Colour scheme ");
    EXPECT_EQ(f->rgColors->Columns(), 4);
    // The page's scheme is Sapphire, the options' default.
    EXPECT_EQ(f->rgColors->ItemIndex(), 3);
    QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
    Page->Widget()->grab().save(QString::fromStdString(BuildDir() + "/screenshots/about_author.png"));
    f->btCancel->Click();
  });
  QTest::mousePress(window, Qt::RightButton, {}, onTitle);
  QTest::mouseClick(window, Qt::LeftButton, {}, onTitle);
  QTest::mouseRelease(window, Qt::RightButton, {}, onTitle);
  EXPECT_TRUE(Ran);
  EXPECT_EQ(captionInside, "Secret");
  EXPECT_TRUE(othersDisabled);
  EXPECT_EQ(Page->Caption(), "About the Lumorra");
  EXPECT_TRUE(Page->btOk->Enabled());
  EXPECT_EQ(Secret(), nullptr);
}

TEST_F(AboutPage, SchemesPreviewAtOnceAndCancelTakesThePreviewBack) {
  Open();
  Page->Show();
  WhenOpen([&](TFM_SecretForm* f) {
    f->rgColors->SetItemIndex(1);  // Ruby
    EXPECT_EQ(f->CurrentColour, clMaroon);
    EXPECT_EQ(f->lbAuthor->Font()->Color(), clMaroon);
    EXPECT_EQ(f->mmDetails->Font()->Color(), clMaroon);
    // The page previews it: a maroon frame, and maroon text (its bytes add up to 128).
    EXPECT_EQ(Page->pnPortrait->Color(), clMaroon);
    EXPECT_EQ(Page->lbTitle->Font()->Color(), clMaroon);
    f->btCancel->Click();
  });
  OpenAboutAuthor(Page, Page->SchemeColour);
  EXPECT_TRUE(Ran);
  EXPECT_EQ(Page->SchemeColour, clNavy);
  EXPECT_EQ(Page->pnPortrait->Color(), clNavy);
  // OK keeps the preview on the page; the options take it only at Done.
  Ran = false;
  WhenOpen([&](TFM_SecretForm* f) {
    f->rgColors->SetItemIndex(2);  // Emerald
    f->btOK->Click();
  });
  OpenAboutAuthor(Page, Page->SchemeColour);
  EXPECT_TRUE(Ran);
  EXPECT_EQ(Page->SchemeColour, clGreen);
  EXPECT_EQ(Options->data.AboutColorScheme, clNavy);
  Page->DownLoadData(true);
  EXPECT_EQ(Options->data.AboutColorScheme, clNavy);
  Page->DownLoadData(false);
  EXPECT_EQ(Options->data.AboutColorScheme, clGreen);
  // Restore Page drops a preview.
  Page->SetColourScheme(clBlack);
  Page->UpLoadData(true);
  EXPECT_EQ(Page->SchemeColour, clGreen);
}

TEST_F(AboutPage, AnyColourByADoubleClickLeavesNoSchemeChosenNextTime) {
  Open();
  Page->Show();
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind != dkColor) return false;
    Q.Color = 0x123456;
    return true;
  });
  WhenOpen([&](TFM_SecretForm* f) {
    // A double click on the group itself, as the window system delivers it.
    QWidget* group = f->rgColors->Widget();
    ASSERT_NE(group, nullptr);
    QTest::mouseDClick(group, Qt::LeftButton, {}, QPoint(f->rgColors->Width() - 6, 4));
    EXPECT_EQ(f->CurrentColour, static_cast<TColor>(0x123456));
    EXPECT_EQ(Page->pnPortrait->Color(), static_cast<TColor>(0x123456));
    f->btOK->Click();
  });
  OpenAboutAuthor(Page, Page->SchemeColour);
  ASSERT_TRUE(Ran);
  EXPECT_EQ(Page->SchemeColour, static_cast<TColor>(0x123456));
  Ran = false;
  int index = 0;
  WhenOpen([&](TFM_SecretForm* f) {
    index = f->rgColors->ItemIndex();
    f->btCancel->Click();
  });
  OpenAboutAuthor(Page, Page->SchemeColour);
  EXPECT_TRUE(Ran);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Page->SchemeColour, static_cast<TColor>(0x123456));
  // A cancelled colour dialog changes nothing.
  SetDialogResponderForTest([](TDialogQuestion&) { return false; });
  Ran = false;
  WhenOpen([&](TFM_SecretForm* f) {
    EXPECT_THROW(f->rgColors->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4)), EAbort);
    EXPECT_EQ(f->CurrentColour, static_cast<TColor>(0x123456));
    f->btCancel->Click();
  });
  OpenAboutAuthor(Page, Page->SchemeColour);
  EXPECT_TRUE(Ran);
}

TEST_F(AboutPage, Screenshot) {
  Open();
  Page->Show();
  Application->ProcessMessages();
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  QImage img = Page->Widget()->grab().toImage();
  EXPECT_EQ(img.width(), 500);
  EXPECT_EQ(img.height(), 250);
  // The scheme's colour in the frame round the portrait.
  EXPECT_EQ(img.pixel(295 + 5, 5 + 120), qRgb(0, 0, 0x80));
  img.save(QString::fromStdString(BuildDir() + "/screenshots/ud_about.png"));
}

// ---- In the settings dialog.

class AboutInTheDialog : public AboutPage {
protected:
  void SetUp() override {
    AboutPage::SetUp();
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    W = PrimaryWindow;
  }
  // Runs Inside once the dialog shows its page; Inside must end the dialog.
  int WhileOpen(const std::function<void(TUniversalDialog*)>& Inside) {
    bool ran = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TUniversalDialog* d = ActiveUniversalDialog();
      if (ran || !d || !d->Visible() || !d->CurrentPage) return;
      ran = true;
      timer.stop();
      Inside(d);
    });
    timer.start();
    int r = ShowUniversalDialog(dpAbout, W);
    EXPECT_TRUE(ran) << r << " " << W << " " << ActiveUniversalDialog();
    return r;
  }
  TLaunchWindow* W = nullptr;
};

// Done with the form open ends the form as its OK; a second Done keeps the
// scheme. Cancel of the dialog leaves the options as they were.
TEST_F(AboutInTheDialog, DoneInTwoStagesAndCancel) {
  Options->Save(true);
  std::string before = Export();
  ASSERT_EQ(SchemeLine(before), "\"AboutColorScheme\"=\".Navy\"") << before;

  struct Row {
    const char* What;
    bool Done;
    int Result;
    TColor Kept;
  };
  const Row rows[] = {
      {"Done", true, mrOk, clMaroon},
      {"Cancel", false, mrCancel, clNavy},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    Options->data.AboutColorScheme = clNavy;
    Options->Save(true);
    int result = WhileOpen([&](TUniversalDialog* d) {
      Page = dynamic_cast<TUD_About*>(d->CurrentPage);
      ASSERT_NE(Page, nullptr);
      EXPECT_EQ(d->Caption(), "About the Lumorra");
      std::string inside;
      Ran = false;
      WhenOpen([&](TFM_SecretForm* f) {
        inside = d->Caption();
        f->rgColors->SetItemIndex(1);
        (r.Done ? d->btDone : d->btCancel)->Click();
        EXPECT_EQ(d->ModalResult(), mrNone);
      });
      OpenAboutAuthor(Page, Page->SchemeColour);
      EXPECT_TRUE(Ran);
      EXPECT_EQ(inside, "Secret");
      EXPECT_EQ(d->Caption(), "About the Lumorra");
      // The form's OK keeps the preview, its Cancel takes it back.
      EXPECT_EQ(Page->SchemeColour, r.Done ? clMaroon : clNavy);
      Page->SetColourScheme(clMaroon);
      (r.Done ? d->btDone : d->btCancel)->Click();
      Page = nullptr;  // the dialog's
    });
    EXPECT_EQ(result, r.Result);
    EXPECT_EQ(Options->data.AboutColorScheme, r.Kept);
    Options->Save(true);
    std::string after = Export();
    EXPECT_EQ(SchemeLine(after), r.Done ? "\"AboutColorScheme\"=\".Maroon\"" : SchemeLine(before)) << after;
    if (!r.Done) {
      EXPECT_EQ(after, before);
    }
  }
}

// Another tab cancels the form running inside the page.
TEST_F(AboutInTheDialog, AnotherTabCancelsTheForm) {
  WhileOpen([&](TUniversalDialog* d) {
    Page = dynamic_cast<TUD_About*>(d->CurrentPage);
    ASSERT_NE(Page, nullptr);
    Ran = false;
    WhenOpen([&](TFM_SecretForm* f) {
      f->rgColors->SetItemIndex(0);
      EXPECT_EQ(Page->pnPortrait->Color(), clBlack);
      d->PageControl->SetActivePage(d->tbOptions);
      d->PageControlChange(d->PageControl);
    });
    OpenAboutAuthor(Page, Page->SchemeColour);
    EXPECT_TRUE(Ran);
    EXPECT_EQ(Page->SchemeColour, clNavy);
    Page = nullptr;
    d->btCancel->Click();
  });
}

// The About and System pages as the dialog shows them, each filling its sheet.
TEST_F(AboutInTheDialog, PagesFitTheirSheets) {
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  WhileOpen([&](TUniversalDialog* d) {
    Application->ProcessMessages();
    d->Widget()->grab().save(QString::fromStdString(BuildDir() + "/screenshots/dialog_about.png"));
    d->PageControl->SetActivePage(d->tbSystemInfo);
    d->PageControlChange(d->PageControl);
    Application->ProcessMessages();
    auto* system = dynamic_cast<TUD_SystemInfo*>(d->CurrentPage);
    EXPECT_NE(system, nullptr);
    EXPECT_EQ(d->Caption(), "System information");
    if (system) {
      EXPECT_TRUE(system->EnvVars->Visible());
      // Every control lies inside the sheet.
      for (int i = 0; i < system->ControlCount(); ++i) {
        TControl* c = system->Controls(i);
        if (!c->Visible() || c->Height() == 0) continue;
        EXPECT_LE(c->Left() + c->Width(), d->tbSystemInfo->ClientWidth()) << c->Name();
        EXPECT_LE(c->Top() + c->Height(), d->tbSystemInfo->ClientHeight()) << c->Name();
      }
    }
    d->Widget()->grab().save(QString::fromStdString(BuildDir() + "/screenshots/dialog_system.png"));
    d->btCancel->Click();
  });
}

}  // namespace
