// Shared inside platform/win: the printers of the Printers folder, from the
// CUPS destinations. Never included by the system.
#pragma once
#include <string>
#include <vector>

class QIcon;

namespace shellprinters {

// The destinations' names (instances as "name/instance"), as the spooler
// gives them now. The library is loaded at the first call; without it, or
// without a spooler, the list is empty.
std::vector<std::string> Destinations();
// Whether a printer is the user's default and whether it is paused; false
// when it cannot be read.
bool StateOf(const std::string& Name, bool& Default, bool& Paused);
// A printer's icon at Size with its state marked on it: a check on the
// default printer, a pause sign on a paused one.
QIcon StateIcon(const std::string& Name, const QIcon& Printer, int Size);

}  // namespace shellprinters
