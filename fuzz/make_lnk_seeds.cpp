// Writes a few shortcut files of each kind the writer makes, and one of
// Windows 95's layout, as the fuzzer's first corpus. Usage: make_lnk_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "private/ShellLinkFormat.h"

namespace {

using shellids::Item;
using shellids::Kind;

void Write(const std::string& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Bytes;
}

// The path is ignored and fixed facts are returned, so the seeds do not depend on which files
// exist on the machine.
shelllink::FileFacts Facts(const std::string&) {
  shelllink::FileFacts f;
  f.Exists = true;
  f.Size = 1234;
  f.WriteTime = 1000000000;
  f.ShortName = "SHORT~1.TXT";
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const Item computer = Item::Of(Kind::MyComputer);
  const std::vector<shellids::Items> targets = {
      {computer, Item::Of(Kind::Drive, "C"), Item::Of(Kind::Name, "Program Files"), Item::Of(Kind::Name, "Tool.exe")},
      {computer, Item::Of(Kind::Drive, "D"), Item::Of(Kind::Name, "Ünïcode Ω.txt")},
      {computer, Item::Of(Kind::ControlPanel), Item::Of(Kind::Applet, "Mouse")},
      {computer, Item::Of(Kind::Printers), Item::Of(Kind::Printer, "Laser")},
      {Item::Of(Kind::RecycleBin), Item::Of(Kind::RecycledItem, "old.txt")},
      {Item::Of(Kind::Network), Item::Of(Kind::Share, "server", "share"), Item::Of(Kind::Name, "f.txt")},
  };
  int n = 0;
  for (const shellids::Items& t : targets) {
    shelllink::LinkFile f;
    // The writer's success decides the flag, so a target it cannot express still gives a shortcut,
    // just without a list.
    f.HasIDList = shelllink::ToShellItems(t, Facts, f.IDList);
    std::string path = shellids::WinPathOf(t);
    // A target without a Windows path keeps its link info absent.
    if (!path.empty()) {
      f.Info.Present = true;
      // A leading backslash means a network path, which is split into share and remainder to match
      // the server target above; other paths count as lying on a drive.
      if (path[0] == '\\') {
        f.Info.HasNetwork = true;
        f.Info.NetName = "\\\\server\\share";
        f.Info.DeviceName = "N:";
        f.Info.CommonPathSuffix = "f.txt";
      } else {
        f.Info.HasVolume = true;
        f.Info.DriveType = 3;
        f.Info.VolumeLabel = "DISK";
        f.Info.LocalBasePath = path;
      }
    }
    f.Description = "seed " + std::to_string(n);
    f.RelativePath = ".\\x";
    f.WorkingDir = "C:\\";
    f.Arguments = "-a \"b c\"";
    f.IconLocation = "C:\\icons.dll";
    f.IconIndex = 2;
    f.HotKey = 0x0641;
    std::string bytes;
    // The number goes up only when Build succeeds, so the file names have no gaps.
    if (shelllink::Build(f, bytes)) Write(dir + "/seed" + std::to_string(n++) + ".lnk", bytes);
  }
  // Windows 95's kind: ANSI strings, a link info of the old size, no extra blocks.
  std::string b("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46\x16\0\0\0", 24);
  // The 24 bytes above and these 52 make 76, or 0x4C, the header size given in the first field.
  // Lengths are passed explicitly because the literals contain NULs.
  b.append(52, '\0');
  // The block's size 0x3E is 62: these 28 bytes, 17 for the volume and 17 for the path. The path
  // thus starts at 28 + 17 = 45, or 0x2D, and the empty suffix is the last byte, at 61, or 0x3D.
  b += std::string("\x3E\0\0\0\x1C\0\0\0\x01\0\0\0\x1C\0\0\0\x2D\0\0\0\0\0\0\0\x3D\0\0\0", 28);
  b += std::string("\x11\0\0\0\x03\0\0\0\x01\x02\x03\x04\x10\0\0\0\0", 17);
  b += std::string("C:\\WIN\\NOTE.EXE\0\0", 17);
  // A count of 4 precedes the four characters; the last one is a single byte that is not valid
  // UTF-8 by itself, so the reader has to convert it.
  b += std::string("\x04\0Caf\xE9", 6);
  b += std::string("\x06\0C:\\WIN", 8);
  // A zero size where the first extra block would start ends the file.
  b.append(4, '\0');
  Write(dir + "/win95.lnk", b);
  return 0;
}
