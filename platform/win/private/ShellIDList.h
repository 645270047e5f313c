// Shared inside platform/win: the stand-in's item ID list bytes. Never included
// by the system.
//
// Every item is [u16 cb][kind][version][payload]. The bytes are canonical (the
// same object always gives the same bytes: on-disk spelling, upper-case drive
// letters, nothing that changes over time), because lists are stored in the
// registry and compared byte for byte. Each item carries the version, so a
// relative list joined to its folder's list gives the same bytes as the
// absolute list parsed from a path.
//
// Shapes of absolute lists (the empty list is the desktop):
//   [MyComputer]                      [MyComputer][Drive C][Name]...
//   [MyComputer][ControlPanel][Applet]?
//   [MyComputer][Printers]([Printer] | [AddPrinter])?
//   [RecycleBin][RecycledItem]?
//   [Network]([Share][Name]...)?
#pragma once
#include <string>
#include <vector>

#include "../WinTypes.h"

namespace shellids {

constexpr BYTE ItemVersion = 1;

enum class Kind : BYTE {
  MyComputer = 0x01,
  Drive = 0x02,         // payload: the drive letter, upper case
  Name = 0x03,          // a file-system entry; payload: its name as spelled on disk, #0
  Share = 0x04,         // payload: server #0 share #0 (as the dosdevices/unc links spell them)
  ControlPanel = 0x10,
  Applet = 0x11,        // payload: the applet's name, #0
  Printers = 0x12,
  Printer = 0x13,       // payload: the printer's name, #0
  AddPrinter = 0x14,
  RecycleBin = 0x15,
  RecycledItem = 0x16,  // payload: the entry's name in the trash, #0
  Network = 0x17,
};

struct Item {
  Kind K = Kind::MyComputer;
  std::string Text;   // Name, Applet, Printer, RecycledItem: the name; Share: the server; Drive: the letter
  std::string Text2;  // Share: the share

  static Item Of(Kind K, std::string Text = {}, std::string Text2 = {});
  bool operator==(const Item& O) const = default;
};
using Items = std::vector<Item>;

// Reads a list item by item. False for a list that is not of this format or
// damaged (unknown kind or version, payload of the wrong shape, a name that a
// path cannot hold). nullptr reads as the empty list.
bool Decode(LPCITEMIDLIST List, Items& Out);
// Decode, and the items must form one of the absolute shapes above.
bool DecodeAbsolute(LPCITEMIDLIST List, Items& Out);
bool IsAbsoluteShape(const Items& L);

// A new list from the shell allocator (nullptr when it fails); an empty Items
// gives the two-byte terminator.
LPITEMIDLIST Encode(const Items& L);

// The Windows path of a file-system object (a drive, a share or an entry below
// one); "" for the desktop and the virtual objects.
std::string WinPathOf(const Items& Absolute);
// A valid name for a Name item (what Decode accepts).
bool IsGoodName(const std::string& Name);

// The absolute items of an existing Windows path, with the on-disk spelling.
// False when the path is not absolute, not mapped or does not exist.
bool ItemsOfPath(const std::string& WinPath, Items& Out);

}  // namespace shellids
