// The clipboard's list of files, as file managers keep it: text/uri-list, with
// x-special/gnome-copied-files (and KDE's cut mark) saying copy or cut. What
// Windows calls the dropped-files format (CF_HDROP) with its drop effect.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

constexpr UINT CF_HDROP = 15;
constexpr DWORD DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;

// The clipboard is opened and closed around each use, as on Windows; a
// clipboard another caller holds open cannot be opened.
BOOL OpenClipboard(HWND Owner);
BOOL CloseClipboard();
// Empties the clipboard (it must be open).
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT Format);
// The clipboard's files as Windows paths (files outside every drive are left
// out) and what they are for: DROPEFFECT_COPY, DROPEFFECT_MOVE, or
// DROPEFFECT_NONE when the clipboard does not say. False when it holds none.
BOOL GetClipboardFiles(std::vector<std::string>& Files, DWORD& Effect);
// Puts files (Windows paths) on the clipboard for a copy or a cut
// (DROPEFFECT_COPY or DROPEFFECT_MOVE), replacing what it held.
BOOL SetClipboardFiles(const std::vector<std::string>& Files, DWORD Effect);
