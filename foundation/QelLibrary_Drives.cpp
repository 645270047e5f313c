// Drives and volumes.
#include <cstring>

#include "Forms.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"

namespace {

// Answers questions about a path's drive and reads or sets volume labels. The drive type tests
// first reduce the path to its root with DriveRoot and then ask GetDriveType, so a path deep
// inside a drive gives the same answer as its root. Readiness is judged by whether GetVolumeLabel
// can read the volume.
UINT TypeOfRoot(const std::string& Path) {
  std::string root;
  DriveRoot(Path, root);
  return GetDriveType(root.c_str());
}

}  // namespace

// "C:\Data\a.txt" gives "C:\". A path that names no drive gives a lone backslash, which Windows
// takes as the root of the current drive.
void DriveRoot(const std::string& Path, std::string& R) {
  R = Path.empty() ? std::string() : ExtractFileDrive(Path) + "\\";
}

bool IsDriveName(const std::string& Path) { return !Path.empty() && SameText(Path, ExtractFileDrive(Path)); }

// "C:\" passes but "C:" does not, because the text must equal the root with its backslash. The
// type must also lie above unknown (0) and no root (1).
bool IsDriveRoot(const std::string& Path) {
  if (Path.empty()) return false;
  std::string root;
  DriveRoot(Path, root);
  return SameText(Path, root) && GetDriveType(root.c_str()) > DRIVE_NO_ROOT_DIR;
}

bool IsUNCPath(const std::string& Path) { return Path.size() >= 3 && Path[0] == '\\' && Path[1] == '\\'; }

// The UNC test comes first, so such a path needs no drive type query.
bool IsRemotePath(const std::string& Path) { return IsUNCPath(Path) || TypeOfRoot(Path) == DRIVE_REMOTE; }

bool IsUsableDrive(const std::string& Path) {
  if (Path.empty()) return false;
  UINT t = TypeOfRoot(Path);
  return t > DRIVE_NO_ROOT_DIR && t != DRIVE_CDROM;
}

// The type is found on the first call and kept for the rest of the run.
UINT ProgramDriveType() {
  static bool known = false;
  static UINT type = DRIVE_UNKNOWN;
  if (!known) {
    std::string exe;
    if (Application) {
      exe = Application->ExeName();
    } else {
      char buf[LibPathBufferSize] = {};
      DWORD n = GetModuleFileName(0, buf, sizeof buf);
      // A length equal to the buffer size means the path was cut off, so it is not used.
      if (n > 0 && n < sizeof buf) exe = buf;
    }
    type = TypeOfRoot(exe);
    known = true;
  }
  return type;
}

bool FileOrFolderExists(const std::string& Path) {
  return !Path.empty() && GetFileAttributes(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void GetVolumeLabel(const std::string& Root, bool& Ok, std::string& Label) {
  char name[LibPathBufferSize] = {};
  DWORD serial = 0, maxLen = 0, flags = 0;
  Ok = GetVolumeInformation(Root.c_str(), name, sizeof name, &serial, &maxLen, &flags, nullptr, 0) != FALSE;
  Label = Ok ? std::string(name, strnlen(name, sizeof name)) : std::string();
}

bool IsVolumeReady(const std::string& Root) {
  bool ok = false;
  std::string label;
  GetVolumeLabel(Root, ok, label);
  return ok;
}

bool SetVolumeLabelStr(const std::string& Root, const std::string& Label) {
  // Longer labels are cut to 11 characters, the limit of FAT volumes.
  return SetVolumeLabel(Root.c_str(), Label.substr(0, 11).c_str()) != FALSE;
}
