// Listing folders: FindFirstFile / FindNextFile over a Windows path pattern.
#pragma once
#include "WinTypes.h"

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  char cFileName[MAX_PATH] = {};
  char cAlternateFileName[14] = {};
};

constexpr HANDLE INVALID_HANDLE_VALUE = static_cast<HANDLE>(-1);

// The pattern's last element may hold * and ? (matched without case; "*.*" is everything).
HANDLE FindFirstFile(const char* FileName, WIN32_FIND_DATA* FindData);
BOOL FindNextFile(HANDLE FindFile, WIN32_FIND_DATA* FindData);
BOOL FindClose(HANDLE FindFile);
