// The properties sheets of the stand-in's shell: what a file, a folder, a
// shortcut, a drive, a printer, the Recycle Bin and its items are, in a window
// of their own (not modal, as the shell's sheets are), with the attributes and
// a shortcut's fields to change.
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "Prefix.h"
#include "ShellAPI.h"
#include "ShellLink.h"
#include "ShlObj.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinSpool.h"
#include "WinUser.h"
#include "private/ShellDialogs.h"
#include "private/ShellTrash.h"
#include "private/ShellVerbs.h"
#include "private/WinQt.h"

using shellids::Item;
using shellids::Items;
using shellids::Kind;

namespace {

// Borrowed from the test. While it is set, ShowProperties gives the sheet to it and opens no
// window.
const TPropertySheetResponder* gResponder = nullptr;

// The only attribute bits that ApplySheet writes. The sheet shows the System bit as well, but it
// is not among them.
constexpr DWORD kChangeable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

// Puts a comma before a digit when the number of digits left, that one included, is a multiple of
// three: in 1234567 that is before the 2 (six left) and the 5 (three left), giving 1,234,567.
std::string Thousands(unsigned long long N) {
  std::string digits = std::to_string(N), r;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) r += ',';
    r += digits[i];
  }
  return r;
}

std::string Bytes(unsigned long long N) { return Thousands(N) + (N == 1 ? " byte" : " bytes"); }

// Three significant figures, as the shell writes sizes: "1.14KB", "114KB", "1.11MB".
std::string ShortSize(unsigned long long N) {
  if (N < 1024) return Bytes(N);
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  double v = static_cast<double>(N) / 1024.0;
  int u = 0;
  // Moves to the next unit at 1000, not 1024, so that at most three digits stand before the point:
  // 1,024,000 bytes are 1000 KB and are written as 0.97MB. The last unit is TB, whatever the size.
  while (v >= 1000.0 && u < 3) {
    v /= 1024.0;
    ++u;
  }
  // The digits are cut off rather than rounded, so a value cannot grow into a further digit: 9.999
  // becomes 9.99, where rounding would print 10.00.
  char buf[32];
  if (v < 10)
    std::snprintf(buf, sizeof buf, "%.2f%s", static_cast<double>(static_cast<long long>(v * 100)) / 100, kUnits[u]);
  else if (v < 100)
    std::snprintf(buf, sizeof buf, "%.1f%s", static_cast<double>(static_cast<long long>(v * 10)) / 10, kUnits[u]);
  else
    std::snprintf(buf, sizeof buf, "%lld%s", static_cast<long long>(v), kUnits[u]);
  return buf;
}

// Joins the short and the exact form: 1170 gives "1.14KB (1,170 bytes)".
std::string SizeText(unsigned long long N) { return ShortSize(N) + " (" + Bytes(N) + ")"; }

// "Wednesday, December 16, 2026 8:55:03 PM"; the date alone without the time.
std::string DateText(time_t T, bool WithTime = true) {
  // Zero and negative times are taken as not known, so 1970 is not shown for a missing date.
  if (T <= 0) return "(unknown)";
  struct tm tm{};
  localtime_r(&T, &tm);
  char date[64];
  std::strftime(date, sizeof date, "%A, %B %d, %Y", &tm);
  if (!WithTime) return date;
  // Twelve-hour clock: hour 0 is 12 AM, 12 is 12 PM and 20 is 8 PM.
  int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char time[32];
  std::snprintf(time, sizeof time, " %d:%02d:%02d %s", hour, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return std::string(date) + time;
}

// Returns the last extension in lower case with its dot: "a.tar.GZ" gives ".gz". A name whose only
// dot is the first character, such as ".profile", has none. Pass a bare name, since a dot in a
// folder's name would be found too.
std::string LowerExt(const std::string& Name) {
  size_t dot = Name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string e = Name.substr(dot);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

std::string Upper(std::string S) {
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

// Accepts both separators because it is given Windows paths and Linux paths alike.
std::string BaseName(const std::string& Path) {
  size_t s = Path.find_last_of("\\/");
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

// The folder a Windows path lies in: "C:\Docs" for "C:\Docs\a.txt", "C:\" for "C:\a.txt".
std::string FolderOf(const std::string& WinPath) {
  size_t s = WinPath.find_last_of('\\');
  if (s == std::string::npos) return "";
  // A backslash at index 2 or before belongs to the root and is kept, because "C:" without it
  // would not name the root folder.
  return s <= 2 ? WinPath.substr(0, s + 1) : WinPath.substr(0, s);
}

// What the shell calls a file's type: the registry's name of its class, the
// MIME type's description, or the extension's "EXT File".
std::string TypeName(const std::string& LinuxPath, bool Directory) {
  if (Directory) return "File Folder";
  std::string name = BaseName(LinuxPath);
  std::string ext = LowerExt(name);
  // Fixed here, ahead of the registry, so a shortcut has this name whatever is registered for its
  // extension.
  if (ext == ".lnk") return "Shortcut";
  if (!ext.empty()) {
    std::string cls = shellverbs::TypeOfExtension(ext);
    std::string text = cls.empty() ? "" : shellverbs::ClassesDefault(cls);
    if (!text.empty()) return text;
  }
  std::string type = shellexec::ContentTypeOf(LinuxPath);
  // application/octet-stream is the general type for unknown data and describes nothing, so the
  // extension is used instead.
  if (!type.empty() && type != "application/octet-stream") {
    std::string text = shellexec::TypeDescription(type);
    // Type names begin with a capital, as the registry's do.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!text.empty()) return text;
  }
  if (ext.empty()) return "File";
  // A non-empty extension starts with its dot, so this drops just the dot: ".dat" ends as "DAT
  // File".
  std::string upper = ext.substr(1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper + " File";
}

// Asks statx for the creation time. The returned mask tells whether the file system supplied one;
// if not, the earlier of the modification and status change times stands in for it.
time_t BirthTime(const std::string& LinuxPath, const struct stat& St) {
  struct statx sx{};
  if (statx(AT_FDCWD, LinuxPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return static_cast<time_t>(sx.stx_btime.tv_sec);
  return St.st_mtime < St.st_ctime ? St.st_mtime : St.st_ctime;
}

// The size of a folder's files and how many there are, within a second's
// work; Complete is false when it stopped short.
struct FolderCount {
  unsigned long long Bytes = 0;
  long Files = 0, Folders = 0;
  bool Complete = true;
};

// Adds everything below LinuxDir to C, sharing one deadline through the whole recursion. The time
// and the depth are tested on entering a folder, so a folder that has been started is read to its
// end. lstat does not follow symbolic links: a link counts as a file of its own size, and a link
// to a parent cannot cause a loop.
void CountFolder(const std::string& LinuxDir, FolderCount& C, std::chrono::steady_clock::time_point Until,
                 int Depth) {
  if (Depth > 64 || std::chrono::steady_clock::now() > Until) {
    C.Complete = false;
    return;
  }
  DIR* d = opendir(LinuxDir.c_str());
  // A folder that cannot be opened adds nothing from inside it; its parent has already counted the
  // folder itself.
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string full = LinuxDir + "/" + n;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ++C.Folders;
      CountFolder(full, C, Until, Depth + 1);
    } else {
      ++C.Files;
      C.Bytes += static_cast<unsigned long long>(st.st_size);
    }
  }
  closedir(d);
}

std::string ShowCmdText(int Show) {
  if (Show == SW_SHOWMINNOACTIVE || Show == SW_MINIMIZE || Show == SW_SHOWMINIMIZED) return "Minimized";
  if (Show == SW_SHOWMAXIMIZED) return "Maximized";
  return "Normal window";
}

// A shortcut's fields, through the shell's link object.
struct LinkFields {
  bool Loaded = false;
  std::string Target, Args, WorkDir;
  WORD HotKey = 0;
  int Show = SW_SHOWNORMAL;
  LPITEMIDLIST List = nullptr;  // a target without a path
};

// Holds the two COM interfaces of a link for one scope. Both start as null, so the destructor
// releases just what Open obtained, even if it stopped halfway. Call Open once per object, as a
// second call would overwrite pointers that are still held.
struct LinkObject {
  IShellLinkA* Link = nullptr;
  IPersistFile* File = nullptr;
  bool Open(const std::string& WinPath) {
    if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                         reinterpret_cast<void**>(&Link)) != S_OK ||
        Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File)) != S_OK)
      return false;
    return File->Load(WinPath.c_str(), STGM_READ) == S_OK;
  }
  ~LinkObject() {
    if (File) File->Release();
    if (Link) Link->Release();
  }
};

// An item list from the shell has to be freed with the shell's own allocator. Null is accepted.
void FreeList(LPITEMIDLIST List) {
  IMalloc* m = nullptr;
  if (List && SHGetMalloc(&m) == S_OK && m) {
    m->Free(List);
    m->Release();
  }
}

// Loaded stays false when the link cannot be opened. When the link has no path, the item list is
// handed over in List and the caller must release it with FreeList.
LinkFields ReadLink(const std::string& WinPath) {
  LinkFields f;
  LinkObject o;
  if (!o.Open(WinPath)) return f;
  f.Loaded = true;
  // Zeroed so that a getter that writes nothing leaves an empty text behind.
  char path[MAX_PATH] = {}, args[1024] = {}, dir[MAX_PATH] = {};
  if (o.Link->GetPath(path, sizeof path, nullptr, 0) == S_OK) f.Target = path;
  o.Link->GetArguments(args, sizeof args);
  o.Link->GetWorkingDirectory(dir, sizeof dir);
  f.Args = args;
  f.WorkDir = dir;
  o.Link->GetHotkey(&f.HotKey);
  o.Link->GetShowCmd(&f.Show);
  // A link to something without a path can be named only through its item list, so that is fetched
  // when no path was found.
  if (f.Target.empty()) o.Link->GetIDList(&f.List);
  return f;
}

// With SHGFI_PIDL the first argument is read as an item list rather than a path, hence the cast.
// Returns an empty text for a null list or a failed query.
std::string DisplayNameOfList(LPCITEMIDLIST List) {
  SHFILEINFO info;
  if (!List || !SHGetFileInfo(reinterpret_cast<const char*>(List), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME))
    return "";
  return info.szDisplayName;
}

// A row with neither label nor value; MakePage draws it as a line.
void Separator(TSheetPage& P) { P.Rows.push_back({"", ""}); }

// Type, location, size, the short name and the dates of a file-system object.
void FileRows(const std::string& WinPath, const std::string& Linux, const struct stat& St, TSheetPage& P,
              const std::string& Location) {
  const bool dir = S_ISDIR(St.st_mode);
  // Type and Location have to stay the first two rows: RecycledItemSheet renames the second and
  // inserts its own row at index 2.
  P.Rows.push_back({"Type:", TypeName(Linux, dir)});
  P.Rows.push_back({"Location:", Location});
  if (dir) {
    FolderCount c;
    // Runs on the calling thread before the sheet appears, hence the limit of one second. A count
    // that was cut short is marked "or more".
    CountFolder(Linux, c, std::chrono::steady_clock::now() + std::chrono::seconds(1), 0);
    P.Rows.push_back({"Size:", SizeText(c.Bytes) + (c.Complete ? "" : " or more")});
    P.Rows.push_back({"Contains:", std::to_string(c.Files) + (c.Files == 1 ? " File, " : " Files, ") +
                                       std::to_string(c.Folders) + (c.Folders == 1 ? " Folder" : " Folders") +
                                       (c.Complete ? "" : " or more")});
  } else {
    P.Rows.push_back({"Size:", SizeText(static_cast<unsigned long long>(St.st_size))});
  }
  Separator(P);
  // The row is left out when there is no Windows path, as for a recycled item, or when no short
  // name can be had.
  char shortPath[MAX_PATH] = {};
  if (!WinPath.empty() && GetShortPathName(WinPath.c_str(), shortPath, sizeof shortPath) > 0 &&
      std::string(shortPath).size() < sizeof shortPath)
    P.Rows.push_back({"MS-DOS name:", Upper(BaseName(shortPath))});
  P.Rows.push_back({"Created:", DateText(BirthTime(Linux, St))});
  P.Rows.push_back({"Modified:", DateText(St.st_mtime)});
  // The access time is shown as a date without the time of day.
  P.Rows.push_back({"Accessed:", DateText(St.st_atime, false)});
}

// Fills the sheet of a file, a folder or a shortcut; returns false when the path has no Linux
// counterpart or nothing is there. lstat makes a symbolic link describe itself, not its target.
bool FileSheet(const std::string& WinPath, TPropertySheet& S) {
  std::string linux = WinToLinux(WinPath);
  struct stat st;
  if (linux.empty() || lstat(linux.c_str(), &st) != 0) return false;
  std::string name = BaseName(WinPath);
  S.Title = name + " Properties";
  S.Name = name;
  TSheetPage general{"General", {}};
  FileRows(WinPath, linux, st, general, FolderOf(WinPath));
  DWORD a = GetFileAttributes(WinPath.c_str());
  // If the attributes cannot be read, HasAttributes stays false, so the window shows no check
  // boxes and ApplySheet writes no attributes.
  if (a != INVALID_FILE_ATTRIBUTES) {
    S.HasAttributes = true;
    S.Attributes = a;
  }
  S.Pages.push_back(general);
  if (!S_ISDIR(st.st_mode) && LowerExt(name) == ".lnk") {
    LinkFields f = ReadLink(WinPath);
    if (f.Loaded) {
      TSheetPage page{"Shortcut", {}};
      if (!f.Target.empty()) {
        std::string target = WinToLinux(f.Target);
        struct stat tst;
        // stat follows symbolic links here, so a target that is a link leading nowhere counts as
        // missing.
        bool there = !target.empty() && stat(target.c_str(), &tst) == 0;
        page.Rows.push_back({"Target type:", there ? TypeName(target, S_ISDIR(tst.st_mode)) : "(missing)"});
        // Only the name of the folder is shown: for a target of C:\Docs\a.txt that is "Docs".
        page.Rows.push_back({"Target location:", BaseName(FolderOf(f.Target))});
        // Set only for a target with a path. It makes the window turn three of the rows into edit
        // fields and lets ApplySheet write the link; for a shell object the same rows stay plain
        // text.
        S.IsShortcut = true;
        S.Target = f.Target;
        if (!f.Args.empty()) S.Target += " " + f.Args;
        S.WorkDir = f.WorkDir;
        S.HotKey = f.HotKey;
        page.Rows.push_back({"Target:", S.Target});
        page.Rows.push_back({"Start in:", S.WorkDir});
        page.Rows.push_back({"Shortcut key:", HotKeyText(S.HotKey)});
      } else {
        std::string what = DisplayNameOfList(f.List);
        // A target that has neither a path nor a name is reported as not valid.
        page.Rows.push_back({"Target type:", what.empty() ? "(not valid)" : "Shell object"});
        page.Rows.push_back({"Target:", what});
        page.Rows.push_back({"Shortcut key:", HotKeyText(f.HotKey)});
      }
      page.Rows.push_back({"Run:", ShowCmdText(f.Show)});
      // ReadLink handed this list over. It is null when the target had a path, which FreeList
      // accepts.
      FreeList(f.List);
      S.Pages.push_back(page);
    }
  }
  return true;
}

// A removable drive is called a floppy only under A or B. Types without a case of their own, the
// unknown one included, read "Local Disk".
std::string DriveTypeText(UINT Type, char Letter) {
  switch (Type) {
    case DRIVE_REMOVABLE: return Letter == 'A' || Letter == 'B' ? "Floppy Disk" : "Removable Disk";
    case DRIVE_CDROM: return "CD-ROM Disc";
    case DRIVE_REMOTE: return "Network Drive";
    case DRIVE_RAMDISK: return "RAM Drive";
    default: return "Local Disk";
  }
}

// Letter comes without a colon: "D" gives the root "D:\". If the volume cannot be read there is no
// sheet at all.
bool DriveSheet(const std::string& Letter, TPropertySheet& S) {
  std::string root = Letter + ":\\";
  char label[MAX_PATH + 1] = {}, fs[64] = {};
  DWORD serial = 0;
  bool ready = GetVolumeInformation(root.c_str(), label, sizeof label, &serial, nullptr, nullptr, fs, sizeof fs);
  if (!ready) return false;
  S.Name = label;
  // With a label the title is like "DATA (D:) Properties", without one "(D:) Properties".
  S.Title = (label[0] ? std::string(label) + " " : std::string()) + "(" + Letter + ":) Properties";
  TSheetPage general{"General", {}};
  general.Rows.push_back({"Label:", label});
  general.Rows.push_back({"Type:", DriveTypeText(GetDriveType(root.c_str()), Letter[0])});
  general.Rows.push_back({"File system:", fs});
  Separator(general);
  unsigned long long avail = 0, total = 0, free = 0;
  // free counts all the free space on the volume, while avail is what this user may still take.
  // The used space is taken from free, so that used and free add up to the capacity.
  if (GetDiskFreeSpaceEx(root.c_str(), &avail, &total, &free)) {
    general.Rows.push_back({"Used space:", Bytes(total - free) + "  " + ShortSize(total - free)});
    general.Rows.push_back({"Free space:", Bytes(free) + "  " + ShortSize(free)});
    Separator(general);
    general.Rows.push_back({"Capacity:", Bytes(total) + "  " + ShortSize(total)});
  }
  S.Pages.push_back(general);
  return true;
}

// Returns false only when the printer cannot be opened. One that opens but cannot be read still
// gets a sheet, with the status "Not available".
bool PrinterSheet(const std::string& Name, TPropertySheet& S) {
  HANDLE h = 0;
  if (!OpenPrinter(Name.c_str(), &h, nullptr)) return false;
  DWORD needed = 0;
  // Meant to fail: it is called for the size it puts in needed. needed stays 0 when the printer
  // cannot be read, and the second call is then skipped.
  GetPrinter(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  bool read = needed && GetPrinter(h, 2, buf.data(), needed, &needed);
  // The details have been copied into buf, so the handle can go before they are used. The text
  // pointers in the record point into buf, which has to live until the rows are built.
  ClosePrinter(h);
  S.Title = Name + " Properties";
  S.Name = Name;
  TSheetPage general{"General", {}};
  general.Rows.push_back({"Name:", Name});
  if (read) {
    auto* info = reinterpret_cast<PRINTER_INFO_2*>(buf.data());
    general.Rows.push_back({"Port:", info->pPortName ? info->pPortName : ""});
    general.Rows.push_back({"Status:", (info->Status & PRINTER_STATUS_PAUSED) ? "Paused" : "Ready"});
    general.Rows.push_back({"Documents:", std::to_string(info->cJobs)});
    general.Rows.push_back({"Default printer:", (info->Attributes & PRINTER_ATTRIBUTE_DEFAULT) ? "Yes" : "No"});
  } else {
    general.Rows.push_back({"Status:", "Not available"});
  }
  S.Pages.push_back(general);
  return true;
}

// Adds up what lies in the bin. An entry whose file is gone adds no bytes but still counts under
// Items, which is the length of the list.
bool RecycleBinSheet(TPropertySheet& S) {
  S.Title = "Recycle Bin Properties";
  S.Name = "Recycle Bin";
  unsigned long long bytes = 0;
  std::vector<shelltrash::Entry> entries = shelltrash::List();
  for (const shelltrash::Entry& e : entries) {
    std::string p = shelltrash::PathOf(e.Key);
    struct stat st;
    if (p.empty() || lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      FolderCount c;
      // Each deleted folder gets 200 ms of its own, and whatever was counted by then is added to
      // the total.
      CountFolder(p, c, std::chrono::steady_clock::now() + std::chrono::milliseconds(200), 0);
      bytes += c.Bytes;
    } else {
      bytes += static_cast<unsigned long long>(st.st_size);
    }
  }
  TSheetPage general{"Global", {}};
  general.Rows.push_back({"Items:", std::to_string(entries.size())});
  general.Rows.push_back({"Size:", SizeText(bytes)});
  general.Rows.push_back({"Location:", shelltrash::HomeTrash()});
  S.Pages.push_back(general);
  return true;
}

// "2026-12-16T20:55:03" of a trash info file as a date.
std::string DeletionText(const std::string& Iso) {
  struct tm tm{};
  // A text that does not parse is shown as it stands, and an empty one stays empty.
  if (Iso.empty() || !strptime(Iso.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return Iso;
  // Lets mktime work out whether summer time applied on that date; a 0 would claim that it did not
  // and shift summer times by an hour.
  tm.tm_isdst = -1;
  return DateText(mktime(&tm));
}

// Builds on the rows of an ordinary file, but describes the item under its old name and place
// instead of the ones it has in the trash.
bool RecycledItemSheet(const std::string& Key, TPropertySheet& S) {
  shelltrash::Entry e;
  std::string p = shelltrash::PathOf(Key);
  struct stat st;
  if (p.empty() || !shelltrash::Find(Key, e) || lstat(p.c_str(), &st) != 0) return false;
  S.Title = e.Name + " Properties";
  S.Name = e.Name;
  TSheetPage general{"General", {}};
  std::string origin;
  if (!e.OriginalPath.empty()) {
    size_t slash = e.OriginalPath.rfind('/');
    // The folder it was deleted from: "/docs/a.txt" gives "/docs". For "/a.txt" the slash is at 0,
    // and one character is kept so that the result is "/" and not empty.
    std::string parent = slash == std::string::npos ? "" : e.OriginalPath.substr(0, slash ? slash : 1);
    origin = parent.empty() ? "" : LinuxToWin(parent);
    // A folder without a Windows path is shown by its Linux one.
    if (origin.empty()) origin = parent;
  }
  // The empty Windows path keeps the MS-DOS name out, since it would be that of the file in the
  // trash.
  FileRows("", p, st, general, origin);
  // The origin is where it came from; the trash folder it lies in now is no place of the user's.
  for (TSheetRow& r : general.Rows)
    if (r.Label == "Location:") r.Label = "Origin:";
  // Index 2 is right behind the type and the origin, the first two rows that FileRows adds.
  general.Rows.insert(general.Rows.begin() + 2, {"Deleted:", DeletionText(e.DeletionDate)});
  DWORD a = GetFileAttributes(LinuxToWin(p).c_str());
  // HasAttributes is left false, so the bits can be read from the sheet but the window offers no
  // boxes to change them.
  if (a != INVALID_FILE_ATTRIBUTES) S.Attributes = a;
  S.Pages.push_back(general);
  return true;
}

bool NetworkSheet(TPropertySheet& S) {
  S.Title = "Network";
  S.Name = "Network Neighborhood";
  char host[256] = {};
  // One byte is held back so that the text ends in a zero even if a long host name is cut off.
  gethostname(host, sizeof host - 1);
  TSheetPage page{"Identification", {}};
  page.Rows.push_back({"Computer name:", host});
  // Bit 0 of SM_NETWORK is the one that tells whether a network is present; the others are not
  // defined for use.
  page.Rows.push_back({"Network:", GetSystemMetrics(SM_NETWORK) & 1 ? "Present" : "Not present"});
  S.Pages.push_back(page);
  return true;
}

// ---- The window.

// The shortcut key box: a key typed alone becomes Ctrl+Alt and that key, as
// in the shell's hot key control; Backspace, Delete and Space clear it.
class HotKeyEdit : public QLineEdit {
public:
  // The key is kept as one word, the virtual key in the low byte and the modifier flags in the
  // high byte. The text is only a rendering of it, written by Show.
  explicit HotKeyEdit(WORD Key, QWidget* Parent) : QLineEdit(Parent), FKey(Key) { Show(); }
  WORD Key() const { return FKey; }

protected:
  void keyPressEvent(QKeyEvent* E) override {
    int k = E->key();
    // These keep their normal effect, so the user can still leave the field, confirm or cancel
    // with the keyboard. Other keys do not reach QLineEdit, which would insert them as text.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter ||
        k == Qt::Key_Escape) {
      QLineEdit::keyPressEvent(E);
      return;
    }
    if (k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Space) {
      FKey = 0;
    } else {
      BYTE vk = 0;
      // Virtual key codes of letters and digits equal their upper-case ASCII codes, and Qt numbers
      // each of these ranges without gaps, so an offset is enough.
      if (k >= Qt::Key_A && k <= Qt::Key_Z) vk = static_cast<BYTE>('A' + (k - Qt::Key_A));
      if (k >= Qt::Key_0 && k <= Qt::Key_9) vk = static_cast<BYTE>('0' + (k - Qt::Key_0));
      if (k >= Qt::Key_F1 && k <= Qt::Key_F24) vk = static_cast<BYTE>(VK_F1 + (k - Qt::Key_F1));
      if (!vk) return;  // a modifier alone or a key that cannot be a hot key
      BYTE mods = 0;
      Qt::KeyboardModifiers m = E->modifiers();
      if (m & Qt::ShiftModifier) mods |= HOTKEYF_SHIFT;
      if (m & Qt::ControlModifier) mods |= HOTKEYF_CONTROL;
      if (m & Qt::AltModifier) mods |= HOTKEYF_ALT;
      bool function = vk >= VK_F1 && vk <= VK_F1 + 23;
      // A letter or digit needs Ctrl or Alt, or it would be taken away from normal typing. K alone
      // and Shift+K both gain Ctrl+Alt, Ctrl+K stays as it is, and a function key may stand alone.
      if (!function && !(mods & (HOTKEYF_CONTROL | HOTKEYF_ALT))) mods |= HOTKEYF_CONTROL | HOTKEYF_ALT;
      // Ctrl+Alt+K is 0x4B for the key and 0x06 for the modifiers, packed as 0x064B; HotKeyText
      // takes it apart again.
      FKey = static_cast<WORD>(vk | (mods << 8));
    }
    Show();
  }

private:
  void Show() { setText(QString::fromStdString(HotKeyText(FKey))); }
  WORD FKey;
};

// A path the user edited as shown: each element left as it was shown keeps
// its spelling; what was typed is taken as typed.
std::string PathFromShown(const std::string& Path, const std::string& Shown) {
  // Empty elements are kept, so joining the parts with backslashes gives the same path back,
  // including a trailing or doubled backslash.
  auto split = [](const std::string& P) {
    std::vector<std::string> r;
    size_t at = 0;
    for (size_t e; (e = P.find('\\', at)) != std::string::npos; at = e + 1) r.push_back(P.substr(at, e - at));
    r.push_back(P.substr(at));
    return r;
  };
  const std::vector<std::string> was = split(Path), now = split(Shown);
  std::string out;
  for (size_t i = 0; i < now.size(); ++i) {
    if (i) out += '\\';
    // Elements are compared by position. If a folder is inserted near the front, those behind it
    // meet different neighbours and are taken as typed unless they happen to match.
    out += i < was.size() && ShownName(was[i]) == now[i] ? was[i] : now[i];
  }
  return out;
}

// Shows one sheet and saves the edits. It keeps its own copies of the object and the sheet,
// because it outlives the call that opened it. FSheet is the last known saved state, which Apply
// compares the fields with.
class SheetWindow : public QDialog {
public:
  SheetWindow(const Items& Object, const TPropertySheet& Sheet, const QIcon& Icon) : FObject(Object), FSheet(Sheet) {
    // The window frees itself when closed, so nobody else may hold a plain pointer to it;
    // OpenSheets uses QPointer for that reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(ShownName(Sheet.Title)));
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    outer->addWidget(tabs);
    for (size_t i = 0; i < Sheet.Pages.size(); ++i) tabs->addTab(MakePage(Sheet, Sheet.Pages[i], i, Icon), QString::fromStdString(Sheet.Pages[i].Caption));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    outer->addWidget(buttons);
    // The edits are saved before close(), because closing destroys the window and with it the
    // fields that Apply reads.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      Apply();
      close();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    setMinimumWidth(380);
  }

private:
  // Builds one tab: the icon and name, then a grid row for each sheet row. The fields that can be
  // edited are remembered in members, which is how Apply finds them later.
  QWidget* MakePage(const TPropertySheet& S, const TSheetPage& P, size_t Index, const QIcon& Icon) {
    auto* page = new QWidget();
    auto* grid = new QGridLayout(page);
    int row = 0;
    auto* icon = new QLabel(page);
    if (!Icon.isNull()) icon->setPixmap(Icon.pixmap(32, 32));
    grid->addWidget(icon, row, 0);
    auto* name = new QLabel(QString::fromStdString(ShownName(S.Name)), page);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(name, row++, 1);
    grid->addWidget(Line(page), row++, 0, 1, 2);
    for (const TSheetRow& r : P.Rows) {
      if (r.Label.empty() && r.Value.empty()) {
        grid->addWidget(Line(page), row++, 0, 1, 2);
        continue;
      }
      grid->addWidget(new QLabel(QString::fromStdString(r.Label), page), row, 0);
      QWidget* value = nullptr;
      // The editable rows are recognised by caption and label, so these texts must stay the same
      // as those FileSheet writes. A changed label would silently turn its field into plain text.
      if (S.IsShortcut && P.Caption == "Shortcut" && r.Label == "Target:") {
        value = FTarget = new QLineEdit(QString::fromStdString(ShownName(S.Target)), page);
      } else if (S.IsShortcut && P.Caption == "Shortcut" && r.Label == "Start in:") {
        value = FWorkDir = new QLineEdit(QString::fromStdString(ShownName(S.WorkDir)), page);
      } else if (S.IsShortcut && P.Caption == "Shortcut" && r.Label == "Shortcut key:") {
        value = FHotKey = new HotKeyEdit(S.HotKey, page);
      } else {
        auto* l = new QLabel(QString::fromStdString(ShownName(r.Value)), page);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value = l;
      }
      grid->addWidget(value, row++, 1);
    }
    // Only the first tab gets the boxes, so each attribute has one box and Apply sees no
    // contradicting ones.
    if (Index == 0 && S.HasAttributes) {
      grid->addWidget(Line(page), row++, 0, 1, 2);
      grid->addWidget(new QLabel("Attributes:", page), row, 0, Qt::AlignTop);
      auto* box = new QWidget(page);
      auto* boxes = new QGridLayout(box);
      boxes->setContentsMargins(0, 0, 0, 0);
      // Only enabled boxes go into FBoxes. The System box is shown disabled, so Apply leaves its
      // bit as it was.
      auto add = [&](const char* Caption, DWORD Bit, int R, int C, bool Enabled) {
        auto* b = new QCheckBox(Caption, box);
        b->setChecked(S.Attributes & Bit);
        b->setEnabled(Enabled);
        boxes->addWidget(b, R, C);
        if (Enabled) FBoxes.push_back({b, Bit});
      };
      add("&Read-only", FILE_ATTRIBUTE_READONLY, 0, 0, true);
      add("Hi&dden", FILE_ATTRIBUTE_HIDDEN, 1, 0, true);
      add("Ar&chive", FILE_ATTRIBUTE_ARCHIVE, 0, 1, true);
      add("S&ystem", FILE_ATTRIBUTE_SYSTEM, 1, 1, false);
      grid->addWidget(box, row++, 1);
    }
    // The empty last row takes up the spare height and keeps the others together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
  }
  static QFrame* Line(QWidget* Parent) {
    auto* f = new QFrame(Parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
  }
  // Collects the fields into a copy of FSheet, has ApplySheet save the differences, then reads the
  // object again. Both OK and Apply come through here.
  void Apply() {
    TPropertySheet edited = FSheet;
    for (const auto& [box, bit] : FBoxes) edited.Attributes = box->isChecked() ? (edited.Attributes | bit) : (edited.Attributes & ~bit);
    // The field pointers are null when the sheet has no such row; the value then stays equal to
    // the old one and counts as unchanged.
    if (FTarget) edited.Target = PathFromShown(FSheet.Target, FTarget->text().toStdString());
    if (FWorkDir) edited.WorkDir = PathFromShown(FSheet.WorkDir, FWorkDir->text().toStdString());
    if (FHotKey) edited.HotKey = FHotKey->Key();
    if (!shelldialogs::ApplySheet(FObject, FSheet, edited))
      MessageBox(0, "The changes could not be saved.", FSheet.Title.c_str(), MB_OK | MB_ICONHAND);
    // What is on disk now is what a second Apply compares with.
    TPropertySheet now;
    if (shelldialogs::BuildSheet(FObject, now)) {
      // Only the four editable values are renewed. If the object can no longer be read, the
      // earlier state stays as the basis for the next comparison.
      FSheet.Attributes = now.Attributes;
      FSheet.Target = now.Target;
      FSheet.WorkDir = now.WorkDir;
      FSheet.HotKey = now.HotKey;
    }
  }

  Items FObject;
  TPropertySheet FSheet;
  // The boxes belong to their parent widgets, which live as long as the window, so these pointers
  // need no freeing.
  std::vector<std::pair<QCheckBox*, DWORD>> FBoxes;
  QLineEdit* FTarget = nullptr;
  QLineEdit* FWorkDir = nullptr;
  HotKeyEdit* FHotKey = nullptr;
};

// Sheet windows in the order they were opened. A QPointer turns null when its window is destroyed,
// so entries may be null and must be tested before use.
std::vector<QPointer<SheetWindow>>& OpenSheets() {
  static std::vector<QPointer<SheetWindow>> s;
  return s;
}

// Asks the shell for the object's icon. A failed query returns a null icon, and the page then
// leaves its place empty.
QIcon IconOf(const Items& Object) {
  LPITEMIDLIST list = shellids::Encode(Object);
  QIcon icon;
  SHFILEINFO info;
  if (list && SHGetFileInfo(reinterpret_cast<const char*>(list), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_ICON) &&
      info.hIcon) {
    icon = winpriv::IconFromHandle(info.hIcon);
    // The handle goes; the pixmaps stay with the copy.
    QIcon copy;
    // Pixmaps are fetched in the usual sizes while the handle still exists, because it is
    // destroyed right after.
    for (int s : {16, 32, 48}) copy.addPixmap(icon.pixmap(s, s));
    icon = copy;
    DestroyIcon(info.hIcon);
  }
  FreeList(list);
  return icon;
}

}  // namespace

// The modifiers are written in a fixed order: 0x064B gives "Ctrl + Alt + K". Without a key the
// text is "None" even if modifier bits are set, and a key that is no letter, digit or function key
// appears as "#" and its number.
std::string HotKeyText(WORD HotKey) {
  BYTE vk = static_cast<BYTE>(HotKey & 0xFF), mods = static_cast<BYTE>(HotKey >> 8);
  if (!vk) return "None";
  std::string r;
  if (mods & HOTKEYF_CONTROL) r += "Ctrl + ";
  if (mods & HOTKEYF_SHIFT) r += "Shift + ";
  if (mods & HOTKEYF_ALT) r += "Alt + ";
  if (vk >= VK_F1 && vk <= VK_F1 + 23)
    r += "F" + std::to_string(vk - VK_F1 + 1);
  else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    r += static_cast<char>(vk);
  else
    r += "#" + std::to_string(vk);
  return r;
}

// Returns the first match across the pages in order; the label includes its colon, as in "Type:".
// An absent row and one with an empty value look the same.
std::string SheetValue(const TPropertySheet& Sheet, const std::string& Label) {
  for (const TSheetPage& p : Sheet.Pages)
    for (const TSheetRow& r : p.Rows)
      if (r.Label == Label) return r.Value;
  return "";
}

void SetPropertySheetResponderForTest(const TPropertySheetResponder* Responder) { gResponder = Responder; }

bool GrabPropertySheetForTest(const std::string& File) {
  // Searches from the back, so the sheet opened last is taken and those closed since are skipped.
  for (auto it = OpenSheets().rbegin(); it != OpenSheets().rend(); ++it)
    if (*it) return (*it)->grab().save(QString::fromStdString(File), "PNG");
  return false;
}

void ClosePropertySheetsForTest() {
  // Deleted outright rather than closed, so the windows are gone when this returns and not at a
  // later turn of the event loop.
  for (QPointer<SheetWindow>& w : OpenSheets())
    if (w) delete w.data();
  OpenSheets().clear();
}

namespace shelldialogs {

// The last item of the path decides which sheet is built. Sheet is emptied first, so nothing
// remains from an earlier use; after a false result its contents should not be relied on.
bool BuildSheet(const Items& Object, TPropertySheet& Sheet) {
  Sheet = TPropertySheet();
  if (Object.empty()) return false;
  const Item& last = Object.back();
  switch (last.K) {
    case Kind::Drive: return DriveSheet(last.Text, Sheet);
    case Kind::Name:
    case Kind::Share: return FileSheet(shellids::WinPathOf(Object), Sheet);
    case Kind::Printer: return PrinterSheet(last.Text, Sheet);
    case Kind::RecycleBin: return RecycleBinSheet(Sheet);
    case Kind::RecycledItem: return RecycledItemSheet(last.Text, Sheet);
    case Kind::Network: return NetworkSheet(Sheet);
    default: return false;
  }
}

// Writes only what differs between Old and New, so a value the user left alone is not written back
// over a change made elsewhere. Returns false if any step failed, though earlier steps may already
// have taken effect.
bool ApplySheet(const Items& Object, const TPropertySheet& Old, const TPropertySheet& New) {
  std::string win = shellids::WinPathOf(Object);
  // An object without a Windows path has nothing to save, and that counts as success.
  if (win.empty()) return true;
  bool ok = true;
  if (Old.HasAttributes && (Old.Attributes & kChangeable) != (New.Attributes & kChangeable)) {
    DWORD now = GetFileAttributes(win.c_str());
    // The attributes are read again so that bits outside kChangeable come from the disk. With
    // Archive and System set (0x24) and only Read-only wanted (0x01), the mask 0x23 leaves 0x04
    // and the result is 0x05.
    if (now == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributes(win.c_str(), (now & ~kChangeable) | (New.Attributes & kChangeable)))
      ok = false;
  }
  if (Old.IsShortcut && (Old.Target != New.Target || Old.WorkDir != New.WorkDir || Old.HotKey != New.HotKey)) {
    LinkObject o;
    if (!o.Open(win)) return false;
    if (Old.Target != New.Target) {
      // The target's program, then its arguments, split as a command line is.
      std::vector<std::string> words = SplitCommandLine(New.Target);
      std::string path = words.empty() ? "" : words[0];
      std::string args;
      for (size_t i = 1; i < words.size(); ++i) {
        std::string w = words[i];
        // Splitting removed the quotes, so a word with a blank gets them back; otherwise it would
        // later be read as two arguments.
        if (w.find_first_of(" \t") != std::string::npos) w = "\"" + w + "\"";
        args += (i > 1 ? " " : "") + w;
      }
      // ok stands last so that an earlier failure is kept without the calls being skipped. The
      // lines below use the same order.
      ok = o.Link->SetPath(path.c_str()) == S_OK && o.Link->SetArguments(args.c_str()) == S_OK && ok;
    }
    if (Old.WorkDir != New.WorkDir) ok = o.Link->SetWorkingDirectory(New.WorkDir.c_str()) == S_OK && ok;
    if (Old.HotKey != New.HotKey) ok = o.Link->SetHotkey(New.HotKey) == S_OK && ok;
    // The setters change the link object in memory only; this writes it to the file.
    ok = o.File->Save(win.c_str(), TRUE) == S_OK && ok;
  }
  return ok;
}

// Returns 0 on success or an SE_ERR code. The window is not modal, so 0 means that it was opened,
// not that the user is done with it.
int ShowProperties(const Items& Object) {
  TPropertySheet sheet;
  if (!BuildSheet(Object, sheet)) return SE_ERR_NOASSOC;
  if (gResponder) {
    TPropertySheet edited = sheet;
    // The responder edits a copy, and the untouched sheet serves as the old state. If it returns
    // false nothing is saved, as with Cancel, and the result is still 0.
    if ((*gResponder)(sheet, edited) && !ApplySheet(Object, sheet, edited)) return SE_ERR_ACCESSDENIED;
    return 0;
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return SE_ERR_NOASSOC;
  // Not deleted here: the window destroys itself when it is closed.
  auto* w = new SheetWindow(Object, sheet, IconOf(Object));
  auto& open = OpenSheets();
  // Drops the entries of windows closed since, so the list does not grow with each sheet shown.
  open.erase(std::remove_if(open.begin(), open.end(), [](const QPointer<SheetWindow>& P) { return P.isNull(); }),
             open.end());
  open.push_back(w);
  w->show();
  w->raise();
  w->activateWindow();
  return 0;
}

}  // namespace shelldialogs
