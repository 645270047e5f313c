// The stand-in's item ID list bytes: reading, writing and checking them, and
// the list of an existing Windows path.
#include "private/ShellIDList.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

#include "Prefix.h"
#include "ShlObj.h"
#include "private/Paths.h"

namespace shellids {

namespace {

// Kinds whose payload is one text ending in #0. Encode and DecodeItem both ask here, which keeps
// writing and reading in step; Drive and Share have layouts of their own and the remaining kinds
// carry no payload.
bool HasPayloadText(Kind K) {
  return K == Kind::Name || K == Kind::Applet || K == Kind::Printer || K == Kind::RecycledItem;
}

// Casting a byte to Kind accepts any value, so this switch is what rejects foreign ones. A new
// kind has to be listed here, or Decode refuses every list that holds it.
bool IsKnown(BYTE K) {
  switch (static_cast<Kind>(K)) {
    case Kind::MyComputer:
    case Kind::Drive:
    case Kind::Name:
    case Kind::Share:
    case Kind::ControlPanel:
    case Kind::Applet:
    case Kind::Printers:
    case Kind::Printer:
    case Kind::AddPrinter:
    case Kind::RecycleBin:
    case Kind::RecycledItem:
    case Kind::Network:
      return true;
  }
  return false;
}

// Low byte first on any host: bytes 05 00 give 5.
WORD ReadCb(const BYTE* P) { return static_cast<WORD>(P[0] | (P[1] << 8)); }

// Payload texts end with their one #0 and hold no other.
bool SplitTexts(const BYTE* P, size_t N, size_t Count, std::vector<std::string>& Out) {
  Out.clear();
  size_t start = 0;
  for (size_t i = 0; i < N; ++i) {
    if (P[i] != 0) continue;
    Out.emplace_back(reinterpret_cast<const char*>(P + start), i - start);
    start = i + 1;
  }
  // "ab#0c#0" (N = 5) yields "ab" and "c" and leaves start at 5. Without the last #0 start would
  // stay at 3 and the payload is refused, as it is with a wrong number of texts.
  return start == N && Out.size() == Count;
}

// An item is a two-byte size that counts itself, a kind byte, a version byte and the payload. On
// failure Out may be partly filled; Decode drops it.
bool DecodeItem(const BYTE* P, WORD Cb, Item& Out) {
  // The size test comes first, so that bytes 2 and 3 are read only when the item has them.
  if (Cb < 4 || P[3] != ItemVersion || !IsKnown(P[2])) return false;
  Out = Item{};
  Out.K = static_cast<Kind>(P[2]);
  const BYTE* data = P + 4;
  size_t n = Cb - 4u;
  std::vector<std::string> texts;
  if (Out.K == Kind::Drive) {
    // A drive is one capital letter without #0, so its Cb is 5.
    if (n != 1 || data[0] < 'A' || data[0] > 'Z') return false;
    Out.Text.assign(1, static_cast<char>(data[0]));
    return true;
  }
  if (Out.K == Kind::Share) {
    if (!SplitTexts(data, n, 2, texts) || !IsGoodName(texts[0]) || !IsGoodName(texts[1])) return false;
    Out.Text = texts[0];
    Out.Text2 = texts[1];
    return true;
  }
  if (HasPayloadText(Out.K)) {
    if (!SplitTexts(data, n, 1, texts) || texts[0].empty()) return false;
    if (Out.K == Kind::Name && !IsGoodName(texts[0])) return false;
    Out.Text = texts[0];
    return true;
  }
  // The kinds left over must be exactly four bytes long.
  return n == 0;
}

}  // namespace

Item Item::Of(Kind K, std::string Text, std::string Text2) {
  Item i;
  i.K = K;
  i.Text = std::move(Text);
  i.Text2 = std::move(Text2);
  return i;
}

bool IsGoodName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  // The explicit length 3 keeps the #0 in the set; a plain literal would end before it. A
  // separator inside a name would make WinPathOf produce an extra path element.
  return Name.find_first_of(std::string("\\/\0", 3)) == std::string::npos;
}

// A null list counts as the empty one and succeeds. After a failure Out is empty, never half a
// list.
bool Decode(LPCITEMIDLIST List, Items& Out) {
  Out.clear();
  if (!List) return true;
  const BYTE* p = reinterpret_cast<const BYTE*>(List);
  // The list has no overall length: the walk ends at a zero size word, which the caller's memory
  // must contain. DecodeItem refuses sizes below 4.
  for (WORD cb = ReadCb(p); cb != 0; p += cb, cb = ReadCb(p)) {
    Item it;
    if (!DecodeItem(p, cb, it)) {
      Out.clear();
      return false;
    }
    Out.push_back(std::move(it));
  }
  return true;
}

bool IsAbsoluteShape(const Items& L) {
  if (L.empty()) return true;
  size_t i = 1;
  // Checks from the current i to the end, so callers set i first. Nothing left to check counts as
  // a match: a bare drive or share is valid.
  auto rest = [&](Kind K) {
    for (; i < L.size(); ++i)
      if (L[i].K != K) return false;
    return true;
  };
  switch (L[0].K) {
    case Kind::MyComputer:
      if (L.size() == 1) return true;
      switch (L[1].K) {
        case Kind::Drive:
          i = 2;
          return rest(Kind::Name);
        case Kind::ControlPanel:
          return L.size() == 2 || (L.size() == 3 && L[2].K == Kind::Applet);
        case Kind::Printers:
          return L.size() == 2 || (L.size() == 3 && (L[2].K == Kind::Printer || L[2].K == Kind::AddPrinter));
        default:
          return false;
      }
    case Kind::RecycleBin:
      return L.size() == 1 || (L.size() == 2 && L[1].K == Kind::RecycledItem);
    case Kind::Network:
      if (L.size() == 1) return true;
      if (L[1].K != Kind::Share) return false;
      i = 2;
      return rest(Kind::Name);
    default:
      return false;
  }
}

bool DecodeAbsolute(LPCITEMIDLIST List, Items& Out) {
  if (Decode(List, Out) && IsAbsoluteShape(Out)) return true;
  Out.clear();
  return false;
}

// Returns a block from the shell's allocator that the caller must free, or null when an item is
// too long or memory runs out. Names are not checked here.
LPITEMIDLIST Encode(const Items& L) {
  std::string bytes;
  for (const Item& it : L) {
    std::string payload;
    if (it.K == Kind::Drive)
      payload = it.Text.substr(0, 1);
    else if (it.K == Kind::Share)
      payload = it.Text + '\0' + it.Text2 + '\0';
    else if (HasPayloadText(it.K))
      payload = it.Text + '\0';
    size_t cb = 4 + payload.size();
    // The size has to fit its two bytes.
    if (cb > 0xFFFF) return nullptr;
    bytes += static_cast<char>(cb & 0xFF);
    bytes += static_cast<char>(cb >> 8);
    bytes += static_cast<char>(it.K);
    bytes += static_cast<char>(ItemVersion);
    bytes += payload;
  }
  // The zero size that ends the list; an empty list is just these two bytes.
  bytes.append(2, '\0');
  IMalloc* m = nullptr;
  if (SHGetMalloc(&m) != S_OK || !m) return nullptr;
  void* p = m->Alloc(bytes.size());
  m->Release();
  if (!p) return nullptr;
  std::memcpy(p, bytes.data(), bytes.size());
  return static_cast<LPITEMIDLIST>(p);
}

// Gives "C:\a" for computer, drive C, name a, and "\\srv\pub\a" for network, share, name a.
// Anything that is not a file system path gives "".
std::string WinPathOf(const Items& A) {
  std::string path;
  size_t first = 0;
  if (A.size() >= 2 && A[0].K == Kind::MyComputer && A[1].K == Kind::Drive) {
    path = A[1].Text + ":\\";
    first = 2;
  } else if (A.size() >= 2 && A[0].K == Kind::Network && A[1].K == Kind::Share) {
    path = "\\\\" + A[1].Text + "\\" + A[1].Text2;
    first = 2;
  } else {
    return "";
  }
  for (size_t i = first; i < A.size(); ++i) {
    if (A[i].K != Kind::Name) return "";
    // A drive root already ends in a backslash, a share root does not.
    if (path.back() != '\\') path += '\\';
    path += A[i].Text;
  }
  return path;
}

bool ItemsOfPath(const std::string& WinPath, Items& Out) {
  Out.clear();
  winpaths::Walk w = winpaths::WalkWin(WinPath);
  // Every element must exist; ItemsOfText in the link code handles paths that do not.
  if (!w.Mapped || w.Existing != w.Parts.Elements.size()) return false;
  struct stat st;
  if (winpaths::StatOf(w.Linux, true, st) != 0) return false;
  if (w.Parts.K == winpaths::WinParts::Drive) {
    Out.push_back(Item::Of(Kind::MyComputer));
    // DecodeItem accepts capital letters only.
    Out.push_back(Item::Of(Kind::Drive, std::string(1, static_cast<char>(std::toupper(w.Parts.Letter)))));
  } else if (w.Parts.K == winpaths::WinParts::Unc) {
    const std::string unc = PrefixDir() + "/dosdevices/unc";
    std::string server = winpaths::FindEntry(unc, w.Parts.Server);
    std::string share = server.empty() ? std::string() : winpaths::FindEntry(unc + "/" + server, w.Parts.Share);
    // A server or share that was not found is empty here and fails this test, before anything is
    // put in Out.
    if (!IsGoodName(server) || !IsGoodName(share)) return false;
    Out.push_back(Item::Of(Kind::Network));
    Out.push_back(Item::Of(Kind::Share, server, share));
  } else {
    return false;
  }
  for (const std::string& name : w.OnDisk) {
    if (!IsGoodName(name)) {
      Out.clear();
      return false;
    }
    Out.push_back(Item::Of(Kind::Name, name));
  }
  return true;
}

}  // namespace shellids
