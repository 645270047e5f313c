// Shared inside platform/win: what Windows does with its shell folders and its
// start, done on Linux. Never included by the system.
#pragma once
#include <string>

namespace shellfolders {

// A file in the Start Menu tree (Linux path) was made, changed or deleted: the
// desktop's entries follow. One autostart entry of the prefix exists while the
// StartUp folder holds an entry (it runs START.EXE /StartUp at the log-in);
// every shortcut in the Start Menu tree has an entry in the desktop's
// application menu ($XDG_DATA_HOME/applications), which START.EXE opens. Any
// other path costs a comparison.
void Changed(const std::string& LinuxPath);
// Brings every entry of the prefix in line with the folders.
void Sync();

// WinInit.Ini's [Rename] section, as Windows 95 carries it out when it starts:
// at the first start of one of our programs after the machine booted anew (a
// new /proc/sys/kernel/random/boot_id, remembered in the prefix). "NUL=FILE"
// deletes FILE, "NEW=OLD" renames OLD to NEW; the file then becomes WININIT.BAK.
void CarryOutPendingRenames();

// A file's bytes, empty when it cannot be read.
std::string ReadWhole(const std::string& Path);
// Written aside, then renamed into place: a reader never sees half a file.
bool WriteWhole(const std::string& Path, const std::string& Text);

}  // namespace shellfolders
