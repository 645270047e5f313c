// The printers: CUPS destinations, or a test's fake spooler. libcups is opened
// only when a printer is first asked for, so a program that never looks at
// printers never talks to a spooler.
#include <cups/cups.h>
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>

#include "WinBase.h"
#include "WinSpool.h"
#include "private/ShellPrinters.h"

namespace {

// Entry points of libcups, looked up at run time so that the program starts without the library.
// Each pointer stays null when the library or that symbol is absent, so a caller must test the
// ones it uses.
struct Cups {
  decltype(&cupsGetDests) GetDests = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  decltype(&cupsGetOption) GetOption = nullptr;
  decltype(&cupsSetDests) SetDests = nullptr;
  decltype(&cupsGetJobs) GetJobs = nullptr;
  decltype(&cupsFreeJobs) FreeJobs = nullptr;
  decltype(&ippNewRequest) NewRequest = nullptr;
  decltype(&ippAddString) AddString = nullptr;
  decltype(&cupsDoRequest) DoRequest = nullptr;
  decltype(&ippDelete) Delete = nullptr;
  decltype(&cupsLastError) LastError = nullptr;
  decltype(&cupsUser) User = nullptr;
  bool Loaded = false;
  // Covers just what List needs. Setting the default, counting jobs and sending commands test
  // their further functions themselves.
  bool Usable() const { return GetDests && FreeDests && GetOption; }
};

// dlsym gives null for an unknown name, so Out then ends up null and the caller's test catches it.
template <typename F>
void Sym(void* H, const char* Name, F& Out) {
  Out = reinterpret_cast<F>(dlsym(H, Name));
}

// Loads on the first call, once even when several threads arrive together. A failed load is not
// tried again: the pointers stay null for the rest of the run. The library handle is not closed,
// which keeps the pointers valid.
Cups& Library() {
  static Cups c;
  static std::once_flag once;
  std::call_once(once, [] {
    c.Loaded = true;
    void* h = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!h) return;
    Sym(h, "cupsGetDests", c.GetDests);
    Sym(h, "cupsFreeDests", c.FreeDests);
    Sym(h, "cupsGetOption", c.GetOption);
    Sym(h, "cupsSetDests", c.SetDests);
    Sym(h, "cupsGetJobs", c.GetJobs);
    Sym(h, "cupsFreeJobs", c.FreeJobs);
    Sym(h, "ippNewRequest", c.NewRequest);
    Sym(h, "ippAddString", c.AddString);
    Sym(h, "cupsDoRequest", c.DoRequest);
    Sym(h, "ippDelete", c.Delete);
    Sym(h, "cupsLastError", c.LastError);
    Sym(h, "cupsUser", c.User);
  });
  return c;
}

// Borrowed from the test. Non-null replaces CUPS altogether, so an empty vector means a spooler
// without printers, not a return to the real one.
std::vector<TFakePrinter>* gFake = nullptr;

// One printer as the spooler tells it.
struct Printer {
  std::string Name, Port;
  bool Default = false, Paused = false, Readable = true;
  // List leaves this 0 for a CUPS printer and Find fills it in, because counting takes a separate
  // request for each queue.
  int Jobs = 0;
};

// An instance is a named set of options on a queue and is written after a slash: queue "laser"
// with instance "draft" becomes "laser/draft".
std::string DestName(const cups_dest_t& D) {
  std::string n = D.name ? D.name : "";
  if (D.instance) n += "/" + std::string(D.instance);
  return n;
}

// Either sign is enough: the fax bit in the printer-type number, or a device URI that begins with
// "fax" in any case. Options that are absent come back null and count as no.
bool CupsFax(Cups& C, const cups_dest_t& D) {
  const char* type = C.GetOption("printer-type", D.num_options, D.options);
  const char* uri = C.GetOption("device-uri", D.num_options, D.options);
  return (type && (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_FAX)) || (uri && strncasecmp(uri, "fax", 3) == 0);
}

// Takes a fresh snapshot at each call, from the fake spooler if one is set. Without a usable
// libcups the result is empty, which callers cannot tell from a system without printers.
std::vector<Printer> List() {
  std::vector<Printer> r;
  if (gFake) {
    for (const TFakePrinter& f : *gFake) r.push_back({f.Name, f.Port, f.Default, f.Paused, !f.Unreadable, f.Jobs});
    return r;
  }
  Cups& c = Library();
  if (!c.Usable()) return r;
  cups_dest_t* dests = nullptr;
  // The library allocates the array, and FreeDests must get the same count back. The names and
  // options point into it, so they are copied into Printer first.
  int n = c.GetDests(&dests);
  for (int i = 0; i < n; ++i) {
    if (!dests[i].name) continue;
    Printer p;
    p.Name = DestName(dests[i]);
    p.Default = dests[i].is_default != 0;
    const char* state = c.GetOption("printer-state", dests[i].num_options, dests[i].options);
    // The option arrives as text; 5 is the IPP state "stopped".
    p.Paused = state && std::strcmp(state, "5") == 0;
    const char* uri = c.GetOption("device-uri", dests[i].num_options, dests[i].options);
    // A fax queue gets this fixed port name in place of its URI; a destination without a URI gets
    // an empty port.
    p.Port = CupsFax(c, dests[i]) ? "FAX:" : (uri ? uri : "");
    r.push_back(p);
  }
  if (dests) c.FreeDests(n, dests);
  return r;
}

// Counts the active jobs of all users, which is what the 0 asks for. The library reports failure
// as a negative count, and that becomes 0 here.
int CupsJobs(const std::string& Name) {
  Cups& c = Library();
  if (!c.GetJobs || !c.FreeJobs) return 0;
  cups_job_t* jobs = nullptr;
  int n = c.GetJobs(&jobs, Name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  if (jobs) c.FreeJobs(n, jobs);
  return n < 0 ? 0 : n;
}

// Matches without regard to case and copies the first hit, so P.Name has the spooler's own
// spelling. When nothing matches, P is untouched. Jobs are counted for the found printer only, and
// not for a fake one, whose count is already set.
bool Find(const std::string& Name, Printer& P) {
  for (const Printer& p : List())
    if (strcasecmp(p.Name.c_str(), Name.c_str()) == 0) {
      P = p;
      if (!gFake && P.Readable) P.Jobs = CupsJobs(P.Name);
      return true;
    }
  return false;
}

// Moves the default mark to the named printer and returns false when there is no such printer or
// the fake one refuses.
bool MakeDefault(const std::string& Name) {
  if (gFake) {
    TFakePrinter* chosen = nullptr;
    for (TFakePrinter& f : *gFake)
      if (strcasecmp(f.Name.c_str(), Name.c_str()) == 0) chosen = &f;
    if (!chosen || chosen->RefuseDefault) return false;
    // Comparing addresses marks exactly one printer, even if two names differ only in case.
    for (TFakePrinter& f : *gFake) f.Default = &f == chosen;
    FakeSpoolerLogForTest().push_back("default " + chosen->Name);
    return true;
  }
  Cups& c = Library();
  if (!c.Usable() || !c.SetDests) return false;
  cups_dest_t* dests = nullptr;
  int n = c.GetDests(&dests);
  bool found = false;
  for (int i = 0; i < n; ++i) {
    bool is = dests[i].name && strcasecmp(DestName(dests[i]).c_str(), Name.c_str()) == 0;
    // Every other destination loses the mark in the same pass, so one default is left. This
    // changes only the array in memory; it is saved below only if the name was found, so an
    // unknown name leaves the stored default as it was.
    dests[i].is_default = is ? 1 : 0;
    found = found || is;
  }
  if (found) c.SetDests(n, dests);
  if (dests) c.FreeDests(n, dests);
  return found;
}

// Carries out pause, resume or purge. Command is also the index into kLog, so it must already be
// in range; SetPrinter checks that before it calls.
bool Control(const std::string& Name, DWORD Command) {
  static const char* const kLog[] = {"", "pause ", "resume ", "purge "};
  if (gFake) {
    for (TFakePrinter& f : *gFake)
      if (strcasecmp(f.Name.c_str(), Name.c_str()) == 0) {
        if (Command == PRINTER_CONTROL_PAUSE) f.Paused = true;
        if (Command == PRINTER_CONTROL_RESUME) f.Paused = false;
        if (Command == PRINTER_CONTROL_PURGE) f.Jobs = 0;
        FakeSpoolerLogForTest().push_back(kLog[Command] + f.Name);
        return true;
      }
    return false;
  }
  Cups& c = Library();
  if (!c.NewRequest || !c.AddString || !c.DoRequest || !c.Delete || !c.LastError) return false;
  ipp_op_t op = Command == PRINTER_CONTROL_PAUSE    ? IPP_OP_PAUSE_PRINTER
                : Command == PRINTER_CONTROL_RESUME ? IPP_OP_RESUME_PRINTER
                                                    : IPP_OP_PURGE_JOBS;
  // The request names a queue, so an instance is cut off: "laser/draft" gives "laser". Without a
  // slash find returns npos and the whole name is kept.
  std::string queue = Name.substr(0, Name.find('/'));
  ipp_t* request = c.NewRequest(op);
  if (!request) return false;
  std::string uri = "ipp://localhost/printers/" + queue;
  c.AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  if (c.User) c.AddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.User());
  // cupsDoRequest frees the request itself, whatever the outcome; only the response is left to
  // delete.
  ipp_t* response = c.DoRequest(CUPS_HTTP_DEFAULT, request, "/admin/");
  if (response) c.Delete(response);
  // The successful IPP codes are the lowest ones and end with this constant, so a success that
  // carries a notice, such as ignored attributes, still counts.
  return c.LastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// An open printer: its name as the spooler spells it.
std::map<HANDLE, std::string>& Handles() {
  static std::map<HANDLE, std::string> h;
  return h;
}
// Raised before use, so the first handle is 0x5001. Numbers only go up, so a closed handle does
// not come to mean a printer opened later.
HANDLE gNextHandle = 0x5000;

// Packs texts after a record of RecordSize bytes; false when Size is too small.
class Packer {
public:
  // Start is the size of the fixed records at the head of the buffer; the texts go behind them.
  // With a null Buffer the object only measures.
  Packer(BYTE* Buffer, DWORD Size, DWORD Start) : FBuffer(Buffer), FSize(Size), FAt(Start) {}
  // Copies the text with its closing zero and returns where it lies, or null when it does not fit
  // or there is no buffer. The position moves on in either case, so Used gives the full size
  // needed: "PDF" adds 4.
  char* Put(const std::string& S) {
    DWORD need = static_cast<DWORD>(S.size() + 1);
    char* p = nullptr;
    if (FBuffer && FAt + need <= FSize) {
      p = reinterpret_cast<char*>(FBuffer + FAt);
      std::memcpy(p, S.c_str(), need);
    }
    FAt += need;
    return p;
  }
  DWORD Used() const { return FAt; }

private:
  BYTE* FBuffer;
  DWORD FSize;
  DWORD FAt;
};

DWORD Attributes(const Printer& P) {
  return PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL | (P.Default ? PRINTER_ATTRIBUTE_DEFAULT : 0);
}

}  // namespace

namespace shellprinters {

std::vector<std::string> Destinations() {
  std::vector<std::string> r;
  for (const Printer& p : List()) r.push_back(p.Name);
  return r;
}

// Both flags are cleared first, so they are false whenever the result is false, for an unknown
// printer as for an unreadable one.
bool StateOf(const std::string& Name, bool& Default, bool& Paused) {
  Default = Paused = false;
  Printer p;
  if (!Find(Name, p) || !p.Readable) return false;
  Default = p.Default;
  Paused = p.Paused;
  return true;
}

}  // namespace shellprinters

// Checks that the printer exists and hands out a new handle for it. The handle stands for a name,
// not for a snapshot: GetPrinter and SetPrinter ask the spooler again each time.
BOOL OpenPrinter(const char* PrinterName, HANDLE* Handle, void*) {
  if (!Handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *Handle = 0;
  Printer p;
  if (!PrinterName || !*PrinterName || !Find(PrinterName, p)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  *Handle = ++gNextHandle;
  // Keeps the spooler's spelling rather than the caller's, which may differ in case.
  Handles()[*Handle] = p.Name;
  return TRUE;
}

BOOL ClosePrinter(HANDLE Handle) {
  if (Handles().erase(Handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Follows the usual two-step protocol: a call with no buffer or a small one fails with
// ERROR_INSUFFICIENT_BUFFER but sets Needed, and a second call with that many bytes succeeds. The
// record comes first and its texts behind it, so its pointers are good only as long as the
// caller's buffer.
BOOL GetPrinter(HANDLE Handle, DWORD Level, BYTE* Buffer, DWORD BufferSize, DWORD* Needed) {
  auto it = Handles().find(Handle);
  if (it == Handles().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Level != 2 && Level != 5) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  Printer p;
  // A printer that has disappeared since it was opened is reported in the same way as one that may
  // not be read.
  if (!Find(it->second, p) || !p.Readable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD record = Level == 2 ? sizeof(PRINTER_INFO_2) : sizeof(PRINTER_INFO_5);
  // The measuring pass must put the same texts as the writing pass below. If a text is added to
  // only one of them, Needed no longer matches what is written.
  Packer sizing(nullptr, 0, record);
  sizing.Put(p.Name);
  sizing.Put(p.Port);
  if (Needed) *Needed = sizing.Used();
  if (!Buffer || BufferSize < sizing.Used()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Fields that are not set below then read as zero or null.
  std::memset(Buffer, 0, record);
  Packer pack(Buffer, BufferSize, record);
  if (Level == 2) {
    auto* info = reinterpret_cast<PRINTER_INFO_2*>(Buffer);
    info->pPrinterName = pack.Put(p.Name);
    info->pPortName = pack.Put(p.Port);
    info->Attributes = Attributes(p);
    info->Status = p.Paused ? PRINTER_STATUS_PAUSED : 0;
    info->cJobs = static_cast<DWORD>(p.Jobs);
  } else {
    auto* info = reinterpret_cast<PRINTER_INFO_5*>(Buffer);
    info->pPrinterName = pack.Put(p.Name);
    info->pPortName = pack.Put(p.Port);
    info->Attributes = Attributes(p);
  }
  return TRUE;
}

// Level 0 sends the command to the queue and ignores Buffer; level 5 reads the attributes from
// Buffer and ignores Command. Other levels, and level 5 without a buffer, are refused as invalid.
BOOL SetPrinter(HANDLE Handle, DWORD Level, BYTE* Buffer, DWORD Command) {
  auto it = Handles().find(Handle);
  if (it == Handles().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool ok = false;
  if (Level == 0) {
    // The range is tested first because Control uses the command as an array index.
    ok = Command >= PRINTER_CONTROL_PAUSE && Command <= PRINTER_CONTROL_PURGE && Control(it->second, Command);
  } else if (Level == 5 && Buffer) {
    // Only the default mark is the user's to change.
    auto* info = reinterpret_cast<PRINTER_INFO_5*>(Buffer);
    // Without the default bit nothing is changed and the call succeeds; a printer loses the mark
    // only when another one gets it.
    ok = (info->Attributes & PRINTER_ATTRIBUTE_DEFAULT) ? MakeDefault(it->second) : true;
  } else {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!ok) SetLastError(ERROR_ACCESS_DENIED);
  return ok ? TRUE : FALSE;
}

// Lays out all records as one array at the start of the buffer and all texts after it, with the
// same two-step sizing as GetPrinter. Unreadable printers are listed too; only GetPrinter refuses
// them.
BOOL EnumPrinters(DWORD Flags, const char*, DWORD Level, BYTE* Buffer, DWORD BufferSize, DWORD* Needed,
                  DWORD* Returned) {
  if (Returned) *Returned = 0;
  if (Level != 5 && Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<Printer> list = List();
  if (Flags & PRINTER_ENUM_DEFAULT) {
    std::vector<Printer> d;
    for (const Printer& p : list)
      if (p.Default) d.push_back(p);
    list = d;
  }
  DWORD record = Level == 2 ? sizeof(PRINTER_INFO_2) : sizeof(PRINTER_INFO_5);
  DWORD records = record * static_cast<DWORD>(list.size());
  // The texts start after the whole array, not after the first record, so that record i can be
  // reached by plain indexing.
  Packer sizing(nullptr, 0, records);
  for (const Printer& p : list) {
    sizing.Put(p.Name);
    sizing.Put(p.Port);
  }
  if (Needed) *Needed = sizing.Used();
  // With no printers the needed size is 0, so a null buffer of size 0 passes and the call succeeds
  // with Returned at 0.
  if (BufferSize < sizing.Used() || (!Buffer && !list.empty())) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (Buffer) std::memset(Buffer, 0, records);
  Packer pack(Buffer, BufferSize, records);
  for (size_t i = 0; i < list.size(); ++i) {
    const Printer& p = list[i];
    if (Level == 2) {
      auto* info = reinterpret_cast<PRINTER_INFO_2*>(Buffer) + i;
      info->pPrinterName = pack.Put(p.Name);
      info->pPortName = pack.Put(p.Port);
      info->Attributes = Attributes(p);
      info->Status = p.Paused ? PRINTER_STATUS_PAUSED : 0;
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_5*>(Buffer) + i;
      info->pPrinterName = pack.Put(p.Name);
      info->pPortName = pack.Put(p.Port);
      info->Attributes = Attributes(p);
    }
  }
  if (Returned) *Returned = static_cast<DWORD>(list.size());
  return TRUE;
}

// Null goes back to CUPS. The vector is used in place, so commands such as pause change the test's
// own objects.
void SetFakeSpoolerForTest(std::vector<TFakePrinter>* Printers) { gFake = Printers; }

// Returned by reference so that a test can read it and empty it; nothing here clears it between
// tests.
std::vector<std::string>& FakeSpoolerLogForTest() {
  static std::vector<std::string> log;
  return log;
}
