// Drives: the letters of the prefix's dosdevices/, their types from the registry
// or the mount table, volume labels and free space.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "WinReg.h"
#include "private/Paths.h"

using namespace winpaths;

namespace {

// Answers the Windows drive calls (which letters exist, drive type, volume label and sizes) from
// the prefix's dosdevices/ links, the registry and Linux's mount table. The calls that take a root
// first pass it through ParseRoot, then turn it into a Linux path with DriveTarget or UncTarget.
// For the type, the registry comes first; failing that, MountOf finds the mount holding the target
// and TypeOfFs classifies it. No state is kept here: links, registry and mount table are read anew
// on every call.
struct Mount {
  std::string Point;
  std::string FsType;
  std::string Source;
  unsigned Major = 0, Minor = 0;
};

// Mount points escape blanks and the like as \ooo.
std::string Unescape(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    // Takes the backslash and three octal digits as one byte: "My\040Disk" becomes "My Disk", as
    // octal 040 is 32, a blank. The loop's own ++i steps over the backslash, so only 3 is added.
    if (S[i] == '\\' && i + 3 < S.size() && std::isdigit(static_cast<unsigned char>(S[i + 1]))) {
      out += static_cast<char>(std::stoi(S.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += S[i];
    }
  }
  return out;
}

// The character after the prefix must be a slash, so "/home/ann" is under "/home" but "/homework"
// is not. "/" needs its own case because it already ends in the slash that the general test looks
// for.
bool Under(const std::string& Path, const std::string& Dir) {
  if (Dir == "/") return true;
  return Path == Dir || (Path.size() > Dir.size() && Path.compare(0, Dir.size(), Dir) == 0 && Path[Dir.size()] == '/');
}

// The whole of a /proc file, read in a few calls (its size is not known before).
std::string ReadProcFile(const char* Name) {
  std::string out;
  int fd = open(Name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried; any other error ends the loop and returns what
    // was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

// The next blank-separated field of a mountinfo line.
std::string_view NextField(std::string_view& Line) {
  size_t start = Line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    Line = {};
    return {};
  }
  size_t end = Line.find(' ', start);
  std::string_view f = Line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // Line keeps its leading blank, which the next call skips. An empty result therefore means the
  // line is used up.
  Line = end == std::string_view::npos ? std::string_view() : Line.substr(end);
  return f;
}

// The mount that holds Path (the last one mounted over the longest point).
bool MountOf(const std::string& Path, Mount& Out) {
  // The string_views below point into this string, so it must outlive the loop.
  const std::string table = ReadProcFile("/proc/self/mountinfo");
  std::string_view rest(table);
  bool found = false;
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    std::string_view f[6];
    int n = 0;
    while (n < 6 && !(f[n] = NextField(line)).empty()) ++n;
    // A line with fewer than six fields is skipped. Of the six, f[2] is the device's major:minor
    // and f[4] the mount point.
    if (n < 6) continue;
    std::string point = Unescape(std::string(f[4]));
    // Only a strictly shorter point is rejected, so at equal length the later line replaces the
    // earlier one. For "/home/ann/x" with "/" and "/home" mounted, "/home" wins in whichever order
    // they come.
    if (!Under(Path, point) || (found && point.size() < Out.Point.size())) continue;
    // Optional fields end with a lone "-"; the file system's type and source follow.
    std::string_view tag;
    // The number of optional fields varies, so the type can't be found by counting from the start
    // of the line.
    while (!(tag = NextField(line)).empty() && tag != "-") {
    }
    std::string_view fs = NextField(line);
    if (fs.empty()) continue;
    Mount m;
    m.FsType = std::string(fs);
    m.Source = std::string(NextField(line));
    m.Point = std::move(point);
    std::sscanf(std::string(f[2]).c_str(), "%u:%u", &m.Major, &m.Minor);
    Out = std::move(m);
    found = true;
  }
  return found;
}

std::string RealPath(const std::string& Path) {
  char buf[PATH_MAX];
  if (!realpath(Path.c_str(), buf)) return "";
  return buf;
}

bool ReadFlag(const std::string& File) {
  std::ifstream in(File);
  int v = 0;
  return (in >> v) && v != 0;
}

// A block device on a USB path, or one that says it is removable.
bool IsRemovableDevice(unsigned Major, unsigned Minor) {
  // Major 0 marks file systems without a block device of their own, so there is nothing to look up
  // in sysfs.
  if (Major == 0) return false;
  std::string dev = RealPath("/sys/dev/block/" + std::to_string(Major) + ":" + std::to_string(Minor));
  if (dev.empty()) return false;
  if (dev.find("/usb") != std::string::npos) return true;
  if (ReadFlag(dev + "/removable")) return true;
  struct stat st;
  // A partition's directory lies inside its disk's, and the removable flag belongs to the disk:
  // for .../sdb/sdb1 the flag is read from .../sdb/removable.
  if (stat((dev + "/partition").c_str(), &st) == 0) {
    size_t slash = dev.rfind('/');
    return slash != std::string::npos && ReadFlag(dev.substr(0, slash) + "/removable");
  }
  return false;
}

// Goes by the file system's name first and asks sysfs about the device only when no name matches.
// Anything unrecognised counts as fixed.
UINT TypeOfFs(const Mount& M) {
  static const char* const remote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p"};
  for (const char* r : remote)
    if (M.FsType == r) return DRIVE_REMOTE;
  if (M.FsType == "iso9660" || M.FsType == "udf") return DRIVE_CDROM;
  if (M.FsType == "tmpfs" || M.FsType == "ramfs") return DRIVE_RAMDISK;
  if (IsRemovableDevice(M.Major, M.Minor)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// HKEY_LOCAL_MACHINE\System\Drives, "C:" = "remote" ...: the user's word wins.
UINT TypeFromRegistry(char Letter) {
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, KEY_READ, &key) != ERROR_SUCCESS) return DRIVE_UNKNOWN;
  char name[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(Letter))), ':', 0};
  BYTE data[64] = {};
  // One byte less than the zeroed buffer, so the text stays terminated even if the stored value
  // has no ending zero.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return DRIVE_UNKNOWN;
  std::string v(reinterpret_cast<char*>(data), strnlen(reinterpret_cast<char*>(data), size));
  static const struct {
    const char* Name;
    UINT Type;
  } names[] = {{"remote", DRIVE_REMOTE}, {"removable", DRIVE_REMOVABLE}, {"fixed", DRIVE_FIXED},
               {"cdrom", DRIVE_CDROM},   {"ramdisk", DRIVE_RAMDISK}};
  for (const auto& n : names)
    if (strcasecmp(v.c_str(), n.Name) == 0) return n.Type;
  // An unrecognised word acts like a missing value, and GetDriveType goes on to the mount table.
  return DRIVE_UNKNOWN;
}

// The root a drive call names: NULL is the current directory's; only a root
// (with or without its backslash) is one.
bool ParseRoot(const char* Root, WinParts& P) {
  std::string r;
  if (Root && *Root) {
    r = Root;
  } else {
    char buf[MAX_PATH + 1];
    if (GetCurrentDirectory(sizeof buf, buf) == 0) return false;
    r = buf;
  }
  // A bare "C:" gets its backslash first, since in Windows paths a letter and colon alone mean the
  // drive's current directory rather than its root.
  std::string full = FullWinPath(r.size() == 2 && r[1] == ':' ? r + "\\" : r);
  if (full.empty()) return false;
  P = SplitWin(full);
  // Elements are the path's parts below the root, so "C:\" passes and "C:\Temp" fails.
  return P.K != WinParts::Invalid && P.Elements.empty();
}

std::string RootTarget(const WinParts& P) {
  return P.K == WinParts::Drive ? DriveTarget(P.Letter) : UncTarget(P.Server, P.Share);
}

}  // namespace

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  std::string dos = PrefixDir() + "/dosdevices/";
  for (int i = 0; i < 26; ++i) {
    std::string link = dos + static_cast<char>('a' + i) + ":";
    struct stat st;
    // lstat looks at the link itself, so a letter whose target is gone still counts. Bit 0 is A,
    // so a lone "c:" gives 1 << 2 = 4.
    if (lstat(link.c_str(), &st) == 0) mask |= 1u << i;
  }
  return mask;
}

UINT GetDriveType(const char* RootPathName) {
  WinParts p;
  if (!ParseRoot(RootPathName, p)) return DRIVE_NO_ROOT_DIR;
  if (p.K == WinParts::Unc) return UncTarget(p.Server, p.Share).empty() ? DRIVE_NO_ROOT_DIR : DRIVE_REMOTE;
  struct stat st;
  std::string link = PrefixDir() + "/dosdevices/" + std::string(1, p.Letter) + ":";
  if (lstat(link.c_str(), &st) != 0) return DRIVE_NO_ROOT_DIR;
  // Asked before the target is resolved, so a type set in the registry holds even when DriveTarget
  // finds nothing.
  if (UINT t = TypeFromRegistry(p.Letter); t != DRIVE_UNKNOWN) return t;
  std::string target = DriveTarget(p.Letter);
  if (target.empty()) return DRIVE_NO_ROOT_DIR;
  Mount m;
  if (!MountOf(target, m)) return DRIVE_FIXED;
  return TypeOfFs(m);
}

BOOL GetVolumeInformation(const char* RootPathName, char* VolumeName, DWORD VolumeNameSize, DWORD* SerialNumber,
                          DWORD* MaxComponentLength, DWORD* FileSystemFlags, char* FileSystemName,
                          DWORD FileSystemNameSize) {
  WinParts p;
  if (!ParseRoot(RootPathName, p)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::string target = RootTarget(p);
  if (target.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // A disk is in the drive when its root can be read.
  int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || access(target.c_str(), R_OK | X_OK) != 0) {
    if (fd >= 0) close(fd);
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  char label[FSLABEL_MAX + 1] = {};
  // A file system that can't report a label gives an empty one; the call still succeeds.
  if (ioctl(fd, FS_IOC_GETFSLABEL, label) != 0) label[0] = 0;
  label[FSLABEL_MAX] = 0;
  struct statvfs vfs;
  bool haveVfs = fstatvfs(fd, &vfs) == 0;
  // Closed before the size checks below, so their early returns leave no descriptor open.
  close(fd);
  Mount m;
  std::string fsType = MountOf(target, m) ? m.FsType : std::string();
  if (VolumeName && VolumeNameSize) {
    // The size includes the ending zero: "DATA" needs 5. A short buffer fails the whole call
    // instead of truncating.
    if (std::strlen(label) + 1 > VolumeNameSize) {
      SetLastError(ERROR_BAD_LENGTH);
      return FALSE;
    }
    std::strcpy(VolumeName, label);
  }
  if (FileSystemName && FileSystemNameSize) {
    // When this check fails, VolumeName may already have been filled.
    if (fsType.size() + 1 > FileSystemNameSize) {
      SetLastError(ERROR_BAD_LENGTH);
      return FALSE;
    }
    std::strcpy(FileSystemName, fsType.c_str());
  }
  // Folds the two halves of the file system id into 32 bits.
  if (SerialNumber) *SerialNumber = haveVfs ? static_cast<DWORD>(vfs.f_fsid ^ (vfs.f_fsid >> 32)) : 0;
  if (MaxComponentLength) *MaxComponentLength = haveVfs ? static_cast<DWORD>(vfs.f_namemax) : 255;
  // case-preserved names, Unicode on disk
  if (FileSystemFlags) *FileSystemFlags = 0x2 | 0x4;
  return TRUE;
}

// Fails in every case; only the error differs, telling a bad root from a drive that exists.
BOOL SetVolumeLabel(const char* RootPathName, const char*) {
  WinParts p;
  if (!ParseRoot(RootPathName, p) || RootTarget(p).empty()) {
    SetLastError(ERROR_INVALID_DRIVE);
    return FALSE;
  }
  // Relabelling a real device needs privileges the program does not have.
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

BOOL GetDiskFreeSpaceEx(const char* Directory, unsigned long long* FreeBytesAvailable, unsigned long long* TotalBytes,
                        unsigned long long* TotalFreeBytes) {
  std::string dir;
  if (Directory && *Directory) {
    dir = WinToLinux(Directory);
  } else {
    char buf[MAX_PATH + 1];
    if (GetCurrentDirectory(sizeof buf, buf)) dir = WinToLinux(buf);
  }
  struct statvfs vfs;
  if (dir.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (statvfs(dir.c_str(), &vfs) != 0) {
    // The argument names a directory, so a "file not found" is reported as a path not found; other
    // errors keep their mapping.
    SetLastError(ErrnoToWin(errno) == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ErrnoToWin(errno));
    return FALSE;
  }
  // The block counts are in units of f_frsize; f_bsize stands in when that is 0. With 4096-byte
  // units, 1000 blocks make 4096000 bytes.
  unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, while f_bfree below includes them,
  // so this figure can be the smaller.
  if (FreeBytesAvailable) *FreeBytesAvailable = vfs.f_bavail * unit;
  if (TotalBytes) *TotalBytes = vfs.f_blocks * unit;
  if (TotalFreeBytes) *TotalFreeBytes = vfs.f_bfree * unit;
  return TRUE;
}
