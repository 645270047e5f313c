// libFuzzer target for the shortcut reader: any bytes as a .LNK file and as a
// shell item list. Besides never reading out of bounds, what is read must
// write and read back alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "private/ShellLinkFormat.h"

namespace {

// A failed check traps, which ends the process at once, so the fuzzer records the input that
// caused it.
void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

bool SameInfo(const shelllink::LinkInfo& A, const shelllink::LinkInfo& B) {
  return A.Present == B.Present && A.HasVolume == B.HasVolume && A.DriveType == B.DriveType &&
         A.DriveSerial == B.DriveSerial && A.VolumeLabel == B.VolumeLabel && A.LocalBasePath == B.LocalBasePath &&
         A.HasNetwork == B.HasNetwork && A.NetName == B.NetName && A.DeviceName == B.DeviceName &&
         A.CommonPathSuffix == B.CommonPathSuffix;
}

// Text counts as valid when the trip to UTF-16 and back leaves it unchanged, so this leans on the
// library's own converters rather than on a decoder of its own.
bool ValidUtf8(const std::string& S) {
  std::u16string w = shelllink::ToUtf16(S);
  return shelllink::FromUtf16(w.data(), w.size()) == S;
}

void ItemsRoundTrip(const BYTE* Data, size_t Size) {
  shellids::Items items;
  // Bytes that are no item list, and below items that cannot be written, are ordinary outcomes and
  // end the check quietly.
  if (!shelllink::FromShellItems(Data, Size, items)) return;
  Check(shellids::IsAbsoluteShape(items));
  std::string again;
  if (!shelllink::ToShellItems(items, nullptr, again)) return;
  shellids::Items back;
  Check(shelllink::FromShellItems(reinterpret_cast<const BYTE*>(again.data()), again.size(), back));
  // The items are compared, not the bytes, so the writer may encode a list differently from the
  // input as long as it means the same.
  Check(back == items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const BYTE* p = reinterpret_cast<const BYTE*>(Data);
  // Text of unknown code page always comes out as valid UTF-8.
  Check(ValidUtf8(shelllink::FromAnsi(reinterpret_cast<const char*>(Data), Size)));
  // The whole input is tried as an item list before Parse, because the early return below would
  // otherwise skip this for input that is no shortcut.
  ItemsRoundTrip(p, Size);

  shelllink::LinkFile f;
  if (!shelllink::Parse(p, Size, f)) return 0;
  for (const std::string* s : {&f.Description, &f.RelativePath, &f.WorkingDir, &f.Arguments, &f.IconLocation})
    Check(ValidUtf8(*s) && s->find('\0') == std::string::npos);
  if (f.HasIDList) ItemsRoundTrip(reinterpret_cast<const BYTE*>(f.IDList.data()), f.IDList.size());

  std::string bytes;
  // Whatever Parse accepts must also be writable: a refusal by Build is a failure here, unlike one
  // by ToShellItems above.
  Check(shelllink::Build(f, bytes));
  shelllink::LinkFile g;
  Check(shelllink::Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), g));
  Check(g.FileAttributes == f.FileAttributes && g.CreationTime == f.CreationTime && g.AccessTime == f.AccessTime &&
        g.WriteTime == f.WriteTime && g.FileSize == f.FileSize && g.IconIndex == f.IconIndex &&
        g.ShowCmd == f.ShowCmd && g.HotKey == f.HotKey);
  // The list inside the shortcut is held as raw bytes and must survive byte for byte, which is
  // stricter than ItemsRoundTrip.
  Check(g.HasIDList == f.HasIDList && g.IDList == f.IDList);
  Check(SameInfo(g.Info, f.Info));
  Check(g.Description == f.Description && g.RelativePath == f.RelativePath && g.WorkingDir == f.WorkingDir &&
        g.Arguments == f.Arguments && g.IconLocation == f.IconLocation);
  return 0;
}
