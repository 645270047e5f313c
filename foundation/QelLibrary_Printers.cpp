// Printers: the default printer, its state and control, the printer timer that
// puts the default back after a print on a chosen printer, and the choice of
// how to print there.
#include <cmath>
#include <vector>

#include "File_Menu.h"
#include "Forms.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "WinSpool.h"
#include "WinUser.h"

TPrinterTimer* PrinterTimer = nullptr;

namespace {

// A countdown of a day at most; Interval 0 would never fire.
constexpr int MaxPrinterSeconds = 24 * 60 * 60;

struct PrinterHandle {
  HANDLE H = 0;
  explicit PrinterHandle(const std::string& Name) {
    if (!OpenPrinter(Name.c_str(), &H, nullptr)) H = 0;
  }
  ~PrinterHandle() {
    if (H) ClosePrinter(H);
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
};

// The record of a level, size asked first; empty when it cannot be read.
std::vector<BYTE> ReadPrinter(HANDLE H, DWORD Level) {
  DWORD needed = 0;
  GetPrinter(H, Level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinter(H, Level, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// The shut-down carries out a pending restore without telling windows that go.
bool MakeDefault(const std::string& PrinterName, bool Tell) {
  PrinterHandle printer(PrinterName);
  if (!printer.H) return false;
  std::vector<BYTE> buffer = ReadPrinter(printer.H, 5);
  if (buffer.empty()) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_5*>(buffer.data());
  // The printer's other attributes stay as they are.
  info->Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
  if (!SetPrinter(printer.H, 5, buffer.data(), 0)) {
    if (Tell) ShowError("Printer : " + PrinterName + "\rUnable to set as default.");
    return false;
  }
  if (Tell) {
    if (FolderMonitor) {
      PItemIDList printers = nullptr;
      if (GetSpecialFolderIDList(printers, CSIDL_PRINTERS)) {
        TPIDLHolder hold(printers);
        FolderMonitor->RefreshFolder("", printers);
      }
    }
    NotifyPrinterChange();
  }
  return true;
}

}  // namespace

TPrinterTimer::TPrinterTimer() : TUniTimer(Application) {
  SetEnabled(false);
  OnTimer = [this](TObject* Sender) { TimerFired(Sender); };
}

TPrinterTimer::~TPrinterTimer() {
  if (Enabled()) {
    SetEnabled(false);
    MakeDefault(PrinterName, false);
  }
  if (PrinterTimer == this) PrinterTimer = nullptr;
}

void TPrinterTimer::TimerFired(TObject*) {
  // A print still being handed to the spooler is not moved to another printer.
  if (ModalBusy) return;
  SetEnabled(false);
  MakeDefaultPrinter(PrinterName);
}

void StartPrinterTimer(const std::string& Name, int Seconds) {
  if (!PrinterTimer) PrinterTimer = new TPrinterTimer();
  if (!PrinterTimer->Enabled()) PrinterTimer->PrinterName = Name;
  // No countdown: the restore follows the print call, or, should a box be
  // open then, the first firing a second later.
  PrinterTimer->AtOnce = Seconds <= 0;
  Seconds = Limit(Seconds, 1, MaxPrinterSeconds);
  PrinterTimer->SetInterval(static_cast<std::uint32_t>(Seconds) * 1000u);
  PrinterTimer->SetEnabled(false);
}

void RestartPrinterTimer() {
  if (!PrinterTimer) return;
  PrinterTimer->SetEnabled(true);
  std::uint32_t interval = PrinterTimer->Interval();
  PrinterTimer->SetInterval(0);
  PrinterTimer->SetInterval(interval);
  PrinterTimer->StartTime = Now();
  if (PrinterTimer->AtOnce) {
    PrinterTimer->AtOnce = false;
    PrinterTimer->TimerFired(PrinterTimer);
  }
}

int PrinterTimerSecondsLeft() {
  if (!PrinterTimer || !PrinterTimer->Enabled()) return 0;
  double left = (PrinterTimer->StartTime - Now()) * 86400.0 + PrinterTimer->Interval() / 1000.0;
  // Whole seconds begun; an overdue restore still waits, so Print stays
  // refused on the switched printer.
  return Max(static_cast<int>(std::ceil(left - 1e-6)), 1);
}

void NotifyPrinterChange() {
  if (HWND main = GetMainFormHandle()) PostMessage(main, WM_USER + 501, 0, 0);
}

bool MakeDefaultPrinter(const std::string& PrinterName) { return MakeDefault(PrinterName, true); }

bool GetPrinterState(const std::string& PrinterName, bool& Paused, int& Jobs, std::string& Port) {
  Paused = false;
  Jobs = 0;
  if (PrinterName.empty()) return false;
  PrinterHandle printer(PrinterName);
  if (!printer.H) return false;
  std::vector<BYTE> buffer = ReadPrinter(printer.H, 2);
  // Unknown is not the default: printing with "Print" would go elsewhere.
  if (buffer.empty()) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
  Paused = info->Status == PRINTER_STATUS_PAUSED;
  Jobs = static_cast<int>(info->cJobs);
  Port = info->pPortName ? info->pPortName : "";
  return (info->Attributes & PRINTER_ATTRIBUTE_DEFAULT) != 0;
}

void FindDefaultPrinter(std::string& Name) {
  Name.clear();
  DWORD needed = 0, count = 0;
  EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  if (needed == 0) return;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &count)) return;
  auto* list = reinterpret_cast<PRINTER_INFO_5*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if ((list[i].Attributes & PRINTER_ATTRIBUTE_DEFAULT) && list[i].pPrinterName) {
      Name = list[i].pPrinterName;
      return;
    }
}

bool ControlPrinter(const std::string& PrinterName, int Command) {
  if (Command < 1 || Command > 3) return false;
  PrinterHandle printer(PrinterName);
  if (!printer.H) return false;
  if (!SetPrinter(printer.H, 0, nullptr, static_cast<DWORD>(Command))) return false;
  // Buttons on the printer show whether it is paused.
  NotifyPrinterChange();
  return true;
}

bool PreparePrintTo(const std::string& FileName, const std::string& PrinterName, bool& Switched, bool& UsePrint) {
  std::string file = FileName;
  if (IsLinkFile(FileName)) GetLinkTarget(FileName, file);
  std::string ext = ExtractFileExt(file);
  Switched = false;
  UsePrint = false;
  // The name as the parameter's reader takes it: one quoted word, escapes and all.
  std::string printer;
  const std::vector<std::string> words = SplitCommandLine(PrinterName);
  if (words.size() == 1)
    printer = words[0];
  else
    UnquoteStr(PrinterName, printer);
  bool paused = false;
  int jobs = 0;
  std::string port;
  bool isDefault = GetPrinterState(printer, paused, jobs, port);
  std::string notice;
  if (paused) notice = "The printer " + printer + " is paused.\r";
  if (jobs > 0) notice += "There are " + IntToStr(jobs) + " jobs in the print queue.";
  if (!notice.empty()) ShowInformation(notice);

  std::string typeDefault;
  GetFileVerbs(ext, nullptr, typeDefault);
  auto hasVerb = [&](const char* Verb) {
    if (!typeDefault.empty()) return HasVerb(ext, Verb);
    // A type the registry does not hold has the verbs of its MIME type.
    for (const TDesktopVerb& v : DesktopFileVerbs(file))
      if (SameText(v.Verb, Verb)) return true;
    return false;
  };
  if (!printer.empty() && hasVerb("PrintTo")) return true;
  if (printer.empty() || isDefault) {
    UsePrint = true;
    return hasVerb("Print");
  }
  if (!Options || !Options->data.ForcePrintTo) return false;
  if (SameText(port, "FAX:") && !VerbUsesDDE(ext, "Print")) {
    if (!AskYesNo("The default printer must be changed to safely send this fax. \r\rDo you wish to continue ?"))
      return false;
    if (!MakeDefaultPrinter(printer)) return false;
    UsePrint = true;
    return true;
  }
  std::string old;
  FindDefaultPrinter(old);
  bool result = MakeDefaultPrinter(printer);
  UsePrint = true;
  if (result && !old.empty()) {
    StartPrinterTimer(old, Options->data.ForcePrintToTimeOut);
    Switched = true;
  }
  return result;
}
