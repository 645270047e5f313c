// Change notifications on folders: FindFirstChangeNotification and friends,
// and WaitForSingleObject on their handles.
#pragma once
#include "WinFind.h"
#include "WinTypes.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

constexpr DWORD FILE_ACTION_ADDED = 1;
constexpr DWORD FILE_ACTION_REMOVED = 2;
constexpr DWORD FILE_ACTION_MODIFIED = 3;
constexpr DWORD FILE_ACTION_RENAMED_OLD_NAME = 4;
constexpr DWORD FILE_ACTION_RENAMED_NEW_NAME = 5;

// Watches one folder (sub-folders are not watched). INVALID_HANDLE_VALUE when
// the folder cannot be watched. The handle is signalled by the first change
// and stays so, whatever follows, until FindNextChangeNotification.
HANDLE FindFirstChangeNotification(const char* PathName, BOOL WatchSubtree, DWORD NotifyFilter);
// Clears the signal and goes on watching: changes up to now are forgotten.
BOOL FindNextChangeNotification(HANDLE ChangeHandle);
BOOL FindCloseChangeNotification(HANDLE ChangeHandle);
// WAIT_OBJECT_0 when the notification is signalled, WAIT_TIMEOUT when it is
// not signalled within the time (0: never waits), WAIT_FAILED for a handle
// that is none.
DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds);

// The stand-in's own: a change that the program is about to make in the
// watched folder itself (the full Windows path of the entry and its
// FILE_ACTION_), which is not to signal this notification. Each such change
// is skipped once; every other change signals. A change that does not come
// within a few seconds is forgotten.
BOOL IgnoreOwnChange(HANDLE ChangeHandle, const char* FileName, DWORD Action);
