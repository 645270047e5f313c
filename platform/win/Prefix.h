// The prefix: the folder that holds Lumorra's Windows world ($LUMORRA_PREFIX,
// else ~/.lumorra), with dosdevices/ drive links, drive_c/WINDOWS and the registry.
#pragma once
#include <string>

// The prefix's Linux path. The first call in a process lays the prefix out when it
// is missing or incomplete (safe when several processes start at once).
const std::string& PrefixDir();

// Lays the prefix out (idempotent); PrefixDir() calls it once.
void EnsurePrefix();

// Forgets the cached prefix (tests that switch $LUMORRA_PREFIX inside one process).
void ResetPrefixForTest();

// Windows path <-> Linux path. WinToLinux resolves drive letters through
// dosdevices/, UNC paths through dosdevices/unc/SERVER/SHARE, looks each element
// up without regard to case (exact name first) and accepts 8.3 short names; a
// missing tail keeps its spelling. "" when the drive is not mapped.
std::string WinToLinux(const std::string& WinPath);
// A Linux path to a Windows path: the drive whose resolved target is the longest
// prefix of the resolved path (earlier letter on a tie; Z: the fallback).
std::string LinuxToWin(const std::string& LinuxPath);
// A program argument or a file name given to one of our programs: a Linux path
// when it begins with "/", else a Windows path converted to Linux.
std::string ArgToLinux(const std::string& Arg);

// The Linux folder of the stand-in's own programs (build/windows beside the
// program directory), "" when not found.
std::string WindowsProgramsDir();
