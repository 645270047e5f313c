// Shared inside platform/win: the Recycle Bin, which is the freedesktop Trash
// of the user's data folder and the .Trash folders of other mounted file
// systems. Never included by the system.
#pragma once
#include <string>
#include <vector>

namespace shelltrash {

// One entry of a trash: Key is what the Recycle Bin's item lists carry (the
// entry's name in the home trash, or the full Linux path of the entry in
// another file system's trash), Name the name it had before it was deleted.
struct Entry {
  std::string Key;
  std::string Name;
  std::string OriginalPath;  // Linux path from the entry's info file; "" when unknown
  std::string DeletionDate;  // as the info file has it
};

// Every entry of every trash of the user: the home trash first, then the
// trashes of the other file systems by mount point; each by its name in the trash.
std::vector<Entry> List();
// The Linux path of an entry by its key; "" when the key names no entry of a
// trash of the user (a damaged or foreign key never leads elsewhere).
std::string PathOf(const std::string& Key);
// The entry of a key, read from its info file; false when there is none.
bool Find(const std::string& Key, Entry& Out);
// Removes an entry for good, with its info file; false when the key names no
// entry or it cannot be removed.
bool Erase(const std::string& Key);
// The home trash (its "files" and "info" folders lie inside).
std::string HomeTrash();
// Tests: folders taken as the top folders of further mounted file systems.
void SetOtherTopsForTest(const std::vector<std::string>& Tops);

}  // namespace shelltrash
