// Shared inside platform/win: the Windows attribute bits that Linux has no
// form for (hidden, system, archive), kept in the extended attribute
// user.DOSATTRIB as file servers keep them. Never included by the system.
#pragma once
#include <string>

#include "../WinTypes.h"

namespace dosattr {

constexpr DWORD StoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The bits stored for a Linux path; false when it has none (or the file
// system keeps no extended attributes).
bool Read(const std::string& Linux, DWORD& Bits);
// The same for an entry of an open folder (read relative to it where the
// kernel can, which saves walking the whole path for each entry).
bool ReadAt(int DirFd, const std::string& Dir, const std::string& Name, DWORD& Bits);
// Unsupported, when given, is set when the file system keeps no extended
// attributes at all (a listing need not ask for its other entries).
DWORD MergeAt(int DirFd, const std::string& Dir, const std::string& Name, DWORD Attributes,
              bool* Unsupported = nullptr);
// Stores the bits (StoredBits of Attributes); false when the file system
// cannot keep them.
bool Write(const std::string& Linux, DWORD Attributes);
// Attributes worked out from the disk, with the stored bits taking the place
// of the assumed archive bit and adding hidden and system.
DWORD Merge(const std::string& Linux, DWORD Attributes);

}  // namespace dosattr
