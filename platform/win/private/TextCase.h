// Upper case and caseless comparison of UTF-8 text beyond ASCII, as the rest of
// the stand-in's text gets it (Qt's Unicode tables). The tables are in a module
// of their own (lib/TextCase.so beside the Windows programs), loaded at the
// first text that needs them: REGEDIT.EXE and the registry load nothing of Qt
// for names in plain ASCII. Never included by the system.
#pragma once
#include <string>

namespace textcase {

// Text in upper case, lengthened where a letter's capital is two ("ß": "SS").
std::string UpperUtf8(const std::string& Text);
// The same text but for case.
bool EqualNoCaseUtf8(const std::string& A, const std::string& B);

}  // namespace textcase
