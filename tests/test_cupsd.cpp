// Printers on a real spooler: a private cupsd run by this test with two file
// printers, never the machine's. Printing to a chosen printer switches the
// default and puts it back after the timeout; pausing, resuming and purging
// reach the spooler (lpstat agrees); a launch button on a printer shows its
// state. Skipped, with the reason, where cupsd cannot run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShellContextMenus.h"
#include "SysUtils.h"
#include "ShellItems.h"
#include "TestSupport.h"
#include "UniversalTimer.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string Which(const std::string& Name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    std::string p = std::string(dir) + "/" + Name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// cupsd as a process of this test, with a configuration of its own: file
// printers allowed, its root, spool, cache and logs in a temporary folder,
// listening only on a socket in the sandbox.
class PrivateCups {
public:
  bool Start(std::string& Why) {
    Cupsd = Which("cupsd");
    Lpadmin = Which("lpadmin");
    if (Cupsd.empty() || Lpadmin.empty() || Which("lpstat").empty() || Which("lp").empty()) {
      Why = "cupsd or its clients are not installed (cups-daemon, cups-client)";
      return false;
    }
    // The filter runs as the spooler's user when cupsd runs as root: the
    // folder must be open to it, so it lies beside the sandbox, not inside.
    char templ[] = "/tmp/lumorra-cups-XXXXXX";
    if (!mkdtemp(templ)) {
      Why = "no temporary folder";
      return false;
    }
    Dir = templ;
    chmod(Dir.c_str(), 0755);
    for (const char* sub : {"root", "spool", "spool/tmp", "cache", "state", "logs", "out", "bin"})
      fs::create_directories(Dir + "/" + sub);
    chmod((Dir + "/out").c_str(), 0777);
    Socket = SandboxDir() + "/cups.sock";
    WriteFile(Dir + "/root/cups-files.conf",
              "FileDevice Yes\nServerRoot " + Dir + "/root\nRequestRoot " + Dir + "/spool\nCacheDir " + Dir +
                  "/cache\nStateDir " + Dir + "/state\nTempDir " + Dir + "/spool/tmp\nErrorLog " + Dir +
                  "/logs/error_log\nAccessLog " + Dir + "/logs/access_log\nPageLog " + Dir + "/logs/page_log\n");
    WriteFile(Dir + "/root/cupsd.conf",
              "Listen " + Socket +
                  "\nLogLevel info\nWebInterface No\nBrowsing Off\n<Policy default>\n  <Limit All>\n"
                  "    Order deny,allow\n  </Limit>\n</Policy>\n");
    // A filter that hands the job on as it is; the file device writes it out.
    WriteFile(Dir + "/bin/copy", "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat -- \"$6\"; else exec cat; fi\n");
    chmod((Dir + "/bin/copy").c_str(), 0755);
    WriteFile(Dir + "/file.ppd",
              "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
              "*LanguageEncoding: ISOLatin1\n*PCFileName: \"LUMFILE.PPD\"\n*Manufacturer: \"Test\"\n"
              "*Product: \"(File)\"\n*ModelName: \"File Printer\"\n*ShortNickName: \"File Printer\"\n"
              "*NickName: \"File Printer\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
              "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
              "*cupsFilter: \"text/plain 0 " + Dir + "/bin/copy\"\n"
              "*cupsFilter: \"application/octet-stream 0 " + Dir + "/bin/copy\"\n"
              "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n");
    Pid = fork();
    if (Pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      int log = open((Dir + "/logs/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      execl(Cupsd.c_str(), Cupsd.c_str(), "-f", "-c", (Dir + "/root/cupsd.conf").c_str(), "-s",
            (Dir + "/root/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Pid = -1;
        Why = "cupsd did not start: " + ReadFile(Dir + "/logs/stdout") + ReadFile(Dir + "/logs/error_log");
        return false;
      }
      struct stat st;
      if (stat(Socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && Run({Which("lpstat"), "-r"}).ExitCode == 0)
        return AddPrinters(Why);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Why = "cupsd did not answer on its socket";
    return false;
  }
  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && waitpid(Pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (waitpid(Pid, &status, WNOHANG) == 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &status, 0);
      }
      Pid = -1;
    }
    if (!Dir.empty() && !std::getenv("LUMORRA_KEEP_SANDBOX")) fs::remove_all(Dir);
  }
  ProcessResult Run(const std::vector<std::string>& Argv) { return RunProcess(Argv, {}, 20000); }
  std::string Output(const std::string& Printer) { return ReadFile(Dir + "/out/" + Printer + ".prn"); }

  std::string Dir, Socket, Cupsd, Lpadmin;
  pid_t Pid = -1;

private:
  bool AddPrinters(std::string& Why) {
    for (const char* p : {"First", "Second"}) {
      ProcessResult r = Run({Lpadmin, "-p", p, "-E", "-v", "file://" + Dir + "/out/" + p + ".prn", "-P",
                             Dir + "/file.ppd"});
      if (r.ExitCode != 0) {
        Why = std::string("lpadmin could not add ") + p + ": " + r.Output;
        return false;
      }
    }
    ProcessResult r = Run({Lpadmin, "-d", "First"});
    if (r.ExitCode != 0) {
      Why = "lpadmin could not set the default: " + r.Output;
      return false;
    }
    return true;
  }
};

PrivateCups* gCups = nullptr;
std::string gSkip;

// Before anything of the program asks for printers: the client library reads
// where its server is once.
class CupsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    gCups = new PrivateCups();
    setenv("CUPS_SERVER", (SandboxDir() + "/cups.sock").c_str(), 1);
    if (!gCups->Start(gSkip)) {
      gCups->Stop();
      delete gCups;
      gCups = nullptr;
    }
  }
  void TearDown() override {
    if (gCups) gCups->Stop();
    delete gCups;
    gCups = nullptr;
  }
};
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new CupsEnvironment);

// The main form: it redraws the printer buttons when told that a printer changed.
class NoticeForm : public TForm {
public:
  explicit NoticeForm(TComponent* AOwner) : TForm(AOwner) {}
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_USER + 501) {
      ++Notices;
      RefreshPrinterButtons();
    }
    TForm::Dispatch(Message);
  }
  int Notices = 0;
};

class CupsPrinters : public ::testing::Test {
protected:
  void SetUp() override {
    if (!gCups) GTEST_SKIP() << "no private cupsd: " << gSkip;
    static int argc = 1;
    static char name[] = "test_cupsd";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\CupsTest";
    CreateOptions();
    Options->data.ForcePrintTo = true;
    Options->data.ForcePrintToTimeOut = 20;
    Application->CreateForm(Main);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    // A document type that prints only on the default printer, with the spooler's own lp.
    SetClassesValue(".lpq", "lumorra.cupsdoc");
    SetClassesValue("lumorra.cupsdoc\\shell\\print\\command", "lp \"%1\"");
    Docs = MakeTempDir("docs");
    T0 = EncodeDate(2026, 12, 17) + 0.25;
    SetNowForTest(T0);
    // Each test starts from the spooler's own default, everything resumed and empty.
    fs::remove(std::string(std::getenv("HOME")) + "/.cups/lpoptions");
    for (const char* p : {"First", "Second"}) fs::remove(gCups->Dir + "/out/" + std::string(p) + ".prn");
    for (const char* p : {"First", "Second"}) {
      gCups->Run({Which("cupsenable"), p});
      gCups->Run({Which("cancel"), "-a", p});
    }
  }
  void TearDown() override {
    if (!gCups) return;
    delete PrinterTimer;
    SetNowForTest(0);
    SetMessageBoxResponderForTest(nullptr);
    DoneApplication();
    delete Options;
    Options = nullptr;
    ResetRegistryLocationForTest();
    SubstituteFontForTest("MS Sans Serif", "");
  }
  std::string Lpstat(const std::vector<std::string>& Args) {
    std::vector<std::string> argv = {Which("lpstat")};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return gCups->Run(argv).Output;
  }
  std::string Doc(const std::string& Name, const std::string& Text) {
    WriteFile(Docs + "/" + Name, Text);
    return LinuxToWin(Docs + "/" + Name);
  }
  // The printer's entry in the Printers folder (the caller frees it).
  PItemIDList PrinterList(const std::string& Printer) {
    return testsupport::FindInSpecialFolder(CSIDL_PRINTERS, [&](LPCITEMIDLIST Item) {
      std::string name;
      GetPrinterOfPIDL(Item, name);
      return name == Printer;
    });
  }
  void Seconds(double S) { SetNowForTest(T0 + S / 86400.0); }

  NoticeForm* Main = nullptr;
  std::vector<std::string> Boxes;
  std::string Docs;
  TDateTime T0 = 0;
};

TEST_F(CupsPrinters, PrintOnAChosenPrinterSwitchesTheDefaultAndPutsItBack) {
  EXPECT_NE(Lpstat({"-d"}).find("destination: First"), std::string::npos) << Lpstat({"-d"});
  std::string doc = Doc("letter.lpq", "Dear Second,\n");
  EXPECT_GT(ExecuteFile("PrintTo", doc, "Second"), 32);
  // The document's program knows only the default printer: it is Second now.
  EXPECT_NE(Lpstat({"-d"}).find("destination: Second"), std::string::npos) << Lpstat({"-d"});
  EXPECT_TRUE(WaitFor([&] { return gCups->Output("Second") == "Dear Second,\n"; }, 20000))
      << Lpstat({"-W", "all", "-o"}) << ReadFile(gCups->Dir + "/logs/error_log");
  EXPECT_EQ(gCups->Output("First"), "");
  EXPECT_EQ(PrinterTimerSecondsLeft(), 20);
  Seconds(19.5);
  EXPECT_EQ(PrinterTimerSecondsLeft(), 1);
  Seconds(20);
  UniTimerTickForTest();
  EXPECT_NE(Lpstat({"-d"}).find("destination: First"), std::string::npos) << Lpstat({"-d"});
  EXPECT_EQ(PrinterTimerSecondsLeft(), 0);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(CupsPrinters, PausingResumingAndPurgingReachTheSpooler) {
  TPIDLHolder second(PrinterList("Second"));
  ASSERT_NE(second.PIDL, nullptr);
  EXPECT_TRUE(ControlPrinter("Second", 1));
  EXPECT_NE(Lpstat({"-p", "Second"}).find("disabled"), std::string::npos) << Lpstat({"-p", "Second"});
  // Jobs wait in the paused queue.
  for (const char* name : {"one.txt", "two.txt"})
    ASSERT_EQ(gCups->Run({Which("lp"), "-d", "Second", WinToLinux(Doc(name, name))}).ExitCode, 0);
  bool paused = false;
  int jobs = 0;
  std::string port;
  EXPECT_FALSE(GetPrinterState("Second", paused, jobs, port));
  EXPECT_TRUE(paused);
  EXPECT_EQ(jobs, 2);
  EXPECT_EQ(port, "file://" + gCups->Dir + "/out/Second.prn");

  // The printer's menu offers what its state allows, and its items reach cupsd.
  auto* menu = new TPopupMenu(nullptr);
  ContextMenu->Insert(menu, 0, second.PIDL);
  std::vector<std::string> captions;
  for (int i = 0; i < menu->Items()->Count(); ++i) captions.push_back(menu->Items()->Items(i)->Caption());
  EXPECT_EQ(captions, std::vector<std::string>({"Open", "Resume Printing", "Purge Printing", "Set as Default",
                                                "Properties", "-"}));
  auto click = [&](const std::string& Caption) {
    for (int i = 0; i < menu->Items()->Count(); ++i)
      if (menu->Items()->Items(i)->Caption() == Caption) return menu->Items()->Items(i)->Click();
    ADD_FAILURE() << "no item " << Caption;
  };
  click("Purge Printing");
  EXPECT_EQ(Lpstat({"-o", "Second"}), "");
  click("Resume Printing");
  EXPECT_NE(Lpstat({"-p", "Second"}).find("enabled"), std::string::npos) << Lpstat({"-p", "Second"});
  click("Set as Default");
  EXPECT_NE(Lpstat({"-d"}).find("destination: Second"), std::string::npos);
  ContextMenu->RemoveContextItems(menu);
  delete menu;
  FreePIDL(ContextMenu->IDList);
  FreePIDL(ContextMenu->TargetIDList);
  // Nothing purged was printed.
  EXPECT_EQ(gCups->Output("Second"), "");
  EXPECT_TRUE(Boxes.empty());
}

// A launch button on a printer: its icon marks the default printer and a
// paused one, redrawn when the program changes the printer.
TEST_F(CupsPrinters, ALaunchButtonOnAPrinterShowsItsState) {
  OpenLaunchWindows();
  ASSERT_NE(PrimaryWindow, nullptr);
  TLaunchWindow* w = PrimaryWindow;
  w->SetBounds(0, 0, 200, 80);
  w->Show();
  w->NewButtonPos = Point(4, 4);
  TLaunchButton* b = NewButton(w);
  b->SetIDList(PrinterList("Second"));
  ASSERT_NE(b->IDList, nullptr);
  b->RefreshIcon();
  b->SetVisible(true);
  auto picture = [&](const char* Shot) {
    Application->ProcessMessages();
    QImage all = w->Widget()->grab().toImage();
    std::string dir = BuildDir() + "/screenshots";
    QDir().mkpath(QString::fromStdString(dir));
    all.save(QString::fromStdString(dir + "/" + Shot), "PNG");
    // The button alone: the window's menu bar and caption have their own life.
    TPoint at = b->ClientToScreen(Point(0, 0));
    QPoint origin = w->Widget()->mapToGlobal(QPoint(0, 0));
    QImage button = all.copy(at.x - origin.x(), at.y - origin.y(), b->Width(), b->Height());
    button.save(QString::fromStdString(dir + "/button_" + Shot), "PNG");
    return button;
  };
  auto notices = [&](int N) {
    WaitFor([&] { return Main->Notices >= N; }, 3000);
    return Main->Notices;
  };
  QImage ready = picture("printer_button_ready.png");
  ASSERT_TRUE(MakeDefaultPrinter("Second"));
  EXPECT_EQ(notices(1), 1);
  QImage isDefault = picture("printer_button_default.png");
  EXPECT_NE(isDefault, ready);
  ASSERT_TRUE(ControlPrinter("Second", 1));
  EXPECT_EQ(notices(2), 2);
  QImage paused = picture("printer_button_paused.png");
  EXPECT_NE(paused, isDefault);
  ASSERT_TRUE(ControlPrinter("Second", 2));
  EXPECT_EQ(notices(3), 3);
  EXPECT_EQ(picture("printer_button_resumed.png"), isDefault);
  delete LaunchWindows;
  LaunchWindows = nullptr;
}

}  // namespace
