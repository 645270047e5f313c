// libFuzzer target for the link object: any bytes as a .LNK file in a private
// prefix, loaded, read through every getter, saved and loaded again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Prefix.h"
#include "ShellLink.h"
#include "ShlObj.h"

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

// The folder is kept in a global because an exit handler takes no arguments.
std::string gBase, gIn, gOut;

void RemoveBase() { std::filesystem::remove_all(gBase); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/lumorra-fuzz-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so dir must be a writable array and not a
  // pointer to a literal.
  if (!mkdtemp(dir)) std::abort();
  const std::string base = dir;
  gBase = base;
  // Registered once gBase is constructed and filled, so at exit the handler runs before the string
  // is destroyed.
  std::atexit(RemoveBase);
  // The variables are set before PrefixDir is asked for the two file names, so that those can lie
  // below the temporary folder.
  setenv("HOME", (base + "/home").c_str(), 1);
  setenv("LUMORRA_PREFIX", (base + "/prefix").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  gIn = PrefixDir() + "/drive_c/in.lnk";
  gOut = PrefixDir() + "/drive_c/out.lnk";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  {
    // The inner block closes the stream, and so flushes it, before Load opens the file; truncation
    // drops the tail of a longer earlier input.
    std::ofstream f(gIn, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  Check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                         reinterpret_cast<void**>(&link)) == S_OK);
  // This is a second reference to the object, so both pointers have to be released before the
  // counts at the end.
  Check(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK);
  if (file->Load("C:\\in.lnk", STGM_READ) == S_OK) {
    char buf[MAX_PATH + 1];
    WIN32_FIND_DATA fd;
    // It stays empty when GetPath gives no path, and the reloaded link must then give none either.
    std::string path;
    if (link->GetPath(buf, sizeof buf, &fd, 0) == S_OK) path = buf;
    // Five bytes are too few for most paths, which exercises the cutting of long text; the result
    // itself is not examined.
    link->GetPath(buf, 5, nullptr, SLGP_UNCPRIORITY);
    LPITEMIDLIST list = nullptr;
    if (link->GetIDList(&list) == S_OK) {
      IShellLinkA* other = nullptr;
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                       reinterpret_cast<void**>(&other));
      // A list handed out by one link must be accepted by a fresh one. The caller owns that list
      // and returns it through the shell's allocator.
      Check(other->SetIDList(list) == S_OK);
      other->Release();
      IMalloc* m = nullptr;
      SHGetMalloc(&m);
      m->Free(list);
      m->Release();
    }
    int i = 0;
    WORD w = 0;
    link->GetDescription(buf, sizeof buf);
    link->GetArguments(buf, 3);
    link->GetWorkingDirectory(buf, sizeof buf);
    link->GetIconLocation(buf, sizeof buf, &i);
    link->GetShowCmd(&i);
    link->GetHotkey(&w);
    // What loaded saves, and what is saved loads with the same target.
    if (file->Save("C:\\out.lnk", FALSE) == S_OK) {
      IShellLinkA* back = nullptr;
      IPersistFile* backFile = nullptr;
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                       reinterpret_cast<void**>(&back));
      back->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&backFile));
      Check(backFile->Load("C:\\out.lnk", STGM_READ) == S_OK);
      std::string again;
      if (back->GetPath(buf, sizeof buf, nullptr, 0) == S_OK) again = buf;
      Check(again == path);
      backFile->Release();
      back->Release();
    }
  }
  file->Release();
  link->Release();
  // This also runs when Load refused the file. Demanding zero after each input ties a leaked
  // object or allocation to the input that caused it.
  Check(ShellLinkLiveCount() == 0 && ShellAllocLiveCount() == 0);
  return 0;
}
