// The shell's file operation over the Linux file system. The file work itself
// goes through the kernel services (CopyFile, MoveFile, DeleteFile); the
// Recycle Bin is the freedesktop Trash of the user's data folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ShellAPI.h"
#include "WinBase.h"
#include "WinUser.h"
#include "private/Paths.h"
#include "private/ShellTrash.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const char* List) {
  std::vector<std::string> r;
  if (!List) return r;
  for (const char* p = List; *p; p += r.back().size() + 1) r.emplace_back(p);
  return r;
}

std::string LastElement(const std::string& Path) {
  size_t end = Path.find_last_not_of("\\/");
  if (end == std::string::npos) return Path;
  size_t start = Path.find_last_of("\\/", end);
  return Path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

bool IsDir(const std::string& WinPath) {
  DWORD a = GetFileAttributes(WinPath.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& WinPath) { return GetFileAttributes(WinPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string LinuxOf(const std::string& WinPath) {
  winpaths::Walk w = winpaths::WalkWin(WinPath);
  if (!w.Mapped || w.Existing != w.Parts.Elements.size()) return "";
  return w.Linux;
}

const char* Verb(UINT Func) {
  switch (Func) {
    case FO_MOVE: return "move";
    case FO_COPY: return "copy";
    case FO_DELETE: return "delete";
    default: return "rename";
  }
}

int Failed(const SHFILEOPSTRUCT* Op, const std::string& Name, DWORD Code) {
  if (!(Op->fFlags & FOF_NOERRORUI)) {
    std::string why = Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND
                          ? "Cannot find the specified file."
                      : Code == ERROR_ACCESS_DENIED ? "Access is denied."
                      : Code == ERROR_NOT_SUPPORTED ? "The operation is not supported for folders."
                                                    : "Error " + std::to_string(Code) + ".";
    std::string title = std::string("Error ") + (Op->wFunc == FO_COPY ? "Copying" : Op->wFunc == FO_MOVE ? "Moving"
                                                 : Op->wFunc == FO_DELETE ? "Deleting" : "Renaming") +
                        " File or Folder";
    MessageBox(Op->hwnd, ("Cannot " + std::string(Verb(Op->wFunc)) + " " + Name + ": " + why).c_str(),
               title.c_str(), MB_OK | MB_ICONERROR);
  }
  return Code ? static_cast<int>(Code) : 1;
}

// Percent-encoding of a trash entry's original path (RFC 2396, '/' kept).
std::string EncodePath(const std::string& Path) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : Path) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
      r += static_cast<char>(c);
    else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

std::string TrashDir() { return shelltrash::HomeTrash(); }

// Moves one file or folder into the trash: its info file is claimed first
// (O_EXCL picks a free name), then the entry goes in; across file systems it
// is copied and the original removed.
bool MoveToTrash(const std::string& Linux) {
  std::error_code ec;
  fs::path trash = TrashDir();
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  std::string base = fs::path(Linux).filename().string();
  std::string abs = fs::absolute(Linux, ec).lexically_normal().string();
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string info = (trash / "info" / (name + ".trashinfo")).string();
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    char when[32];
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string text = "[Trash Info]\nPath=" + EncodePath(abs) + "\nDeletionDate=" + when + "\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    fs::path dest = trash / "files" / name;
    if (written && !fs::exists(fs::symlink_status(dest, ec))) {
      if (rename(Linux.c_str(), dest.c_str()) == 0) return true;
      if (errno == EXDEV) {
        fs::copy(Linux, dest, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (!ec && fs::remove_all(Linux, ec) != static_cast<std::uintmax_t>(-1) && !ec) return true;
        fs::remove_all(dest, ec);
      }
    }
    unlink(info.c_str());
    return false;
  }
  return false;
}

// Yes, No or Cancel to replacing Target.
int AskReplace(const SHFILEOPSTRUCT* Op, const std::string& Target) {
  if (Op->fFlags & FOF_NOCONFIRMATION) return IDYES;
  std::string text = "This folder already contains a file called '" + LastElement(Target) +
                     "'.\r\rWould you like to replace the existing file?";
  return MessageBox(Op->hwnd, text.c_str(), "Confirm File Replace", MB_YESNOCANCEL | MB_ICONQUESTION);
}

bool ConfirmDelete(const SHFILEOPSTRUCT* Op, const std::vector<std::string>& From) {
  if (Op->fFlags & FOF_NOCONFIRMATION) return true;
  bool undo = Op->fFlags & FOF_ALLOWUNDO;
  std::string text = From.size() == 1
                         ? (undo ? "Are you sure you want to send '" + LastElement(From[0]) + "' to the Recycle Bin?"
                                 : "Are you sure you want to delete '" + LastElement(From[0]) + "'?")
                         : (undo ? "Are you sure you want to send these " + std::to_string(From.size()) +
                                       " items to the Recycle Bin?"
                                 : "Are you sure you want to delete these " + std::to_string(From.size()) + " items?");
  const char* title = From.size() == 1 ? "Confirm File Delete" : "Confirm Multiple File Delete";
  return MessageBox(Op->hwnd, text.c_str(), title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int Delete(SHFILEOPSTRUCT* Op, const std::vector<std::string>& From) {
  if (!ConfirmDelete(Op, From)) {
    Op->fAnyOperationsAborted = TRUE;
    return 0;
  }
  for (const std::string& name : From) {
    std::string linux = LinuxOf(name);
    if (linux.empty()) return Failed(Op, name, ERROR_FILE_NOT_FOUND);
    if (Op->fFlags & FOF_ALLOWUNDO) {
      if (!MoveToTrash(linux)) return Failed(Op, name, winpaths::ErrnoToWin(errno ? errno : EIO));
    } else if (IsDir(name)) {
      std::error_code ec;
      fs::remove_all(linux, ec);
      if (ec) return Failed(Op, name, winpaths::ErrnoToWin(ec.value()));
    } else if (!DeleteFile(name.c_str())) {
      return Failed(Op, name, GetLastError());
    }
  }
  return 0;
}

int CopyOrMove(SHFILEOPSTRUCT* Op, const std::vector<std::string>& From, const std::string& To) {
  bool intoFolder = IsDir(To);
  if (!intoFolder && From.size() != 1) return Failed(Op, To, ERROR_PATH_NOT_FOUND);
  for (const std::string& name : From) {
    if (!Exists(name)) return Failed(Op, name, ERROR_FILE_NOT_FOUND);
    bool dir = IsDir(name);
    if (dir && Op->wFunc == FO_COPY) return Failed(Op, name, ERROR_NOT_SUPPORTED);
    std::string target = intoFolder ? To + (To.back() == '\\' ? "" : "\\") + LastElement(name) : To;
    if (Exists(target)) {
      if (LinuxOf(target) == LinuxOf(name)) return Failed(Op, name, ERROR_SHARING_VIOLATION);
      int answer = AskReplace(Op, target);
      if (answer == IDNO) {
        Op->fAnyOperationsAborted = TRUE;
        continue;
      }
      if (answer != IDYES) {
        Op->fAnyOperationsAborted = TRUE;
        return 0;
      }
      if (IsDir(target)) return Failed(Op, target, ERROR_ACCESS_DENIED);
      if (Op->wFunc == FO_MOVE && !DeleteFile(target.c_str())) return Failed(Op, target, GetLastError());
    }
    BOOL ok = Op->wFunc == FO_COPY ? CopyFile(name.c_str(), target.c_str(), FALSE)
                                   : MoveFile(name.c_str(), target.c_str());
    if (!ok) return Failed(Op, name, GetLastError());
  }
  return 0;
}

}  // namespace

int SHFileOperation(SHFILEOPSTRUCT* FileOp) {
  if (!FileOp) return ERROR_INVALID_PARAMETER;
  FileOp->fAnyOperationsAborted = FALSE;
  std::vector<std::string> from = Names(FileOp->pFrom);
  if (from.empty()) return ERROR_INVALID_PARAMETER;
  std::string to = FileOp->pTo ? FileOp->pTo : "";
  switch (FileOp->wFunc) {
    case FO_DELETE: return Delete(FileOp, from);
    case FO_COPY:
    case FO_MOVE:
      if (to.empty()) return Failed(FileOp, from[0], ERROR_PATH_NOT_FOUND);
      return CopyOrMove(FileOp, from, to);
    case FO_RENAME:
      if (to.empty() || from.size() != 1) return ERROR_INVALID_PARAMETER;
      if (!MoveFile(from[0].c_str(), to.c_str())) return Failed(FileOp, from[0], GetLastError());
      return 0;
    default: return ERROR_INVALID_PARAMETER;
  }
}
