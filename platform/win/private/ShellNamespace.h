// Shared inside platform/win: where the namespace gets what other parts of the
// stand-in know (the spooler's printers, the icons). Never included by the system.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "../WinTypes.h"

namespace shellns {

// The printers of the Printers folder, by name. Without a source the folder
// holds only its "Add Printer" item.
using PrinterSource = std::function<std::vector<std::string>()>;
void SetPrinterSource(PrinterSource Source);

// The icon of an object for SHGetFileInfo (SHGFI_ICON and its size flags): a
// new handle the caller destroys, or 0. Without a provider there are no icons.
using IconProvider = std::function<HICON(LPCITEMIDLIST Absolute, UINT Flags)>;
void SetIconProvider(IconProvider Provider);
// SHGetFileInfo's answer for an icon alone of a Windows path, where the icons
// know it without the namespace (1, or 0 when the path names nothing, with
// Icon set), or -1 for the namespace to work it out.
using PathIconProvider = std::function<int(const char* Path, UINT Flags, HICON& Icon)>;
void SetPathIconProvider(PathIconProvider Provider);

}  // namespace shellns
