// The shell namespace of the stand-in: the desktop, My Computer with its drives
// and virtual folders, file-system folders, special folder locations, and the
// file information the shell gives about an item ID list.
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Prefix.h"
#include "ShellAPI.h"
#include "ShlObj.h"
#include "WinBase.h"
#include "private/Paths.h"
#include "private/ShellExec.h"
#include "private/ShellIDList.h"
#include "private/ShellNamespace.h"
#include "private/ShellPrinters.h"
#include "private/ShellTrash.h"

using namespace shellids;

// COM identity is compared by value, so QueryInterface of the two classes below matches callers
// against these constants.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumIDList = {0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Counts live EnumList and Folder objects: both constructors add one and both destructors take it
// away. ShellObjectLiveCount reads it, so a reference that is not released shows as a count that
// stays up.
std::atomic<long> gObjects{0};
shellns::PrinterSource gPrinterSource;
shellns::IconProvider gIconProvider;
shellns::PathIconProvider gPathIconProvider;

// The spooler is asked when the Printers folder is listed; between listings
// the names it gave stand.
std::vector<std::string>& SpoolerPrinters() {
  static std::vector<std::string> list;
  return list;
}
bool gSpoolerAsked = false;

// An installed source wins and is asked at each call, past the cache. Otherwise the spooler is
// asked on the first call or when Fresh is set, and its answer replaces the whole cached list.
std::vector<std::string> Printers(bool Fresh = false) {
  if (gPrinterSource) return gPrinterSource();
  if (Fresh || !gSpoolerAsked) {
    SpoolerPrinters() = shellprinters::Destinations();
    gSpoolerAsked = true;
  }
  return SpoolerPrinters();
}

// The applets of the Control Panel: file name and the name it shows.
struct Applet {
  const char* File;
  const char* Name;
};
// File is the key kept in item lists and returned for parsing; Name is only shown. A new applet
// needs just a row here, since listing, attributes and names all read this table.
constexpr Applet Applets[] = {{"Desk.Cpl", "Display"}, {"TimeDate.cpl", "Date/Time"}};

const Applet* AppletOf(const std::string& File) {
  for (const Applet& a : Applets)
    if (strcasecmp(a.File, File.c_str()) == 0) return &a;
  return nullptr;
}

std::string WindowsDirText() {
  char buf[MAX_PATH + 1];
  UINT n = GetWindowsDirectory(buf, sizeof buf);
  // The call returns the length without the terminator, 0 on failure, or a size not below the
  // buffer's when the text did not fit. The last two cases fall back to the fixed path.
  return n && n < sizeof buf ? std::string(buf, n) : std::string("C:\\WINDOWS");
}

// An empty path counts as missing, so a list without a file-system path can be passed through
// LinuxOf straight to here.
bool StatOf(const std::string& Linux, struct stat& St) {
  return !Linux.empty() && winpaths::StatOf(Linux, true, St) == 0;
}

bool IsDir(const std::string& Linux) {
  struct stat st;
  return StatOf(Linux, st) && S_ISDIR(st.st_mode);
}

std::string LinuxOf(const Items& A) {
  std::string w = WinPathOf(A);
  return w.empty() ? std::string() : WinToLinux(w);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an
// empty string.
std::string ParentLinux(const std::string& Linux) {
  size_t slash = Linux.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? std::string("/") : Linux.substr(0, slash);
}

bool DriveMapped(const std::string& Letter) {
  if (Letter.size() != 1) return false;
  char l = static_cast<char>(std::tolower(static_cast<unsigned char>(Letter[0])));
  struct stat st;
  // A drive is an entry in the prefix, "C" being dosdevices/c:. lstat looks at the entry itself,
  // so a letter whose link points to something absent still counts as mapped.
  return lstat((PrefixDir() + "/dosdevices/" + std::string(1, l) + ":").c_str(), &st) == 0;
}

// Stops at the first directory found. An unreadable directory reports none, and names starting
// with a dot count here although a listing may hide them.
bool HasSubfolder(const std::string& Linux) {
  DIR* d = opendir(Linux.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // The type in the directory entry saves a stat for plain entries. Only links and file systems
    // that give no type need IsDir, which looks at what the link leads to.
    if (e->d_type == DT_DIR || ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && IsDir(Linux + "/" + n))) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

bool EndsWithLnk(const std::string& Name) {
  // The name must be longer than the suffix, so a file called just ".lnk" is not a link.
  return Name.size() > 4 && strcasecmp(Name.c_str() + Name.size() - 4, ".lnk") == 0;
}

// What a file-system entry (or share root) is, from the disk.
bool FileSystemAttributes(const Items& A, DWORD Asked, DWORD& Out) {
  std::string linux = LinuxOf(A);
  struct stat st;
  if (!StatOf(linux, st)) {
    struct stat lst;
    // A link whose target has gone is still an entry that can be moved or deleted.
    if (linux.empty() || lstat(linux.c_str(), &lst) != 0) return false;
    st = lst;
  }
  // Only named entries can be copied, moved, renamed or deleted; a share root gets the common
  // attributes alone.
  const bool entry = A.back().K == Kind::Name;
  DWORD a = SFGAO_FILESYSTEM | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
  if (entry) {
    a |= SFGAO_CANCOPY;
    std::string parent = ParentLinux(linux);
    // On Linux, renaming and deleting change the directory that holds the entry, so write access
    // to the parent decides, not the entry's own mode.
    if (!parent.empty() && access(parent.c_str(), W_OK) == 0) a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
  }
  if (S_ISDIR(st.st_mode)) {
    a |= SFGAO_FOLDER | SFGAO_DROPTARGET;
    // This bit may read a whole directory, so it is worked out only when the caller asks. The drop
    // target and read-only tests below are held back in the same way.
    if ((Asked & SFGAO_HASSUBFOLDER) && HasSubfolder(linux)) a |= SFGAO_HASSUBFOLDER;
  } else {
    if (EndsWithLnk(A.back().Text)) a |= SFGAO_LINK;
    if ((Asked & SFGAO_DROPTARGET) && IsProgramFile(linux)) a |= SFGAO_DROPTARGET;
  }
  if ((Asked & SFGAO_READONLY) && access(linux.c_str(), W_OK) != 0) a |= SFGAO_READONLY;
  Out = a;
  return true;
}

// The attributes of an absolute list; false when the object does not exist.
bool AttributesOf(const Items& A, DWORD Asked, DWORD& Out) {
  DWORD a = 0;
  // The empty list is the desktop, the root of the namespace, and it exists without any lookup.
  if (A.empty()) {
    a = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
  } else {
    const Item& last = A.back();
    switch (last.K) {
      case Kind::MyComputer:
        a = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_HASPROPSHEET | SFGAO_CANLINK;
        break;
      case Kind::Drive: {
        if (!DriveMapped(last.Text)) return false;
        // A mapped drive claims subfolders without being read, so showing My Computer does not
        // have to touch each disk.
        a = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_HASPROPSHEET | SFGAO_DROPTARGET |
            SFGAO_CANLINK;
        if (Asked & SFGAO_REMOVABLE) {
          std::string root = last.Text + ":\\";
          UINT t = GetDriveType(root.c_str());
          if (t == DRIVE_REMOVABLE || t == DRIVE_CDROM) a |= SFGAO_REMOVABLE;
        }
        break;
      }
      case Kind::Name:
      case Kind::Share:
        if (!FileSystemAttributes(A, Asked, a)) return false;
        break;
      case Kind::ControlPanel:
        a = SFGAO_FOLDER | SFGAO_CANLINK;
        break;
      case Kind::Applet:
        if (!AppletOf(last.Text)) return false;
        a = SFGAO_CANLINK;
        break;
      case Kind::Printers:
        a = SFGAO_FOLDER | SFGAO_DROPTARGET | SFGAO_CANLINK;
        break;
      case Kind::Printer: {
        // The cached names are enough here. Asking for a fresh list would query the spooler once
        // for each printer whose attributes are wanted.
        auto list = Printers();
        if (std::find(list.begin(), list.end(), last.Text) == list.end()) return false;
        a = SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_HASPROPSHEET | SFGAO_DROPTARGET | SFGAO_CANLINK;
        break;
      }
      case Kind::AddPrinter:
        a = SFGAO_CANLINK;
        break;
      case Kind::RecycleBin:
        a = SFGAO_FOLDER | SFGAO_DROPTARGET | SFGAO_HASPROPSHEET | SFGAO_CANLINK;
        break;
      case Kind::RecycledItem: {
        std::string path = shelltrash::PathOf(last.Text);
        if (path.empty()) return false;
        a = SFGAO_CANDELETE | SFGAO_HASPROPSHEET;
        break;
      }
      case Kind::Network:
        a = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_HASPROPSHEET | SFGAO_CANLINK;
        break;
    }
  }
  Out = a & Asked;
  return true;
}

std::string DriveName(const std::string& Letter) {
  std::string root = Letter + ":\\";
  char label[MAX_PATH + 1] = {};
  std::string l;
  // With the label DISK, drive C shows as "DISK (C:)". With no label, or when the volume cannot be
  // read, it is "(C:)" without a leading space.
  if (GetVolumeInformation(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) l = label;
  return (l.empty() ? std::string() : l + " ") + "(" + Letter + ":)";
}

// The display name of an absolute list.
std::string NameOf(const Items& A, DWORD Flags) {
  if (A.empty()) return "Desktop";
  // The full path is given only for parsing outside a folder. With SHGDN_INFOLDER also set, a file
  // gives its last name; a drive tests the parsing flag alone and gives "C:\" in both cases.
  const bool parsing = (Flags & SHGDN_FORPARSING) && !(Flags & SHGDN_INFOLDER);
  const Item& last = A.back();
  switch (last.K) {
    case Kind::MyComputer: return "My Computer";
    case Kind::ControlPanel: return "Control Panel";
    case Kind::Printers: return "Printers";
    case Kind::AddPrinter: return "Add Printer";
    case Kind::RecycleBin: return "Recycle Bin";
    case Kind::Network: return "Network Neighborhood";
    case Kind::Drive: return (Flags & SHGDN_FORPARSING) ? last.Text + ":\\" : DriveName(last.Text);
    case Kind::Share: return parsing ? WinPathOf(A) : last.Text2;
    case Kind::Name: {
      if (parsing) return WinPathOf(A);
      // An application's desktop entry is shown by its name, as file managers show it.
      if (!(Flags & SHGDN_FORPARSING) && last.Text.size() > 8 &&
          strcasecmp(last.Text.c_str() + last.Text.size() - 8, ".desktop") == 0) {
        std::string name = shellexec::DesktopEntryName(WinToLinux(WinPathOf(A)));
        if (!name.empty()) return name;
      }
      return last.Text;
    }
    case Kind::Applet: {
      const Applet* a = AppletOf(last.Text);
      return parsing || !a ? last.Text : a->Name;
    }
    case Kind::RecycledItem: {
      if (parsing) return last.Text;
      shelltrash::Entry e;
      // The key stands in for the original name when the bin no longer has the item, so the result
      // is not blank.
      return shelltrash::Find(last.Text, e) ? e.Name : last.Text;
    }
    case Kind::Printer: return last.Text;
  }
  return "";
}

// Names in the order a person expects (case aside), the bytes deciding ties.
int CompareNames(const std::string& A, const std::string& B) {
  int c = QString::fromUtf8(A.data(), static_cast<qsizetype>(A.size()))
              .compare(QString::fromUtf8(B.data(), static_cast<qsizetype>(B.size())), Qt::CaseInsensitive);
  // "README" and "readme" are equal without case, so the bytes decide and the capital comes first.
  // Without this step two different files could compare as the same item.
  if (c == 0) c = A.compare(B);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool ListDirectory(const std::string& Linux, DWORD Flags, std::vector<std::string>& Names) {
  DIR* d = opendir(Linux.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // A leading dot is the only mark of a hidden entry here.
    if (n[0] == '.' && !(Flags & SHCONTF_INCLUDEHIDDEN)) continue;
    // IsDir looks through links, so a link to a directory is listed with the folders, and a link
    // whose target has gone is listed with the files.
    bool folder = IsDir(Linux + "/" + n);
    if (folder ? !(Flags & SHCONTF_FOLDERS) : !(Flags & SHCONTF_NONFOLDERS)) continue;
    // The names are converted before the sort, so the order is that of the names callers see.
    Names.push_back(winpaths::LinuxNameToWin(n));
  }
  closedir(d);
  std::sort(Names.begin(), Names.end(), [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
  return true;
}

// Decides what BindToObject may open. Virtual folders always qualify, drives must be mapped, and
// names and shares must be directories on disk at this moment.
bool IsFolderObject(const Items& A) {
  if (A.empty()) return true;
  switch (A.back().K) {
    case Kind::MyComputer:
    case Kind::ControlPanel:
    case Kind::Printers:
    case Kind::RecycleBin:
    case Kind::Network:
      return true;
    case Kind::Drive:
      return DriveMapped(A.back().Text);
    case Kind::Name:
    case Kind::Share:
      return IsDir(LinuxOf(A));
    default:
      return false;
  }
}

// The relative lists of a folder's entries; false for an object that is no
// folder or a folder that cannot be read.
bool Enumerate(const Items& A, DWORD Flags, std::vector<Items>& Out) {
  Out.clear();
  const bool folders = Flags & SHCONTF_FOLDERS, others = Flags & SHCONTF_NONFOLDERS;
  if (A.empty()) {
    if (folders)
      for (Kind k : {Kind::MyComputer, Kind::Network, Kind::RecycleBin}) Out.push_back({Item::Of(k)});
    // The desktop directory's entries are named by their full lists, so that
    // each object has the one list whichever way it was reached.
    Items desk;
    std::vector<std::string> names;
    // A missing or unreadable desktop directory does not fail the listing; the virtual folders are
    // still returned.
    if (ItemsOfPath(WindowsDirText() + "\\Desktop", desk) && ListDirectory(LinuxOf(desk), Flags, names))
      for (const std::string& n : names) {
        // The desktop's own list is empty, so a full list is also a valid list relative to it.
        // Other folders return entries of a single item.
        Items l = desk;
        l.push_back(Item::Of(Kind::Name, n));
        Out.push_back(std::move(l));
      }
    return true;
  }
  switch (A.back().K) {
    case Kind::MyComputer:
      if (folders) {
        DWORD drives = GetLogicalDrives();
        for (int i = 0; i < 26; ++i)
          if (drives & (1u << i)) Out.push_back({Item::Of(Kind::Drive, std::string(1, static_cast<char>('A' + i)))});
        Out.push_back({Item::Of(Kind::ControlPanel)});
        Out.push_back({Item::Of(Kind::Printers)});
      }
      return true;
    case Kind::Drive:
    case Kind::Name:
    case Kind::Share: {
      std::vector<std::string> names;
      if (!ListDirectory(LinuxOf(A), Flags, names)) return false;
      for (const std::string& n : names) Out.push_back({Item::Of(Kind::Name, n)});
      return true;
    }
    case Kind::Printers:
      if (others) {
        Out.push_back({Item::Of(Kind::AddPrinter)});
        // Listing the folder is the moment the cache is renewed; later attribute queries for these
        // printers use the names obtained here.
        for (const std::string& p : Printers(true))
          if (!p.empty()) Out.push_back({Item::Of(Kind::Printer, p)});
      }
      return true;
    case Kind::ControlPanel:
      if (others)
        for (const Applet& a : Applets) Out.push_back({Item::Of(Kind::Applet, a.File)});
      return true;
    case Kind::RecycleBin:
      // Deleted folders are not opened from the bin: they are items like files.
      if (others)
        for (const shelltrash::Entry& e : shelltrash::List()) Out.push_back({Item::Of(Kind::RecycledItem, e.Key)});
      return true;
    // The network folder can be opened and is simply empty, which is a success and not an
    // unreadable folder.
    case Kind::Network:
      return true;
    default:
      return false;
  }
}

int KindRank(Kind K) {
  // Sets the order between kinds when items are compared. A kind left out ranks 99, after the
  // rest, and two such kinds would tie on rank.
  static const Kind order[] = {Kind::MyComputer, Kind::Network,  Kind::RecycleBin, Kind::Drive,
                               Kind::Share,      Kind::Name,     Kind::ControlPanel, Kind::Printers,
                               Kind::AddPrinter, Kind::Printer,  Kind::Applet,     Kind::RecycledItem};
  for (int i = 0; i < static_cast<int>(std::size(order)); ++i)
    if (order[i] == K) return i;
  return 99;
}

// Walks both lists level by level, and the first difference in kind, Text or Text2 decides. If one
// list is the start of the other, the shorter, the parent, comes first.
int CompareItems(const Items& A, const Items& B) {
  for (size_t i = 0; i < A.size() && i < B.size(); ++i) {
    int c = KindRank(A[i].K) - KindRank(B[i].K);
    if (c == 0) c = CompareNames(A[i].Text, B[i].Text);
    if (c == 0) c = CompareNames(A[i].Text2, B[i].Text2);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

// The order travels in the low 16 bits of a success code: -1 becomes 0x0000FFFF, which callers
// turn back by casting to short. A plain cast of -1 would set the top bit and read as a failure.
HRESULT CompareResult(int C) { return static_cast<HRESULT>(static_cast<WORD>(static_cast<short>(C))); }

// Names longer than the record are handed out through the allocator.
HRESULT ToStrRet(const std::string& Text, STRRET* Name) {
  // The strict comparison leaves room for the terminator: the longest text taken here fills
  // MAX_PATH bytes with it.
  if (Text.size() < MAX_PATH) {
    Name->uType = STRRET_CSTR;
    std::memcpy(Name->cStr, Text.c_str(), Text.size() + 1);
    return S_OK;
  }
  IMalloc* m = nullptr;
  if (SHGetMalloc(&m) != S_OK || !m) return E_OUTOFMEMORY;
  char* p = static_cast<char*>(m->Alloc(Text.size() + 1));
  // Only the allocator reference is dropped. The block stays valid and belongs to the caller, who
  // must free it through the shell allocator.
  m->Release();
  if (!p) return E_OUTOFMEMORY;
  std::memcpy(p, Text.c_str(), Text.size() + 1);
  Name->uType = STRRET_WSTR;
  // This branch carries the same char text as the short one, byte for byte, not wide characters.
  Name->pOleStr = p;
  return S_OK;
}

bool IsAbsoluteText(const std::string& S) {
  // Accepts a drive prefix such as "C:" or either form of a double leading slash. "C:x" passes
  // too, since only the second character is tested.
  return (S.size() >= 2 && S[1] == ':') || S.rfind("\\\\", 0) == 0 || S.rfind("//", 0) == 0;
}

// Walks a snapshot taken when the folder was listed, so later changes on disk do not disturb it.
// Lists are encoded only as Next reaches them.
class EnumList final : public IEnumIDList {
public:
  explicit EnumList(std::vector<Items> Lists) : FLists(std::move(Lists)) { ++gObjects; }
  ~EnumList() { --gObjects; }

  HRESULT QueryInterface(REFIID Riid, void** Object) override {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    if (!(Riid == IID_IUnknown) && !(Riid == IID_IEnumIDList)) return E_NOINTERFACE;
    AddRef();
    *Object = static_cast<IEnumIDList*>(this);
    return S_OK;
  }
  unsigned long AddRef() override { return ++FRefs; }
  unsigned long Release() override {
    // The count is copied first because the object, and FRefs with it, may be gone by the return.
    unsigned long r = --FRefs;
    if (r == 0) delete this;
    return r;
  }

  HRESULT Next(DWORD Count, LPITEMIDLIST* Lists, DWORD* Fetched) override {
    if (Fetched) *Fetched = 0;
    // A caller asking for more than one list must be able to learn how many it got; for one, the
    // result code says enough.
    if (!Lists || (Count > 1 && !Fetched)) return E_INVALIDARG;
    DWORD n = 0;
    while (n < Count && FPos < FLists.size()) {
      LPITEMIDLIST l = Encode(FLists[FPos]);
      // FPos has not moved yet, so a list that could not be encoded is not skipped and the next
      // call tries it again.
      if (!l) break;
      Lists[n++] = l;
      ++FPos;
    }
    if (Fetched) *Fetched = n;
    // With three lists left and Count at 5, three are returned with S_FALSE. Each list handed out
    // belongs to the caller.
    return n == Count ? S_OK : S_FALSE;
  }
  HRESULT Skip(DWORD Count) override {
    size_t left = FLists.size() - FPos;
    // The step is cut to what remains, so FPos never passes the end and the subtraction above
    // cannot wrap.
    FPos += std::min<size_t>(Count, left);
    return Count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    FPos = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** Enum) override {
    if (!Enum) return E_POINTER;
    auto* e = new EnumList(FLists);
    // The clone starts where this enumerator stands, then moves on its own.
    e->FPos = FPos;
    *Enum = e;
    return S_OK;
  }

private:
  std::vector<Items> FLists;
  size_t FPos = 0;
  // Starts at one: the creator owns the first reference, so a new object is handed out without
  // AddRef. Folder does the same.
  std::atomic<unsigned long> FRefs{1};
};

// A folder is just its absolute item list; it holds no open directory or cached entries. Relative
// lists are joined to FAbs and each answer is worked out from the current state of the disk.
class Folder final : public IShellFolder {
public:
  explicit Folder(Items Absolute) : FAbs(std::move(Absolute)) { ++gObjects; }
  ~Folder() { --gObjects; }

  HRESULT QueryInterface(REFIID Riid, void** Object) override {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    if (!(Riid == IID_IUnknown) && !(Riid == IID_IShellFolder)) return E_NOINTERFACE;
    AddRef();
    *Object = static_cast<IShellFolder*>(this);
    return S_OK;
  }
  unsigned long AddRef() override { return ++FRefs; }
  unsigned long Release() override {
    unsigned long r = --FRefs;
    if (r == 0) delete this;
    return r;
  }

  HRESULT ParseDisplayName(HWND, void*, const char* DisplayName, DWORD* Eaten, LPITEMIDLIST* List,
                           DWORD* Attributes) override {
    if (!List) return E_POINTER;
    *List = nullptr;
    if (!DisplayName || !*DisplayName) return E_INVALIDARG;
    std::string text = DisplayName;
    std::string path;
    const std::string base = WinPathOf(FAbs);
    // The desktop and My Computer have no directory to start from, so they take absolute paths
    // only. Folders with a path take relative text only, and the other virtual folders parse
    // nothing.
    if (FAbs.empty() || (FAbs.size() == 1 && FAbs[0].K == Kind::MyComputer)) {
      if (!IsAbsoluteText(text)) return E_INVALIDARG;
      path = text;
    } else if (!base.empty()) {
      if (IsAbsoluteText(text)) return E_INVALIDARG;
      // A drive's path already ends in a backslash: "C:\" and "x" give "C:\x", while "C:\A" and
      // "x" give "C:\A\x".
      path = base + (base.back() == '\\' ? "" : "\\") + text;
    } else {
      return E_INVALIDARG;
    }
    Items full;
    if (!ItemsOfPath(path, full)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // The name must lead below this folder ("..\x" does not).
    if (full.size() <= FAbs.size() || !std::equal(FAbs.begin(), FAbs.end(), full.begin())) return E_INVALIDARG;
    // Drops this folder's own items. From drive C, listed as My Computer then C, the text "A\b"
    // resolves to four items and the last two are returned.
    Items rel(full.begin() + static_cast<std::ptrdiff_t>(FAbs.size()), full.end());
    if (Attributes) {
      DWORD a = 0;
      // The value passed in is the set of bits wanted and is replaced by those present. A failure
      // here returns before a list is allocated, so nothing needs freeing.
      if (!AttributesOf(full, *Attributes, a)) return E_FAIL;
      *Attributes = a;
    }
    *List = Encode(rel);
    if (!*List) return E_OUTOFMEMORY;
    if (Eaten) *Eaten = static_cast<DWORD>(text.size());
    return S_OK;
  }

  HRESULT EnumObjects(HWND, DWORD Flags, IEnumIDList** Enum) override {
    if (!Enum) return E_POINTER;
    *Enum = nullptr;
    std::vector<Items> lists;
    if (!Enumerate(FAbs, Flags, lists)) return E_FAIL;
    *Enum = new EnumList(std::move(lists));
    return S_OK;
  }

  HRESULT BindToObject(LPCITEMIDLIST List, void*, REFIID Riid, void** Object) override {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    Items full;
    if (!Join(List, full)) return E_INVALIDARG;
    // An empty relative list names this folder itself, which is not something to bind to.
    if (full.size() == FAbs.size()) return E_INVALIDARG;
    if (!(Riid == IID_IUnknown) && !(Riid == IID_IShellFolder)) return E_NOINTERFACE;
    if (!IsFolderObject(full)) return E_FAIL;
    *Object = static_cast<IShellFolder*>(new Folder(std::move(full)));
    return S_OK;
  }

  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST List1, LPCITEMIDLIST List2) override {
    Items a, b;
    // The lists are compared as given, without joining them to FAbs, so both must be relative to
    // the same folder.
    if (!Decode(List1, a) || !Decode(List2, b)) return E_INVALIDARG;
    return CompareResult(CompareItems(a, b));
  }

  HRESULT GetAttributesOf(UINT Count, const LPCITEMIDLIST* Lists, DWORD* InOut) override {
    if (!InOut) return E_INVALIDARG;
    const DWORD asked = *InOut;
    // Starts with all bits set and is narrowed by each item, leaving what the whole selection
    // shares. A directory and a plain file together lose SFGAO_FOLDER.
    DWORD all = 0xFFFFFFFFu;
    // No items means the question is about this folder itself.
    if (Count == 0) {
      if (!AttributesOf(FAbs, asked, all)) return E_FAIL;
    } else {
      if (!Lists) return E_INVALIDARG;
      for (UINT i = 0; i < Count; ++i) {
        Items full;
        DWORD a = 0;
        if (!Join(Lists[i], full) || full.size() == FAbs.size()) return E_INVALIDARG;
        if (!AttributesOf(full, asked, a)) return E_FAIL;
        all &= a;
      }
    }
    *InOut = all & asked;
    return S_OK;
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST List, DWORD Flags, STRRET* Name) override {
    if (!Name) return E_POINTER;
    Items full;
    if (!Join(List, full)) return E_INVALIDARG;
    return ToStrRet(NameOf(full, Flags), Name);
  }

  HRESULT SetNameOf(HWND, LPCITEMIDLIST List, const char* NewName, DWORD, LPITEMIDLIST* Out) override {
    if (Out) *Out = nullptr;
    if (!NewName) return E_POINTER;
    Items rel, full;
    // Both forms are needed: the full list finds the file on disk, the relative one is the base of
    // the list returned.
    if (!Decode(List, rel) || rel.empty() || !Join(List, full)) return E_INVALIDARG;
    const Item& it = rel.back();
    std::string name = NewName;
    Item renamed = it;
    if (it.K == Kind::Drive) {
      // The label is not part of a drive's item, so the list returned for it equals the one passed
      // in.
      if (!SetVolumeLabel((it.Text + ":\\").c_str(), name.c_str())) return HRESULT_FROM_WIN32(GetLastError());
    } else if (it.K == Kind::Name) {
      // A name, not a path: it stays in this folder.
      if (!IsGoodName(name) || name.find('\\') != std::string::npos) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
      std::string from = LinuxOf(full);
      struct stat a, b;
      // lstat is used so that a link is renamed as itself, even when its target has gone. Device
      // and inode together then tell whether the new name already leads to this same entry.
      if (from.empty() || lstat(from.c_str(), &a) != 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      std::string to = ParentLinux(from) + "/" + winpaths::WinNameToLinux(name);
      // Another entry of that name stays; the entry's own name in another case may change.
      if (lstat(to.c_str(), &b) == 0 && (a.st_ino != b.st_ino || a.st_dev != b.st_dev))
        return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
      // rename silently replaces an existing file, so the test for another entry must come before
      // it.
      if (rename(from.c_str(), to.c_str()) != 0) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
      renamed.Text = name;
    } else {
      return E_NOTIMPL;
    }
    if (Out) {
      // Only the last item changes, so the new list has the same depth as the old one and is
      // relative to this folder.
      rel.back() = renamed;
      *Out = Encode(rel);
      if (!*Out) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

private:
  // This folder's list followed by a relative one, when that is a sound absolute list.
  bool Join(LPCITEMIDLIST Relative, Items& Full) const {
    Items rel;
    if (!Decode(Relative, rel)) return false;
    Full = FAbs;
    Full.insert(Full.end(), rel.begin(), rel.end());
    return IsAbsoluteShape(Full);
  }

  Items FAbs;
  std::atomic<unsigned long> FRefs{1};
};

// The truncation of a name to a fixed buffer keeps whole UTF-8 characters.
void CopyName(const std::string& Text, char* Buffer, size_t Size) {
  size_t n = std::min(Text.size(), Size - 1);
  if (n < Text.size())
    while (n > 0 && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(Buffer, Text.data(), n);
  Buffer[n] = 0;
}

}  // namespace

namespace shellns {
void SetPrinterSource(PrinterSource Source) { gPrinterSource = std::move(Source); }
void SetIconProvider(IconProvider Provider) { gIconProvider = std::move(Provider); }
void SetPathIconProvider(PathIconProvider Provider) { gPathIconProvider = std::move(Provider); }
}  // namespace shellns

HRESULT SHGetDesktopFolder(IShellFolder** Result) {
  if (!Result) return E_POINTER;
  *Result = nullptr;
  // Every list the desktop hands out comes from the allocator.
  IMalloc* m = nullptr;
  // A trial request: if the allocator cannot be had, the caller learns it here and gets no
  // desktop. The reference is given back at once.
  if (SHGetMalloc(&m) != S_OK || !m) return E_FAIL;
  m->Release();
  *Result = new Folder(Items{});
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int Which, LPITEMIDLIST* List) {
  if (!List) return E_POINTER;
  *List = nullptr;
  const std::string win = WindowsDirText();
  // The drive part of the Windows directory: "C:\WINDOWS" gives "C:", which puts the documents
  // folder at the root of that drive.
  const std::string drive = win.substr(0, 2);
  std::string path;
  Items items;
  switch (Which) {
    // Both path and items stay empty, and the empty list is the desktop itself.
    case CSIDL_DESKTOP: break;
    case CSIDL_DRIVES: items = {Item::Of(Kind::MyComputer)}; break;
    case CSIDL_CONTROLS: items = {Item::Of(Kind::MyComputer), Item::Of(Kind::ControlPanel)}; break;
    case CSIDL_PRINTERS: items = {Item::Of(Kind::MyComputer), Item::Of(Kind::Printers)}; break;
    case CSIDL_BITBUCKET: items = {Item::Of(Kind::RecycleBin)}; break;
    case CSIDL_NETWORK: items = {Item::Of(Kind::Network)}; break;
    case CSIDL_DESKTOPDIRECTORY: path = win + "\\Desktop"; break;
    case CSIDL_PERSONAL: path = drive + "\\My Documents"; break;
    case CSIDL_STARTMENU: path = win + "\\Start Menu"; break;
    case CSIDL_PROGRAMS: path = win + "\\Start Menu\\Programs"; break;
    case CSIDL_STARTUP: path = win + "\\Start Menu\\Programs\\StartUp"; break;
    case CSIDL_SENDTO: path = win + "\\SendTo"; break;
    case CSIDL_RECENT: path = win + "\\Recent"; break;
    case CSIDL_TEMPLATES: path = win + "\\ShellNew"; break;
    case CSIDL_FONTS: path = win + "\\Fonts"; break;
    case CSIDL_NETHOOD: path = win + "\\NetHood"; break;
    case CSIDL_FAVORITES: path = win + "\\Favorites"; break;
    default: return E_INVALIDARG;
  }
  // Only the cases that set a path need the disk; the virtual folders are already complete in
  // items.
  if (!path.empty() && !ItemsOfPath(path, items)) {
    // A folder of the prefix that has gone is laid out again, as at the start.
    EnsurePrefix();
    if (!ItemsOfPath(path, items)) return E_FAIL;
  }
  *List = Encode(items);
  return *List ? S_OK : E_OUTOFMEMORY;
}

// The buffer must hold MAX_PATH characters. It is emptied first, so a failure after that leaves an
// empty string. Objects without a path, such as the Control Panel, give FALSE.
BOOL SHGetPathFromIDList(LPCITEMIDLIST List, char* Path) {
  if (!Path) return FALSE;
  Path[0] = 0;
  Items a;
  if (!DecodeAbsolute(List, a)) return FALSE;
  std::string p = WinPathOf(a);
  if (p.empty() || p.size() >= MAX_PATH) return FALSE;
  std::memcpy(Path, p.c_str(), p.size() + 1);
  return TRUE;
}

std::uintptr_t SHGetFileInfo(const char* Path, DWORD, SHFILEINFO* Info, UINT InfoSize, UINT Flags) {
  if (!Info || InfoSize < sizeof(SHFILEINFO)) return 0;
  // When the icon is the only one of these four things asked for, the path provider can answer
  // without an item list being built.
  if ((Flags & (SHGFI_PIDL | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME | SHGFI_ICON)) == SHGFI_ICON && Path &&
      gPathIconProvider) {
    HICON icon = 0;
    int known = gPathIconProvider(Path, Flags, icon);
    if (known > 0) Info->hIcon = icon;
    // A negative answer means the provider does not know, and the normal way below goes on. Zero
    // is final and returns as a failure; a positive value is returned as the success value.
    if (known >= 0) return static_cast<std::uintptr_t>(known);
  }
  Items a;
  if (Flags & SHGFI_PIDL) {
    // With SHGFI_PIDL the Path argument carries an absolute item list, not text.
    if (!DecodeAbsolute(reinterpret_cast<LPCITEMIDLIST>(Path), a)) return 0;
  } else if (!Path || !ItemsOfPath(Path, a)) {
    return 0;
  }
  if (Flags & SHGFI_ATTRIBUTES) {
    // With SHGFI_ATTR_SPECIFIED the field is input first, so it must be read before the result is
    // written over it. Without the flag every attribute is asked for, costly ones included.
    DWORD asked = (Flags & SHGFI_ATTR_SPECIFIED) ? Info->dwAttributes : 0xFFFFFFFFu;
    DWORD attrs = 0;
    if (!AttributesOf(a, asked, attrs)) return 0;
    Info->dwAttributes = attrs;
  }
  if (Flags & SHGFI_DISPLAYNAME) CopyName(NameOf(a, SHGDN_NORMAL), Info->szDisplayName, sizeof Info->szDisplayName);
  if (Flags & SHGFI_ICON) {
    Info->hIcon = 0;
    if (gIconProvider) {
      // The provider gets a temporary list that is freed right after the call, so it must not keep
      // the pointer. If the list or icon cannot be had, hIcon stays 0 and the call still returns
      // 1.
      LPITEMIDLIST l = Encode(a);
      if (l) {
        Info->hIcon = gIconProvider(l, Flags);
        IMalloc* m = nullptr;
        if (SHGetMalloc(&m) == S_OK && m) {
          m->Free(l);
          m->Release();
        }
      }
    }
  }
  return 1;
}

long ShellObjectLiveCount() { return gObjects.load(); }

// The names are copied into the source, so the caller's vector may go away. An empty vector does
// not mean "no printers": it removes the source and the spooler's names apply again.
void SetShellPrintersForTest(const std::vector<std::string>& Names) {
  if (Names.empty())
    gPrinterSource = nullptr;
  else
    gPrinterSource = [Names] { return Names; };
}
