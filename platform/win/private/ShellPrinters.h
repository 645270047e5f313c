// Shared inside platform/win: the printers of the Printers folder, from the
// CUPS destinations. Never included by the system.
#pragma once
#include <string>
#include <vector>

namespace shellprinters {

// The destinations' names (instances as "name/instance"), as the spooler
// gives them now. The library is loaded at the first call; without it, or
// without a spooler, the list is empty.
std::vector<std::string> Destinations();

}  // namespace shellprinters
