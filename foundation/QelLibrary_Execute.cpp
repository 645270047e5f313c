#include "QelLibrary.h"

#include "ShellAPI.h"
#include "SysUtils.h"

// Starting a target: the verbs of the file types and the item ID list targets
// come with the launch work; until then a file or folder opens with the shell.
int ExecuteEx(const std::string& Verb, const std::string& FileName, PItemIDList, const std::string& Params,
              const std::string& Directory, WORD ShowCmd, WORD) {
  WindowActivated = true;
  if (FileName.empty()) return 0;
  bool saved = ModalBusy;
  ModalBusy = true;
  HINSTANCE r = ShellExecute(GetMainFormHandle(), Verb.c_str(), FileName.c_str(), Params.c_str(),
                             Directory.c_str(), ShowCmd);
  ModalBusy = saved;
  return static_cast<int>(r);
}

int ExecuteFile(const std::string& Verb, const std::string& FileName, const std::string& Params) {
  return ExecuteEx(Verb, FileName, NilPIDL, Params, "", ShowCmdForVerb(Verb), 0);
}

WORD ShowCmdForVerb(const std::string& Verb) {
  return SameText(Verb, "Print") || SameText(Verb, "PrintTo") ? SW_HIDE : SW_SHOWNORMAL;
}
