// The system's properties window of the stand-in.
#include "private/SystemProperties.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ShellAPI.h"
#include "WinBase.h"
#include "WinUser.h"
#include "private/WinQt.h"

namespace sysprops {

namespace {

const char* const Title = "System Properties";

// Divides by 1024 * 1024 and keeps one decimal, so 1572864 bytes read "1.5 MB". Even the largest
// 64-bit count needs under 32 characters.
std::string Megabytes(unsigned long long Bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(Bytes) / (1024.0 * 1024.0));
  return buf;
}

// Takes the value after the colon of the first matching line that has one: "model name : X" gives
// "X". A file that cannot be opened ends the loop at once, and the empty result becomes "Unknown
// processor" in SystemFacts.
std::string Processor() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line)) {
    // rfind with position 0 matches only at the start of the line. The test minds case, so a plain
    // "model" line with a number is passed over.
    if (line.rfind("model name", 0) != 0 && line.rfind("Model", 0) != 0) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string v = line.substr(colon + 1);
    size_t b = v.find_first_not_of(" \t");
    if (b != std::string::npos) return v.substr(b);
  }
  return "";
}

// The one open dialog, or null. It is not an owner: the dialog deletes itself, and its destroyed
// signal clears this pointer.
QDialog* gOpen = nullptr;

}  // namespace

// Facts of one page must stay next to each other, because ShowSystemProperties starts a new tab
// whenever the page changes. An empty caption makes a row that continues the one above.
std::vector<Fact> SystemFacts() {
  std::vector<Fact> facts;
  OSVERSIONINFO v;
  v.dwOSVersionInfoSize = sizeof v;
  if (GetVersionEx(&v)) {
    char version[48];
    // Only the low word of the build number is shown: version 4.0 with 612 there prints
    // "4.00.612".
    std::snprintf(version, sizeof version, "%u.%02u.%u", static_cast<unsigned>(v.dwMajorVersion),
                  static_cast<unsigned>(v.dwMinorVersion), static_cast<unsigned>(v.dwBuildNumber & 0xFFFF));
    facts.push_back({"General", "System:",
                     std::string(v.dwPlatformId == VER_PLATFORM_WIN32_NT ? "Windows NT" : "Windows 95") + " " +
                         version});
    facts.push_back({"General", "", std::string("on Linux ") + v.szCSDVersion});
  }
  char user[256] = {};
  DWORD size = sizeof user;
  char host[256] = {};
  // The last byte is kept out of reach and stays zero, so a name cut short is still terminated.
  gethostname(host, sizeof host - 1);
  facts.push_back({"General", "Registered to:", GetUserName(user, &size) ? user : ""});
  facts.push_back({"General", "", host});
  std::string cpu = Processor();
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  facts.push_back({"General", "Computer:", cpu.empty() ? std::string("Unknown processor") : cpu});
  // sysconf answers -1 when it cannot tell, and the row is then left out.
  if (cpus > 0) facts.push_back({"General", "", std::to_string(cpus) + (cpus == 1 ? " processor" : " processors")});
  MEMORYSTATUS m;
  GlobalMemoryStatus(&m);
  facts.push_back({"General", "", Megabytes(m.dwTotalPhys) + " RAM"});
  facts.push_back({"Performance", "Memory:", Megabytes(m.dwTotalPhys) + " of RAM, " +
                                                 std::to_string(m.dwMemoryLoad) + "% in use"});
  facts.push_back({"Performance", "Page file:",
                   Megabytes(m.dwTotalPageFile - m.dwAvailPageFile) + " used out of " + Megabytes(m.dwTotalPageFile)});
  facts.push_back({"Performance", "File system:", "32-bit"});
  facts.push_back({"Performance", "Small icons:", std::to_string(GetSystemMetrics(SM_CXSMICON)) + " pixels"});
  return facts;
}

// Shows the dialog without waiting for it: 0 means it is on screen, not that the user has
// finished. Widgets need a QApplication, so without one the call gives an error code.
int ShowSystemProperties(HWND) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return SE_ERR_NOASSOC;
  if (gOpen) {
    gOpen->raise();
    gOpen->activateWindow();
    return 0;
  }
  auto* box = new QDialog;
  gOpen = box;
  box->setObjectName("SystemProperties");
  box->setWindowTitle(Title);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Closing deletes the dialog, by either button or the window frame. Without this reset the next
  // call would raise a dialog that no longer exists.
  QObject::connect(box, &QObject::destroyed, [] { gOpen = nullptr; });
  auto* column = new QVBoxLayout(box);
  auto* tabs = new QTabWidget;
  column->addWidget(tabs);
  QFormLayout* form = nullptr;
  std::string page;
  for (const Fact& f : SystemFacts()) {
    // Compares with the previous fact only; the null form makes the first fact open the first tab.
    if (!form || f.Page != page) {
      auto* sheet = new QWidget;
      form = new QFormLayout(sheet);
      form->setLabelAlignment(Qt::AlignLeft);
      tabs->addTab(sheet, QString::fromStdString(f.Page));
      page = f.Page;
    }
    auto* text = new QLabel(QString::fromStdString(f.Text));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString::fromStdString(f.Caption), text);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  column->addWidget(buttons);
  // Nothing here can be edited, so both buttons merely close the dialog.
  QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
  box->resize(420, 300);
  box->show();
  box->raise();
  box->activateWindow();
  return 0;
}

}  // namespace sysprops
