// Files dropped on a window by another program. A window that accepts them
// (DragAcceptFiles) gets WM_DROPFILES with a drop handle in WParam; the handle
// gives the files as Windows paths and the point of the drop, and is released
// with DragFinish. A handle that is not (or no longer) valid gives nothing.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

void DragAcceptFiles(HWND Wnd, bool Accept);
// Index 0xFFFFFFFF: the number of files. File nullptr: the length of the name
// (without the terminating zero). Else copies at most Size - 1 characters and
// a zero; returns the characters copied.
UINT DragQueryFile(HDROP Drop, UINT Index, char* File, UINT Size);
// The point in the window's client coordinates; false when it lies outside the
// client area.
bool DragQueryPoint(HDROP Drop, POINT* Pt);
void DragFinish(HDROP Drop);

// A drop handle as the window system makes it (Files: Windows paths).
HDROP NewDropHandle(const std::vector<std::string>& Files, POINT Pt, bool InClient);
