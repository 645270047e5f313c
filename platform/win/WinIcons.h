// Icons of files: icon files (.ico), the icon resources of Windows programs and
// libraries, desktop entries, and the shell's icons of files and folders
// (SHGetFileInfo with SHGFI_ICON). Icons are handles of the stand-in's icon
// table, freed with DestroyIcon (WinUser.h).
#pragma once
#include "WinTypes.h"

// The icon at Index of a file (a Windows path): an icon file, a program or
// library with icon resources, a desktop entry. Index (UINT)-1 gives the number
// of icons; a negative Index other than -1 names an icon resource by its number.
// 0 when the file has no such icon, 1 when it is not a file that holds icons.
HICON ExtractIcon(HINSTANCE Instance, const char* FileName, UINT Index);
// Large (32 x 32) and small (16 x 16) icons from Index on, Count of each at
// most; either array may be nullptr. Index -1 with both nullptr gives the
// number of icons; otherwise the number of icons extracted.
UINT ExtractIconEx(const char* FileName, int Index, HICON* Large, HICON* Small, UINT Count);
// The icon at *Index of the file, else the file's shell icon (*Index becomes 0).
// Path is not rewritten.
HICON ExtractAssociatedIcon(HINSTANCE Instance, char* Path, WORD* Index);
// A new handle with the same picture; 0 for an unknown handle.
HICON CopyIcon(HICON Icon);

// Tests: icons of the table that DestroyIcon would free (shared resource
// icons are not counted).
long IconLiveCountForTest();
// Tests: how many icons were asked of the shell (SHGetFileInfo) and of files
// (ExtractIcon) so far.
long IconRequestCountForTest();
// Tests: the natural size of an icon (16 or 32 for shell icons; 0 when unknown).
int IconSizeForTest(HICON Icon);
