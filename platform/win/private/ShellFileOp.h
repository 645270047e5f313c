// Shared inside platform/win: the dialogs and temporaries of the shell's file operation.
// Never included by the system.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "../WinTypes.h"

namespace fileop {

// The first bytes of a file (at most 4, Got of them); false when it cannot be read.
bool FileHead(const std::string& LinuxPath, char (&Head)[4], ssize_t& Got);
// A regular file, links followed.
bool IsRegular(const std::string& LinuxPath);

// SHGFI_EXETYPE of a file read from its header; 0 when it is no Windows program.
std::uintptr_t ExeTypeOfHeader(const std::string& LinuxPath);

// Replace (IDYES), skip (IDNO) or cancel (IDCANCEL) for a name that exists
// at the target. Answered by the message-box responder when tests set one.
int AskConflict(HWND Owner, const std::string& Caption, const std::string& Text);

// A new temporary file in Dir ("Dir/.~copy-XXXXXX", made with O_EXCL and
// locked while its handle is open), its handle the result; -1 and errno.
int MakeLockedTemp(const std::string& Dir, std::string& Path);
// Removes the temporaries that stopped copies left in Dir and no live one holds.
void SweepTemporaries(const std::string& Dir);

// The progress of one operation: the window appears only when the work has
// run for more than a second. Step lets queued events and timers run and is
// false once the user pressed Cancel.
class Progress {
public:
  Progress(HWND Owner, const std::string& Title, std::uint64_t Total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  bool Step(const std::string& Name, std::uint64_t Done);
  bool Shown() const;

private:
  struct Impl;
  Impl* P;
};

}  // namespace fileop
