// The print spooler of the stand-in: the CUPS destinations as the platform's
// printers. A printer's port is its device URI ("FAX:" for a fax queue); its
// default mark is the user's default destination (lpoptions), which is the
// only thing a change of level 5 attributes changes.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;

constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;

constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001;
constexpr DWORD PRINTER_STATUS_ERROR = 0x00000002;

constexpr DWORD PRINTER_CONTROL_PAUSE = 1;
constexpr DWORD PRINTER_CONTROL_RESUME = 2;
constexpr DWORD PRINTER_CONTROL_PURGE = 3;

constexpr LONG ERROR_INVALID_PRINTER_NAME = 1801;
constexpr LONG ERROR_INVALID_LEVEL = 124;

struct PRINTER_INFO_2 {
  char* pServerName;
  char* pPrinterName;
  char* pShareName;
  char* pPortName;
  char* pDriverName;
  char* pComment;
  char* pLocation;
  void* pDevMode;
  char* pSepFile;
  char* pPrintProcessor;
  char* pDatatype;
  char* pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct PRINTER_INFO_5 {
  char* pPrinterName;
  char* pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

// Levels 2 and 5. The texts lie in the caller's buffer after the records;
// too small a buffer fails with ERROR_INSUFFICIENT_BUFFER and the size in Needed.
BOOL OpenPrinter(const char* PrinterName, HANDLE* Printer, void* Defaults);
BOOL ClosePrinter(HANDLE Printer);
BOOL GetPrinter(HANDLE Printer, DWORD Level, BYTE* Buffer, DWORD BufferSize, DWORD* Needed);
// Level 0 with a PRINTER_CONTROL_ command; level 5 with a record whose
// PRINTER_ATTRIBUTE_DEFAULT is set makes the printer the user's default (the
// other attributes are the spooler's and stay as they are).
BOOL SetPrinter(HANDLE Printer, DWORD Level, BYTE* Buffer, DWORD Command);
BOOL EnumPrinters(DWORD Flags, const char* Name, DWORD Level, BYTE* Buffer, DWORD BufferSize, DWORD* Needed,
                  DWORD* Returned);

// ---- Additions of the stand-in.

// Tests: a spooler of printers held by the test instead of CUPS, while set
// (nullptr: CUPS again). Unreadable printers open but cannot be read;
// RefuseDefault ones cannot become the default. Every change is logged.
struct TFakePrinter {
  std::string Name;
  std::string Port = "file:/dev/null";
  bool Default = false;
  bool Paused = false;
  int Jobs = 0;
  bool Unreadable = false;
  bool RefuseDefault = false;
};
void SetFakeSpoolerForTest(std::vector<TFakePrinter>* Printers);
// "default NAME", "pause NAME", "resume NAME", "purge NAME", in order.
std::vector<std::string>& FakeSpoolerLogForTest();
