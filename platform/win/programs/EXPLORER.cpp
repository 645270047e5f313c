// EXPLORER.EXE of the stand-in: a folder (or the trash, the network) in the
// user's file manager; a file opens with its default application. Switches:
// /n, /e, /root,FOLDER and /select,ITEM (the folder that holds ITEM), alone or
// joined by commas. Without a folder the home folder is shown.
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Prefix.h"
#include "../private/ShellExec.h"

using namespace shellexec;

namespace {

bool IsSwitch(const std::string& Word, const char* Name) { return strcasecmp(Word.c_str(), Name) == 0; }
bool IsKnownSwitch(const std::string& Word) {
  return IsSwitch(Word, "/n") || IsSwitch(Word, "/e") || IsSwitch(Word, "/root") || IsSwitch(Word, "/select");
}

// A path or a place: Linux paths and URIs stay, Windows paths become Linux paths.
std::string Target(const std::string& Word) {
  if (Word.find(":///") != std::string::npos) return Word;
  std::string linux = ArgToLinux(Word);
  return linux.empty() ? Word : linux;
}

std::string ParentOf(const std::string& Path) {
  size_t s = Path.rfind('/');
  if (s == std::string::npos) return Path;
  return s == 0 ? "/" : Path.substr(0, s);
}

}  // namespace

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  std::string target;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // "/e,/root,C:\x" is one argument on Windows; a Linux path never starts with a switch and a comma.
    std::vector<std::string> words;
    if (!IsKnownSwitch(arg.substr(0, arg.find(',')))) {
      words.push_back(arg);
    } else {
      size_t start = 0;
      for (size_t c; (c = arg.find(',', start)) != std::string::npos; start = c + 1)
        words.push_back(arg.substr(start, c - start));
      words.push_back(arg.substr(start));
    }
    for (size_t w = 0; w < words.size(); ++w) {
      const std::string& word = words[w];
      if (word.empty() || IsSwitch(word, "/n") || IsSwitch(word, "/e")) continue;
      if (IsSwitch(word, "/root") || IsSwitch(word, "/select")) {
        bool select = IsSwitch(word, "/select");
        std::string item = w + 1 < words.size() ? words[++w] : (i + 1 < argc ? std::string(argv[++i]) : "");
        if (!item.empty()) target = select ? ParentOf(Target(item)) : Target(item);
        continue;
      }
      target = Target(word);
    }
  }
  if (target.empty()) {
    const char* home = std::getenv("HOME");
    target = home && *home ? home : "/";
  }
  struct stat st;
  std::vector<std::string> args;
  if (target[0] == '/' && stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    DesktopApp app;
    if (!DefaultAppFor(ContentTypeOf(target), app)) return Report("EXPLORER.EXE", "nothing opens " + target);
    args = AppArgv(app, target);
    if (args.empty()) return Report("EXPLORER.EXE", "the program for " + target + " is not installed");
  } else if (target[0] == '/' && stat(target.c_str(), &st) != 0) {
    return Report("EXPLORER.EXE", "no such folder: " + target);
  } else {
    std::string why;
    args = FileManagerArgv(target, why);
    if (args.empty()) return Report("EXPLORER.EXE", why);
  }
  return Report("EXPLORER.EXE", "cannot start " + args[0] + " (error " + std::to_string(ReplaceProcess(args)) + ")");
}
