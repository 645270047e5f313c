// The shell's link object: one shortcut in memory, loaded from and saved to a
// .LNK file. The target is kept as the stand-in's items; the file holds it in
// Windows' own forms (shell items, link info), see ShellLink_Format.cpp.
#include "ShellLink.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "Prefix.h"
#include "WinBase.h"
#include "private/Paths.h"
#include "private/ShellFolders.h"
#include "private/ShellIDList.h"
#include "private/ShellLinkFormat.h"

// Windows' own identifiers for this class and these interfaces, so that code written for Windows
// asks for them unchanged.
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

using shellids::Items;
using shellids::Kind;
using namespace winpaths;

// Objects alive now: the constructor of ShellLink raises it and the destructor lowers it.
long gLive = 0;
bool gFailCreate = false;

// Copies S into a caller's buffer, cut so that no character is split.
bool CopyOut(const std::string& S, char* Buffer, int Size) {
  if (!Buffer || Size <= 0) return false;
  // One byte is kept for the #0. If the cut falls on a UTF-8 continuation byte it moves back:
  // "ab\xC3\xA9" into 4 bytes starts with n = 3, finds A9 there, steps to 2 and copies "ab".
  size_t n = std::min(S.size(), static_cast<size_t>(Size) - 1);
  while (n > 0 && n < S.size() && (static_cast<unsigned char>(S[n]) & 0xC0) == 0x80) --n;
  std::memcpy(Buffer, S.data(), n);
  Buffer[n] = '\0';
  return true;
}

// Callers may pass null for a text; it is taken as empty.
std::string Text(const char* S) { return S ? std::string(S) : std::string(); }

// The Linux file of a Windows path when the whole path exists.
bool Existing(const std::string& WinPath, std::string& Linux, struct stat& St) {
  if (WinPath.empty()) return false;
  Walk w = WalkWin(WinPath);
  // stat follows links, so a link whose target is gone counts as missing. Linux is written only on
  // success.
  if (!w.Mapped || w.Existing != w.Parts.Elements.size() || stat(w.Linux.c_str(), &St) != 0) return false;
  Linux = w.Linux;
  return true;
}

bool Exists(const std::string& WinPath) {
  std::string l;
  struct stat st;
  return Existing(WinPath, l, st);
}

// Without a separator the whole path is the base name, while DirName returns "".
std::string BaseName(const std::string& Path, char Sep) {
  size_t s = Path.rfind(Sep);
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

std::string DirName(const std::string& Path, char Sep) {
  size_t s = Path.rfind(Sep);
  return s == std::string::npos ? std::string() : Path.substr(0, s);
}

// Passed by Compose to ToShellItems, which needs these facts for the items it writes. A missing
// file gives the default facts, with Exists as FileFacts sets it.
shelllink::FileFacts FactsOf(const std::string& WinPath) {
  shelllink::FileFacts f;
  std::string linux;
  struct stat st;
  if (!Existing(WinPath, linux, st)) return f;
  f.Exists = true;
  f.Directory = S_ISDIR(st.st_mode);
  // Larger sizes are held at the greatest DWORD instead of wrapping round.
  f.Size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(st.st_size);
  f.WriteTime = st.st_mtim.tv_sec;
  f.AccessTime = st.st_atim.tv_sec;
  std::string dir = DirName(linux, '/');
  // For "/a" DirName gives "", which here means the root folder.
  f.ShortName = ShortNameOf(dir.empty() ? "/" : dir, BaseName(linux, '/'));
  return f;
}

// The items of a path, on-disk spelling for the part that exists; a path that
// does not exist (yet) keeps the rest as written.
bool ItemsOfText(const std::string& Path, Items& Out) {
  Out.clear();
  std::string full = FullWinPath(Path);
  if (full.empty()) return false;
  // The usual case, a path that exists in full. What follows builds the items by hand for the
  // others.
  if (shellids::ItemsOfPath(full, Out)) return true;
  Walk w = WalkWin(full);
  const WinParts& p = w.Parts;
  if (p.K == WinParts::Drive) {
    Out.push_back(shellids::Item::Of(Kind::MyComputer));
    // Letter is lower case here: 'c' - 'a' + 'A' is 'C', the form the item list demands.
    Out.push_back(shellids::Item::Of(Kind::Drive, std::string(1, static_cast<char>(p.Letter - 'a' + 'A'))));
  } else if (p.K == WinParts::Unc) {
    if (!shellids::IsGoodName(p.Server) || !shellids::IsGoodName(p.Share)) return false;
    Out.push_back(shellids::Item::Of(Kind::Network));
    Out.push_back(shellids::Item::Of(Kind::Share, p.Server, p.Share));
  } else {
    return false;
  }
  for (size_t i = 0; i < p.Elements.size(); ++i) {
    // With only "Docs" on disk, "c:\DOCS\new.txt" takes "Docs" from the disk and "new.txt" from
    // the text.
    const std::string& name = w.Mapped && i < w.Existing && i < w.OnDisk.size() ? w.OnDisk[i] : p.Elements[i];
    if (!shellids::IsGoodName(name)) {
      Out.clear();
      return false;
    }
    Out.push_back(shellids::Item::Of(Kind::Name, name));
  }
  return true;
}

// Adds a backslash only where A lacks one: "C:\" and "a" give "C:\a", as "C:" and "a" do. An empty
// side returns the other unchanged.
std::string JoinWin(const std::string& A, const std::string& B) {
  if (B.empty()) return A;
  if (A.empty()) return B;
  return A.back() == '\\' ? A + B : A + "\\" + B;
}

// The path the link info names: the local one, or the share's.
std::string PathOfInfo(const shelllink::LinkInfo& I, bool UncFirst) {
  // Each form counts only if its flag is set and its base is not empty. UncFirst merely sets the
  // preference; the other form is used when the preferred one is missing.
  std::string local = I.HasVolume && !I.LocalBasePath.empty() ? JoinWin(I.LocalBasePath, I.CommonPathSuffix) : "";
  std::string net = I.HasNetwork && !I.NetName.empty() ? JoinWin(I.NetName, I.CommonPathSuffix) : "";
  if (UncFirst) return net.empty() ? local : net;
  return local.empty() ? net : local;
}

// The reverse of PathOfInfo. A drive path goes whole into LocalBasePath with no suffix; a share
// path is split into NetName and the elements below it. An invalid path leaves the info not
// present.
shelllink::LinkInfo InfoOfPath(const std::string& Path) {
  shelllink::LinkInfo i;
  WinParts p = SplitWin(Path);
  if (p.K == WinParts::Drive) {
    std::string root = std::string(1, static_cast<char>(p.Letter - 'a' + 'A')) + ":\\";
    i.Present = i.HasVolume = true;
    // The root is passed with its backslash, as GetDriveType and GetVolumeInformation expect it.
    i.DriveType = GetDriveType(root.c_str());
    char label[MAX_PATH + 1] = {};
    DWORD serial = 0;
    // If this fails the label and serial keep their defaults and the path is still usable.
    if (GetVolumeInformation(root.c_str(), label, sizeof label, &serial, nullptr, nullptr, nullptr, 0)) {
      i.VolumeLabel = label;
      i.DriveSerial = serial;
    }
    i.LocalBasePath = Path;
  } else if (p.K == WinParts::Unc) {
    i.Present = i.HasNetwork = true;
    i.NetName = p.Root;
    for (const std::string& e : p.Elements) i.CommonPathSuffix = JoinWin(i.CommonPathSuffix, e);
  }
  return i;
}

// The path from the folder of LinkPath to Target (".\x", "..\x"); "" across roots.
std::string RelativeTo(const std::string& LinkPath, const std::string& Target) {
  WinParts l = SplitWin(FullWinPath(LinkPath));
  WinParts t = SplitWin(FullWinPath(Target));
  if (l.K == WinParts::Invalid || t.K == WinParts::Invalid || l.K != t.K || !SameName(l.Root, t.Root) ||
      l.Elements.empty())
    return "";
  // Drops the shortcut's own file name, so that the count starts from its folder.
  l.Elements.pop_back();
  size_t common = 0;
  while (common < l.Elements.size() && common < t.Elements.size() && SameName(l.Elements[common], t.Elements[common]))
    ++common;
  std::string r;
  for (size_t i = common; i < l.Elements.size(); ++i) r += "..\\";
  if (r.empty()) r = ".\\";
  // For a link C:\a\b\x.lnk and target C:\a\c\t.exe, common is 1, one "..\" is written for b, then
  // "c" and "\t.exe": "..\c\t.exe". The first element needs no separator because r already ends in
  // one.
  for (size_t i = common; i < t.Elements.size(); ++i) r += (i > common ? "\\" : "") + t.Elements[i];
  return r;
}

// The result is never 0, which Search relies on to tell known attributes from unknown ones.
// Read-only follows the owner's write bit alone.
DWORD AttributesOf(const struct stat& St) {
  DWORD a = S_ISDIR(St.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(St.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

FILETIME ToFileTime(std::uint64_t V) {
  FILETIME f;
  // The cast keeps the low 32 bits: 0x0000000100000002 becomes low 2, high 1.
  f.dwLowDateTime = static_cast<DWORD>(V);
  f.dwHighDateTime = static_cast<DWORD>(V >> 32);
  return f;
}

// Reads a whole small file; false for a missing, special or oversized one.
bool ReadSmallFile(const std::string& Linux, std::string& Out, DWORD& Error) {
  int fd = open(Linux.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Error = ErrnoToWin(errno);
    return false;
  }
  struct stat st;
  // Asked of the open descriptor, so the answer is about the very file that is read below. A
  // folder can be opened read-only and is turned away here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(shelllink::MaxFileSize)) {
    close(fd);
    Error = ERROR_BAD_FORMAT;
    return false;
  }
  Out.clear();
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Taken before close, which may change errno.
      Error = ErrnoToWin(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    Out.append(buf, static_cast<size_t>(n));
    // The file can grow after fstat, so the limit is checked again on what was really read.
    if (Out.size() > shelllink::MaxFileSize) {
      close(fd);
      Error = ERROR_BAD_FORMAT;
      return false;
    }
  }
  close(fd);
  return true;
}

bool HasPifExtension(const std::string& Path) {
  // The name must have at least one character before the extension; ".pif" alone does not count.
  return Path.size() > 4 && strcasecmp(Path.c_str() + Path.size() - 4, ".pif") == 0;
}

// A program by this platform's rule: executable, and an ELF binary or a script.
bool IsProgram(const std::string& Linux, const struct stat& St) {
  // Only the owner's execute bit is looked at.
  if (!S_ISREG(St.st_mode) || !(St.st_mode & S_IXUSR)) return false;
  int fd = open(Linux.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4] = {};
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  // Two bytes are enough for a script's "#!", four are needed for ELF. The literal is split
  // because the E would otherwise be read as another hex digit of \x7F.
  return (n >= 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) || (n >= 2 && head[0] == '#' && head[1] == '!');
}

// A fixed field of a PIF: up to its first #0, trailing blanks dropped.
std::string PifField(const std::string& B, size_t Off, size_t Width) {
  // substr throws when Off lies beyond the end, so the caller must check the size first, as
  // ParsePif does.
  std::string s = B.substr(Off, Width);
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return shelllink::FromAnsi(s.data(), s.size());
}

// Writes a file beside its place and renames it over, so that a reader never
// sees half of it.
DWORD WriteWhole(const std::string& WinPath, const std::string& Bytes) {
  Walk w = WalkWin(WinPath);
  if (!w.Mapped || w.Parts.Elements.empty()) return ERROR_PATH_NOT_FOUND;
  // Only the last element may be missing. With three elements, Existing 2 passes, while Existing 1
  // means that the folder is not there.
  if (w.Existing + 1 < w.Parts.Elements.size()) return ERROR_PATH_NOT_FOUND;
  std::string target = w.Linux;
  struct stat st;
  bool existed = false;
  if (lstat(target.c_str(), &st) == 0) {
    // Follows a link to its file, so that the rename replaces that file and the link survives. If
    // the link leads nowhere realpath fails, and the link itself is replaced.
    if (S_ISLNK(st.st_mode)) {
      char* real = realpath(target.c_str(), nullptr);
      if (real) {
        target = real;
        free(real);
      }
    }
    // Also refills st with the file behind the link; its mode is needed for fchmod below.
    if (stat(target.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
      existed = true;
    }
  }
  // In the same folder because rename cannot cross file systems. "/d/a.lnk" in process 42 is
  // written as "/d/.a.lnk.42.tmp".
  std::string tmp = DirName(target, '/') + "/." + BaseName(target, '/') + "." + std::to_string(getpid()) + ".tmp";
  // O_EXCL makes this fail if the temporary name is already taken, so nothing of that name is
  // overwritten.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToWin(errno);
  // The rename brings in a new file, which would otherwise lose the permissions of the one it
  // replaces.
  if (existed) fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  int err = 0;
  while (done < Bytes.size()) {
    ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing is treated as a full disk; otherwise the loop would not end.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (!err && fsync(fd) != 0) err = errno;
  // close can report a late write error; an earlier error is kept in preference.
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    // The old file is still untouched at this point, only the temporary one has to go.
    unlink(tmp.c_str());
    return ErrnoToWin(err);
  }
  return ERROR_SUCCESS;
}

// Looks for a moved file or folder by its name, nearest folders first, within
// a budget of entries and time (the search may reach the whole file system).
class Finder {
public:
  std::string Name;
  int Kind = 0;  // 1 file, 2 folder, 0 either
  // When false a match on the name is at best a weak one.
  bool SizeKnown = false;
  DWORD Size = 0;
  std::string Exact, Weak;  // Windows paths: same name and size; same name

  // The clock starts with the object, and the budget and the folders seen belong to it too: all
  // Search calls on one Finder share them.
  Finder() : FDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(3)) {}

  // Searches the tree below a folder, MaxDepth levels deep. True once an exact
  // match is found or the budget is spent.
  bool Search(const std::string& Win, const std::string& Linux) {
    // A queue makes the search breadth-first, so shallow matches are met before deep ones. Each
    // entry holds the folder's Windows path, its Linux path and its depth.
    std::deque<std::pair<std::pair<std::string, std::string>, int>> queue;
    queue.push_back({{Win, Linux}, 0});
    while (!queue.empty()) {
      auto [dirs, depth] = queue.front();
      queue.pop_front();
      // True only tells the caller to stop; whether something was found is in Exact and Weak.
      if (Spent()) return true;
      struct stat st;
      if (stat(dirs.second.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      // Device and inode identify a folder whatever path led to it. Searching a parent after its
      // child therefore does not read the child again.
      if (!FSeen.insert({st.st_dev, st.st_ino}).second) continue;
      DIR* d = opendir(dirs.second.c_str());
      if (!d) continue;
      std::vector<std::string> names;
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
      // readdir gives no fixed order; sorting makes the same tree give the same match each time.
      std::sort(names.begin(), names.end());
      for (const std::string& n : names) {
        if (FBudget == 0) return true;
        --FBudget;
        std::string childLinux = JoinLinux(dirs.second, n);
        const std::string wn = LinuxNameToWin(n);
        std::string childWin = JoinWin(dirs.first, wn);
        struct stat lst, cst;
        if (lstat(childLinux.c_str(), &lst) != 0) continue;
        // Names are compared in their Windows form. stat follows links, so a link to a file
        // matches as that file.
        if (SameName(wn, Name) && stat(childLinux.c_str(), &cst) == 0) {
          bool dir = S_ISDIR(cst.st_mode);
          // Kind 2 needs a folder and Kind 1 a file: for Kind 1 and a file both sides are false,
          // hence equal.
          if (Kind == 0 || (Kind == 2) == dir) {
            // Size is a DWORD, so only the low 32 bits are compared. A folder never becomes an
            // exact match.
            if (!dir && SizeKnown && static_cast<DWORD>(cst.st_size) == Size) {
              Exact = childWin;
              return true;
            }
            // The first weak match stays, being the nearest; the search goes on for an exact one.
            if (Weak.empty()) Weak = childWin;
          }
        }
        // Uses the lstat result, so links to folders are not entered. The start has depth 0, and
        // folders at depth 4 are read but theirs are not queued.
        if (S_ISDIR(lst.st_mode) && depth < MaxDepth) queue.push_back({{childWin, childLinux}, depth + 1});
      }
    }
    return false;
  }

private:
  static constexpr int MaxDepth = 4;
  // Counts directory entries looked at, not folders.
  size_t FBudget = 50000;
  std::chrono::steady_clock::time_point FDeadline;
  std::set<std::pair<dev_t, ino_t>> FSeen;
  // Checked once per folder, so a large folder may run past the deadline; the entry budget is also
  // tested for each name.
  bool Spent() const { return FBudget == 0 || std::chrono::steady_clock::now() > FDeadline; }
};

// The existing folders from the nearest existing one of Path up to its root.
std::vector<std::pair<std::string, std::string>> ExistingAncestors(const std::string& Path) {
  std::vector<std::pair<std::string, std::string>> out;
  Walk w = WalkWin(Path);
  if (!w.Mapped) return out;
  std::string win = w.Parts.Root + "\\";
  std::string linux = w.Base;
  std::vector<std::pair<std::string, std::string>> chain{{win, linux}};
  // The last element, the file or folder itself, is left out even if it exists. The two paths grow
  // side by side, each in its own spelling.
  for (size_t i = 0; i < w.Existing && i + 1 < w.Parts.Elements.size() && i < w.OnDisk.size(); ++i) {
    win = JoinWin(win, w.OnDisk[i]);
    linux = JoinLinux(linux, w.LinuxNames[i]);
    chain.push_back({win, linux});
  }
  // Nearest first: for C:\a\b\t.txt with only C:\a present the result is C:\a, then C:\.
  out.assign(chain.rbegin(), chain.rend());
  return out;
}

// A DOS program's PIF: its program, folder, parameters and title.
bool ParsePif(const std::string& B, shelllink::LinkFile& F) {
  // Guards all the PifField calls below, the last of which ends at 0xA5 + 64 = 0xE5.
  if (B.size() < 0x171) return false;
  std::string program = PifField(B, 0x24, 63);
  WinParts p = SplitWin(program);
  // Load has already offered F to shelllink::Parse; this clears whatever that attempt left in it.
  F = shelllink::LinkFile();
  // No ID list is set, so Apply takes the target from this link info.
  if (p.K != WinParts::Invalid) F.Info = InfoOfPath(FullWinPath(program));
  F.Description = PifField(B, 0x02, 30);
  F.WorkingDir = PifField(B, 0x65, 64);
  F.Arguments = PifField(B, 0xA5, 64);
  return true;
}

// Targets set by SetPath, SetIDList or Resolve go through SetTarget, which drops all that was
// known of the old one. Load replaces the whole state through Apply, and Save turns it back into a
// file through Compose. FTargetChanged decides between writing back loaded target data and
// building it anew.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
  ShellLink() { ++gLive; }
  ~ShellLink() { --gLive; }

  // ---- IUnknown
  HRESULT QueryInterface(REFIID Riid, void** Object) override {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    // Both bases contain an IUnknown. Asking for it must give the same pointer each time, as COM
    // compares objects by it, so it always goes through IShellLinkA.
    if (Riid == IID_IUnknown || Riid == IID_IShellLinkA)
      *Object = static_cast<IShellLinkA*>(this);
    else if (Riid == IID_IPersistFile)
      *Object = static_cast<IPersistFile*>(this);
    else
      return E_NOINTERFACE;
    ++FRefs;
    return S_OK;
  }
  unsigned long AddRef() override { return ++FRefs; }
  unsigned long Release() override {
    // Kept in a local because FRefs is gone after the delete.
    unsigned long r = --FRefs;
    if (r == 0) delete this;
    return r;
  }

  // ---- IShellLinkA
  HRESULT GetPath(char* File, int Size, WIN32_FIND_DATA* FindData, DWORD Flags) override {
    if (!File || Size <= 0) return E_INVALIDARG;
    std::string path = FPath;
    // The share's path is known only from a loaded file, and only holds while the target is still
    // the loaded one.
    if ((Flags & SLGP_UNCPRIORITY) && !FTargetChanged && FInfo.HasNetwork) path = PathOfInfo(FInfo, true);
    if ((Flags & SLGP_SHORTPATH) && !path.empty()) {
      char buf[MAX_PATH + 1];
      DWORD n = GetShortPathName(path.c_str(), buf, sizeof buf);
      // A result as large as the buffer means it did not fit; the long path is then kept.
      if (n > 0 && n < sizeof buf) path = buf;
    }
    if (FindData) {
      *FindData = WIN32_FIND_DATA();
      if (!path.empty()) {
        std::string linux;
        struct stat st;
        // An existing target is described from the disk, a missing one from what the shortcut's
        // header remembered.
        if (Existing(path, linux, st)) {
          FindData->dwFileAttributes = AttributesOf(st);
          // The modification time stands for the creation time as well.
          FindData->ftCreationTime = ToFileTime(shelllink::FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
          FindData->ftLastWriteTime = FindData->ftCreationTime;
          FindData->ftLastAccessTime = ToFileTime(shelllink::FileTimeOf(st.st_atim.tv_sec, st.st_atim.tv_nsec));
          FindData->nFileSizeLow = static_cast<DWORD>(st.st_size);
          FindData->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
        } else {
          FindData->dwFileAttributes = FAttributes;
          FindData->ftCreationTime = ToFileTime(FCreation);
          FindData->ftLastAccessTime = ToFileTime(FAccess);
          FindData->ftLastWriteTime = ToFileTime(FWrite);
          FindData->nFileSizeLow = FSize;
        }
        // Taken from path after any shortening, so with SLGP_SHORTPATH this can be the short name.
        CopyOut(BaseName(path, '\\'), FindData->cFileName, MAX_PATH);
      }
    }
    CopyOut(path, File, Size);
    // S_FALSE with an empty text tells of a link without a target or with one that has no path.
    return path.empty() ? S_FALSE : S_OK;
  }

  // The caller owns the returned list. S_FALSE means no target; E_FAIL means that a loaded ID list
  // exists but could not be turned into items.
  HRESULT GetIDList(LPITEMIDLIST* List) override {
    if (!List) return E_POINTER;
    *List = nullptr;
    if (!FHasTarget) return S_FALSE;
    if (!FItemsKnown) return E_FAIL;
    *List = shellids::Encode(FItems);
    return *List ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT SetIDList(LPCITEMIDLIST List) override {
    Items items;
    // A refused list leaves the object as it was. An empty list, just its end mark, is accepted.
    if (!List || !shellids::DecodeAbsolute(List, items)) return E_INVALIDARG;
    SetTarget(items);
    return S_OK;
  }

  HRESULT GetDescription(char* Name, int Size) override { return Get(FDescription, Name, Size); }
  HRESULT SetDescription(const char* Name) override { return Set(FDescription, Name); }
  HRESULT GetWorkingDirectory(char* Dir, int Size) override { return Get(FWorkingDir, Dir, Size); }
  HRESULT SetWorkingDirectory(const char* Dir) override { return Set(FWorkingDir, Dir); }
  HRESULT GetArguments(char* Args, int Size) override { return Get(FArguments, Args, Size); }
  HRESULT SetArguments(const char* Args) override { return Set(FArguments, Args); }

  HRESULT GetHotkey(WORD* HotKey) override {
    if (!HotKey) return E_POINTER;
    *HotKey = FHotKey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD HotKey) override {
    // Compared before the assignment, while the old value is still there; setting the same value
    // does not make the link dirty.
    Touch(FHotKey != HotKey);
    FHotKey = HotKey;
    return S_OK;
  }
  HRESULT GetShowCmd(int* ShowCmd) override {
    if (!ShowCmd) return E_POINTER;
    *ShowCmd = FShowCmd;
    return S_OK;
  }
  HRESULT SetShowCmd(int ShowCmd) override {
    Touch(FShowCmd != ShowCmd);
    FShowCmd = ShowCmd;
    return S_OK;
  }
  HRESULT GetIconLocation(char* IconPath, int Size, int* Index) override {
    // Checked before anything is written, so a failed call leaves both outputs alone.
    if (!IconPath || Size <= 0 || !Index) return E_INVALIDARG;
    CopyOut(FIconLocation, IconPath, Size);
    *Index = FIconIndex;
    return S_OK;
  }
  HRESULT SetIconLocation(const char* IconPath, int Index) override {
    std::string s = Text(IconPath);
    Touch(s != FIconLocation || Index != FIconIndex);
    FIconLocation = s;
    FIconIndex = Index;
    return S_OK;
  }
  HRESULT SetRelativePath(const char* PathRel, DWORD) override {
    // Not the relative path itself but the place it is counted from: Compose uses it instead of
    // the file name being saved. Load clears it.
    FRelativeBase = FullWinPath(Text(PathRel));
    Touch(true);
    return S_OK;
  }

  HRESULT Resolve(HWND, DWORD Flags) override {
    // A target without a path has nothing to look for and counts as resolved.
    if (FPath.empty() || Exists(FPath)) return S_OK;
    std::string found;
    // Beside the shortcut, where its relative path leads (both moved together).
    if (!FRelativePath.empty() && !FFileName.empty()) {
      // SetTarget empties FRelativePath, so this step serves only a target still as loaded.
      std::string dir = DirName(FFileName, '\\');
      std::string candidate = FullWinPath(JoinWin(dir, FRelativePath));
      if (!candidate.empty() && Exists(candidate)) found = candidate;
    }
    // The costly way, only after the relative path has failed.
    if (found.empty()) found = Search();
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    Items items;
    if (!ItemsOfText(found, items)) return E_FAIL;
    SetTarget(items);
    // The outcome is not passed on: the new target holds in memory either way, and FDirty stays
    // set when the file could not be written.
    if ((Flags & SLR_UPDATE) && FReadWrite && !FFileName.empty()) Save(nullptr, TRUE);
    return S_OK;
  }

  HRESULT SetPath(const char* File) override {
    Items items;
    // The path need not exist; ItemsOfText builds items for it all the same.
    if (!File || !*File || !ItemsOfText(File, items)) return E_INVALIDARG;
    SetTarget(items);
    return S_OK;
  }

  // ---- IPersistFile
  HRESULT GetClassID(CLSID* ClassID) override {
    if (!ClassID) return E_POINTER;
    *ClassID = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return FDirty ? S_OK : S_FALSE; }

  HRESULT Load(const char* FileName, DWORD Mode) override {
    std::string name = FullWinPath(Text(FileName));
    if (name.empty()) return E_INVALIDARG;
    std::string linux;
    struct stat st;
    if (!Existing(name, linux, st)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    shelllink::LinkFile f;
    bool pif = HasPifExtension(name);
    // An executable under a PIF name is not parsed: it becomes the target itself.
    if (pif && IsProgram(linux, st)) {
      // The stand-in's programs under PIF names are what such a file names.
      f.HasIDList = false;
      f.Info = InfoOfPath(name);
    } else {
      std::string bytes;
      DWORD err = 0;
      if (!ReadSmallFile(linux, bytes, err)) return HRESULT_FROM_WIN32(err);
      // The shortcut format is tried first even under a PIF name. If it fits, pif is cleared and
      // the file may be written again; if not, only a PIF name gets the second attempt.
      if (!shelllink::Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), f)) {
        if (!pif || !ParsePif(bytes, f)) return E_FAIL;
      } else {
        pif = false;
      }
    }
    // The object is changed only from here on, so a load that fails keeps the previous state.
    Apply(f);
    FFileName = name;
    // A PIF is never rewritten as a shortcut.
    FReadWrite = !pif && (Mode & (STGM_WRITE | STGM_READWRITE)) != 0;
    FDirty = false;
    return S_OK;
  }

  HRESULT Save(const char* FileName, BOOL Remember) override {
    // Null means the file last loaded or remembered; without one there is nothing to save to.
    std::string name = FileName ? FullWinPath(FileName) : FFileName;
    if (name.empty()) return E_INVALIDARG;
    shelllink::LinkFile f;
    if (!Compose(name, f)) return E_FAIL;
    std::string bytes;
    if (!shelllink::Build(f, bytes)) return E_INVALIDARG;
    DWORD err = WriteWhole(name, bytes);
    if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
    shellfolders::Changed(WinToLinux(name));
    // Saving a copy, with a name and Remember false, keeps both the old file name and the dirty
    // mark.
    if (Remember || !FileName) {
      FFileName = name;
      FDirty = false;
    }
    return S_OK;
  }

private:
  // The creator's own reference, given up at the end of CoCreateInstance.
  unsigned long FRefs = 1;
  // The target: the stand-in's items (when understood), its path ("" for a
  // virtual object), Windows' bytes as loaded (written back unchanged while the
  // target is not changed) and the link info as loaded.
  bool FHasTarget = false;
  bool FItemsKnown = false;
  Items FItems;
  std::string FPath;
  std::string FRawIDList;
  shelllink::LinkInfo FInfo;
  // Set by SetTarget and cleared by Apply. Saving does not clear it.
  bool FTargetChanged = false;
  // What the header tells of the target.
  DWORD FAttributes = 0;
  std::uint64_t FCreation = 0, FAccess = 0, FWrite = 0;
  DWORD FSize = 0;
  std::string FDescription, FRelativePath, FRelativeBase, FWorkingDir, FArguments, FIconLocation;
  int FIconIndex = 0;
  int FShowCmd = SW_SHOWNORMAL;
  WORD FHotKey = 0;
  // A full Windows path, empty until a Load or a remembered Save.
  std::string FFileName;
  // Set by Load alone. A link that was never loaded stays false, and Resolve does not save it by
  // itself.
  bool FReadWrite = false;
  bool FDirty = false;

  // Can only raise the mark; Load and Save are what lower it.
  void Touch(bool Changed) {
    if (Changed) FDirty = true;
  }

  HRESULT Get(const std::string& S, char* Buffer, int Size) {
    return CopyOut(S, Buffer, Size) ? S_OK : E_INVALIDARG;
  }
  HRESULT Set(std::string& Field, const char* S) {
    std::string v = Text(S);
    Touch(v != Field);
    Field = v;
    return S_OK;
  }

  void SetTarget(const Items& L) {
    FHasTarget = true;
    FItemsKnown = true;
    FItems = L;
    // Derived from the items, so path and items cannot disagree.
    FPath = shellids::WinPathOf(L);
    // From here on everything that described the old target is dropped, or Compose and GetPath
    // would mix it with the new one.
    FRawIDList.clear();
    FInfo = shelllink::LinkInfo();
    FRelativePath.clear();
    FTargetChanged = true;
    FDirty = true;
    // Zero stays for a missing target and means unknown: Search then accepts files and folders
    // alike.
    FAttributes = 0;
    FCreation = FAccess = FWrite = 0;
    FSize = 0;
    std::string linux;
    struct stat st;
    if (Existing(FPath, linux, st)) {
      FAttributes = AttributesOf(st);
      FCreation = FWrite = shelllink::FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
      FAccess = shelllink::FileTimeOf(st.st_atim.tv_sec, st.st_atim.tv_nsec);
      FSize = S_ISDIR(st.st_mode) ? 0 : static_cast<DWORD>(st.st_size);
    }
  }

  // The loaded file becomes the object's state. The target comes from the ID
  // list when it is understood, else from the link info.
  void Apply(const shelllink::LinkFile& F) {
    FHasTarget = false;
    FItemsKnown = false;
    FItems.clear();
    FPath.clear();
    FRawIDList.clear();
    FInfo = F.Info;
    FTargetChanged = false;
    if (F.HasIDList) {
      FHasTarget = true;
      // Kept even if the items are not understood, so that saving an unchanged target loses
      // nothing.
      FRawIDList = F.IDList;
      Items items;
      if (shelllink::FromShellItems(reinterpret_cast<const BYTE*>(F.IDList.data()), F.IDList.size(), items)) {
        std::string path = shellids::WinPathOf(items);
        Items onDisk;
        // Gives names the spelling now on disk. If that fails the items from the file are used as
        // they are.
        if (!path.empty() && ItemsOfText(path, onDisk)) items = onDisk;
        FItems = items;
        FItemsKnown = true;
        FPath = shellids::WinPathOf(items);
      }
    }
    // Also reached when an ID list was present but not understood. The raw bytes stay, and Compose
    // still writes them while the target is unchanged.
    if (!FItemsKnown && F.Info.Present) {
      Items items;
      std::string path = PathOfInfo(F.Info, false);
      if (!path.empty() && ItemsOfText(path, items)) {
        FHasTarget = true;
        FItems = items;
        FItemsKnown = true;
        FPath = shellids::WinPathOf(items);
      }
    }
    FAttributes = F.FileAttributes;
    FCreation = F.CreationTime;
    FAccess = F.AccessTime;
    FWrite = F.WriteTime;
    FSize = F.FileSize;
    FDescription = F.Description;
    FRelativePath = F.RelativePath;
    FRelativeBase.clear();
    FWorkingDir = F.WorkingDir;
    FArguments = F.Arguments;
    FIconLocation = F.IconLocation;
    FIconIndex = F.IconIndex;
    FShowCmd = static_cast<int>(F.ShowCmd);
    FHotKey = F.HotKey;
  }

  bool Compose(const std::string& Name, shelllink::LinkFile& F) {
    if (FHasTarget) {
      // Windows' own bytes can hold more than the items do, so they are preferred as long as they
      // still describe the target. Otherwise new ones are built, which needs known items.
      if (!FTargetChanged && !FRawIDList.empty()) {
        F.IDList = FRawIDList;
      } else if (!FItemsKnown || !shelllink::ToShellItems(FItems, FactsOf, F.IDList)) {
        return false;
      }
      F.HasIDList = true;
    }
    F.FileAttributes = FAttributes;
    F.CreationTime = FCreation;
    F.AccessTime = FAccess;
    F.WriteTime = FWrite;
    F.FileSize = FSize;
    std::string linux;
    struct stat st;
    // A target that exists refreshes the header at each save; for a missing one the remembered
    // values go out again, which a later search needs.
    if (Existing(FPath, linux, st)) {
      F.FileAttributes = AttributesOf(st);
      F.CreationTime = F.WriteTime = shelllink::FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
      F.AccessTime = shelllink::FileTimeOf(st.st_atim.tv_sec, st.st_atim.tv_nsec);
      F.FileSize = S_ISDIR(st.st_mode) ? 0 : static_cast<DWORD>(st.st_size);
    }
    // Loaded info is kept, even with the target gone, since its volume details could not be had
    // again.
    if (!FTargetChanged && FInfo.Present)
      F.Info = FInfo;
    else if (!FPath.empty())
      F.Info = InfoOfPath(FPath);
    F.RelativePath = FRelativePath;
    if (!FPath.empty()) {
      std::string rel = RelativeTo(FRelativeBase.empty() ? Name : FRelativeBase, FPath);
      // An empty result means different roots. An unchanged target then keeps its loaded relative
      // path, a changed one gets none.
      if (!rel.empty() || FTargetChanged) F.RelativePath = rel;
    }
    F.Description = FDescription;
    F.WorkingDir = FWorkingDir;
    F.Arguments = FArguments;
    F.IconLocation = FIconLocation;
    F.IconIndex = FIconIndex;
    F.ShowCmd = static_cast<DWORD>(FShowCmd);
    F.HotKey = FHotKey;
    return true;
  }

  std::string Search() {
    Finder f;
    f.Name = BaseName(FPath, '\\');
    if (f.Name.empty()) return "";
    // Zero attributes leave Kind at 0, which takes files and folders.
    if (FAttributes != 0) f.Kind = (FAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
    // Only a known file has a size worth comparing; otherwise each match stays a weak one.
    f.SizeKnown = f.Kind == 1;
    f.Size = FSize;
    std::vector<std::pair<std::string, std::string>> starts = ExistingAncestors(FPath);
    // The shortcut's own folder comes right after the target's nearest folder.
    if (!FFileName.empty()) {
      auto own = ExistingAncestors(FFileName);
      if (!own.empty()) starts.insert(starts.begin() + (starts.empty() ? 0 : 1), own.front());
    }
    // Matches near the old place win over matches farther off.
    for (const auto& [win, linux] : starts)
      if (f.Search(win, linux) || !f.Weak.empty()) break;
    // The loop ends with the first start that gave any match, so a name match nearby beats an
    // exact one farther off. Within one start the exact match wins.
    return !f.Exact.empty() ? f.Exact : f.Weak;
  }
};

}  // namespace

HRESULT CoCreateInstance(REFCLSID ClassID, IUnknown* Outer, DWORD, REFIID Riid, void** Object) {
  if (!Object) return E_POINTER;
  *Object = nullptr;
  // The object cannot be made part of another one.
  if (Outer) return CLASS_E_NOAGGREGATION;
  if (!(ClassID == CLSID_ShellLink)) return REGDB_E_CLASSNOTREG;
  if (gFailCreate) return E_OUTOFMEMORY;
  auto* link = new ShellLink();
  // A success adds a second reference, so the Release below leaves the caller the only one. If the
  // interface is not supported, that Release destroys the object and Object stays null.
  HRESULT hr = link->QueryInterface(Riid, Object);
  link->Release();
  return hr;
}

long ShellLinkLiveCount() { return gLive; }
// Stays in force until called with false; each creation of a link then reports E_OUTOFMEMORY.
void ShellLinkFailCreateForTest(bool Fail) { gFailCreate = Fail; }
