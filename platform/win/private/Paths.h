// Shared inside platform/win: Windows path texts, the drive map and the lookup
// of Windows names on the Linux file system. Never included by the system.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../WinTypes.h"

namespace winpaths {

// One name between its Linux and its Windows spelling: what Windows cannot
// hold in a name (`\ : * ? " < > |`, 1-31, bytes that are no UTF-8) travels as
// U+F000 plus the byte. LinuxNameToWin(Name) maps back to Name exactly.
std::string LinuxNameToWin(const std::string& Name);
std::string WinNameToLinux(const std::string& Name);

// Case-insensitive comparison of names (Unicode-aware, as the file system's).
bool SameName(const std::string& A, const std::string& B);

// A Windows path split into its root ("C:", "\\server\share") and elements.
struct WinParts {
  enum Kind { Drive, Unc, Invalid } K = Invalid;
  char Letter = 0;        // lower case for Drive
  std::string Server, Share;
  std::string Root;       // as written: "C:" or "\\server\share"
  std::vector<std::string> Elements;
  bool TrailingSlash = false;
};

// The full Windows form of a path: forward slashes become backslashes, relative
// paths are taken from the current directory, "." and ".." are collapsed.
// "" for an empty or unusable path.
std::string FullWinPath(const std::string& Path, bool* TrailingSlash = nullptr);
WinParts SplitWin(const std::string& FullPath);

// The resolved Linux folder a drive letter or a share maps to; "" when unmapped.
std::string DriveTarget(char Letter);
std::string UncTarget(const std::string& Server, const std::string& Share);

// One element looked up in a Linux folder: the exact name, else a case-folded
// match, else an 8.3 short name. "" when none.
std::string FindEntry(const std::string& Dir, const std::string& Element);
// The 8.3 short name of an entry of Dir (deterministic from the sorted listing).
std::string ShortNameOf(const std::string& Dir, const std::string& Name);

// Walks a Windows path on disk. Linux gets the Linux path; Existing says how
// many elements were found (the rest keep their spelling); OnDisk holds the
// found names as they are spelled on disk (Windows form).
struct Walk {
  bool Mapped = false;
  std::string Linux;
  std::string Base;   // the Linux folder of the root
  size_t Existing = 0;
  std::vector<std::string> OnDisk;      // in Windows spelling
  std::vector<std::string> LinuxNames;  // the same names as Linux spells them
  WinParts Parts;
};
Walk WalkWin(const std::string& WinPath);
// The same without a copy: inside a TFileFactsScope the scope's own walk (valid
// until it forgets its facts), otherwise Own, filled.
const Walk& WalkWin(const std::string& WinPath, Walk& Own);

// Joins a Linux folder and a name.
std::string JoinLinux(const std::string& Dir, const std::string& Name);

// stat (Follow) or lstat of a path: 0, else the errno (errno is set as well).
// Inside a TFileFactsScope each is asked of the disk once.
int StatOf(const std::string& Path, bool Follow, struct stat& Out);
// True while a TFileFactsScope is open on this thread; FactsSerial changes
// whenever what the scope learnt is forgotten, so memories of other units can
// tell theirs are stale.
bool FactsOpen();
std::uint64_t FactsSerial();
// Forgets what the open scope learnt: the stand-in is about to change, or has
// changed, a file.
void ForgetFacts();
// Held while the stand-in changes files: nothing is answered from memory, and
// everything is forgotten at both ends.
class FactsChange {
public:
  FactsChange();
  ~FactsChange();
  FactsChange(const FactsChange&) = delete;
  FactsChange& operator=(const FactsChange&) = delete;
};

// errno to a Windows error code.
DWORD ErrnoToWin(int Err);

// Copies Text into a caller's buffer by Windows' rules: the length written, or
// the size needed (with the #0) when it does not fit.
DWORD ToBuffer(const std::string& Text, char* Buffer, DWORD Size);

}  // namespace winpaths
