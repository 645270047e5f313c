// Shared inside platform/win: the verbs of file types in HKEY_CLASSES_ROOT and
// the commands they name. Never included by the system.
#pragma once
#include <string>
#include <vector>

namespace shellverbs {

// Reads below HKEY_CLASSES_ROOT; nothing is created. "" / false / empty on any failure.
std::string ClassesDefault(const std::string& SubKey);
bool ClassesKeyExists(const std::string& SubKey);
std::vector<std::string> ClassesSubKeys(const std::string& SubKey);

// The file type of an extension (".TXT" -> "txtfile"); "" when none.
std::string TypeOfExtension(const std::string& Ext);
// The command of a verb of a type key. An empty Verb takes the type's default
// verb: the Shell key's default value, else "open" when there is one, else the
// first verb. False when the verb has no command.
bool VerbCommand(const std::string& TypeKey, const std::string& Verb, std::string& Command);

// The command of a verb of an extension's type; a help file without a type
// of its own opens with WINHELP.EXE.
bool ExtensionVerbCommand(const std::string& Ext, const std::string& Verb, std::string& Command);

// A verb's command turned into an argument vector. The command is split by
// Windows' rules first and each word substituted on its own, so no file name
// or parameter can add or split words: %1 and %L the file, %* every parameter,
// %2..%9 the single parameters (a word that was only a missing one is left
// out), %% a percent sign. Without %1 or %L the file is added at the end.
// Words that are absolute Windows paths become Linux paths; Argv[0] stays as
// written (the caller finds the program).
std::vector<std::string> ExpandCommand(const std::string& Command, const std::string& File,
                                       const std::vector<std::string>& Params);

// Makes sure RegisterStandInFileTypes ran for this prefix in this process.
void EnsureStandInFileTypes();

}  // namespace shellverbs
