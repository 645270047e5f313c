// Network connections of the stand-in. A connected drive is a drive letter in
// the prefix's dosdevices/ that links to a folder or a mounted share; there are
// no printer ports to capture, since printers are reached through the spooler.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "WinTypes.h"

constexpr DWORD RESOURCETYPE_DISK = 1;
constexpr DWORD RESOURCETYPE_PRINT = 2;
constexpr DWORD WN_SUCCESS = 0;
constexpr DWORD WN_NOT_SUPPORTED = 50;
constexpr DWORD WN_CANCEL = 1223;
constexpr DWORD WN_ALREADY_CONNECTED = 85;
constexpr DWORD WN_BAD_LOCALNAME = 1200;
constexpr DWORD WN_BAD_NETNAME = 67;
constexpr DWORD WN_NOT_CONNECTED = 2250;

// The connect and disconnect dialogs, owned by Owner. WN_CANCEL when the user
// cancels; a printer port says that it is not available (WN_NOT_SUPPORTED).
DWORD WNetConnectionDialog(HWND Owner, DWORD Type);
DWORD WNetDisconnectDialog(HWND Owner, DWORD Type);

// ---- Additions of the stand-in.

// Maps "X:" to an existing folder (a Linux path, or a Windows path of a drive
// already mapped); refuses a letter in use.
DWORD WNetAddDrive(const std::string& LocalName, const std::string& Folder);
// Unmaps "X:" (never C: or Z:, the prefix's own).
DWORD WNetRemoveDrive(const std::string& LocalName);
// The letters that can be disconnected ("D:", ...) with what they link to.
struct TNetDrive {
  std::string LocalName;
  std::string Target;  // Linux path
};
std::vector<TNetDrive> WNetConnectedDrives();
// Tests: answers the dialogs without showing them: Connect gets the free
// letters and returns the chosen letter and folder ('' cancels); Disconnect
// gets the connected drives and returns the letter to disconnect.
struct TNetDialogResponder {
  std::function<bool(const std::vector<std::string>& Free, std::string& Letter, std::string& Folder)> Connect;
  std::function<bool(const std::vector<TNetDrive>& Connected, std::string& Letter)> Disconnect;
};
void SetNetDialogResponderForTest(const TNetDialogResponder* Responder);
