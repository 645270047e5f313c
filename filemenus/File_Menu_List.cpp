// The lines of a file menu: sorted insertion, selection, the selected files,
// and the reading of a folder into the lines.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "File_Menu.h"
#include "FileMenuOptions.h"
#include "Graphics.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"

// ---- TFileMenuItem

void TFileMenuItem::FullName(std::string& AName) { AName = Name + Extension + HiddenExtension; }

// ---- TFileMenuList

TFileMenuList::TFileMenuList(TSortFlags ASortFlags) : SortFlags(ASortFlags) {}

TFileMenuList::~TFileMenuList() { Clear(); }

void TFileMenuList::Clear() {
  for (TFileMenuItem* p = First; p;) {
    TFileMenuItem* n = p->next;
    delete p;
    p = n;
  }
  FIndex.clear();
  FIndexed = false;
  FIndexPending = false;
  First = Top = FLast = nullptr;
  Count = SelectedCount = 0;
}

std::string TFileMenuList::KeyOf(TFileMenuItem* Item) const {
  return (SortFlags & sfByName) ? Item->LineName() + Item->LineExtension() : Item->LineExtension() + Item->LineName();
}

// A sorts after B, before any reversal.
bool TFileMenuList::BaseAfter(TFileMenuItem* A, const std::string& AKey, TFileMenuItem* B,
                              const std::string& BKey) const {
  if (A->ItemKind != B->ItemKind) return A->ItemKind > B->ItemKind;
  if (A->ItemKind == ikDrive || A->ItemKind == ikLinkToDrive)
    return static_cast<unsigned char>(A->Drive) > static_cast<unsigned char>(B->Drive);
  return FileNameCompare(AKey, BKey) > 0;
}

bool TFileMenuList::SortsAfter(TFileMenuItem* New, const std::string& NewKey, TFileMenuItem* Current,
                               const std::string& CurrentKey) const {
  bool after = !(SortFlags & sfSorted) || BaseAfter(New, NewKey, Current, CurrentKey);
  return (SortFlags & sfReverse) ? !after : after;
}

// List order: ascending, or descending with sfReverse.
bool TFileMenuList::Before::operator()(const Key& A, const Key& B) const {
  return (List->FIndexFlags & sfReverse) ? List->BaseAfter(A.Item, A.Text, B.Item, B.Text)
                                         : List->BaseAfter(B.Item, B.Text, A.Item, A.Text);
}

void TFileMenuList::LinkBefore(TFileMenuItem* Item, TFileMenuItem* Stop) {
  TFileMenuItem* before = Stop ? Stop->prev : FLast;
  Item->prev = before;
  Item->next = Stop;
  if (before)
    before->next = Item;
  else
    First = Item;
  if (Stop)
    Stop->prev = Item;
  else
    FLast = Item;
  ++Count;
}

void TFileMenuList::Add(TFileMenuItem* Item) {
  Item->prev = Item->next = nullptr;
  if (!(SortFlags & sfSorted)) {
    // Nothing sorts: each item goes to the end, or to the front when reversed.
    LinkBefore(Item, (SortFlags & sfReverse) ? First : nullptr);
    return;
  }
  std::string key = KeyOf(Item);
  if (Count == 0) {
    FIndex.clear();
    FIndexed = true;
    FIndexFlags = SortFlags;
    FIndexCompare = FileNameCompare;
  }
  if (FIndexPending && FIndexFlags == SortFlags && FIndexCompare == FileNameCompare) {
    // The lines were sorted at once: their index is made at the first line added after.
    FIndex.clear();
    for (TFileMenuItem* p = First; p; p = p->next) FIndex.insert(FIndex.end(), Key{KeyOf(p), p});
    FIndexed = true;
  }
  FIndexPending = false;
  if (FIndexed && FIndexFlags == SortFlags && FIndexCompare == FileNameCompare) {
    // The walk stops at the first line the new one does not sort after: the
    // first of its equals, or past them when reversed.
    Key k{std::move(key), Item};
    auto at = (SortFlags & sfReverse) ? FIndex.upper_bound(k) : FIndex.lower_bound(k);
    auto it = FIndex.insert(at, std::move(k));
    auto stop = std::next(it);
    LinkBefore(Item, stop == FIndex.end() ? nullptr : stop->Item);
    return;
  }
  // The order changed under the lines: they are walked as they stand.
  FIndexed = false;
  FIndex.clear();
  TFileMenuItem* p = First;
  while (p && SortsAfter(Item, key, p, KeyOf(p))) p = p->next;
  LinkBefore(Item, p);
}

void TFileMenuList::AddAll(std::vector<TFileMenuItem*>& Items, const std::function<void()>& Between) {
  if (Count != 0 || !(SortFlags & sfSorted)) {
    for (TFileMenuItem* item : Items) Add(item);
    Items.clear();
    return;
  }
  // Add puts a line before its equals, or after them when reversed: a stable
  // sort of the lines as listed (latest first for the ascending order) gives
  // the same order.
  const bool reverse = SortFlags & sfReverse;
  // The plain comparison is CompareText: the same as comparing the keys'
  // upper-case forms byte by byte, so they are folded once, not at every comparison.
  const bool folded = FileNameCompare == CompareText;
  struct SortKey {
    int Kind;
    unsigned char Drive;
    std::uint64_t Head[2];  // the folded key's first sixteen bytes as two numbers
    std::string Text;
    TFileMenuItem* Item;
  };
  std::vector<SortKey> keys;
  keys.reserve(Items.size());
  auto add = [&](TFileMenuItem* I) {
    SortKey k{I->ItemKind, static_cast<unsigned char>(I->Drive), {0, 0}, KeyOf(I), I};
    if (folded) {
      for (char& c : k.Text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      for (size_t i = 0; i < 16; ++i)
        k.Head[i / 8] = (k.Head[i / 8] << 8) | (i < k.Text.size() ? static_cast<unsigned char>(k.Text[i]) : 0u);
    }
    keys.push_back(std::move(k));
  };
  if (reverse)
    for (TFileMenuItem* item : Items) add(item);
  else
    for (auto it = Items.rbegin(); it != Items.rend(); ++it) add(*it);
  Items.clear();
  FIndex.clear();
  FIndexed = false;
  FIndexFlags = SortFlags;
  FIndexCompare = FileNameCompare;
  // As BaseAfter.
  auto after = [folded](const SortKey& A, const SortKey& B) {
    if (A.Kind != B.Kind) return A.Kind > B.Kind;
    if (A.Kind == ikDrive || A.Kind == ikLinkToDrive) return A.Drive > B.Drive;
    if (!folded) return FileNameCompare(A.Text, B.Text) > 0;
    if (A.Head[0] != B.Head[0]) return A.Head[0] > B.Head[0];
    return A.Head[1] != B.Head[1] ? A.Head[1] > B.Head[1] : A.Text.compare(B.Text) > 0;
  };
  // The keys stay put; only pointers to them move.
  std::vector<const SortKey*> order;
  order.reserve(keys.size());
  for (const SortKey& k : keys) order.push_back(&k);
  auto before = [&](const SortKey* A, const SortKey* B) { return reverse ? after(*A, *B) : after(*B, *A); };
  // Sorted in runs that are then merged, stably as one sort, so that a long
  // list lets the event loop turn in between.
  constexpr size_t run = 8192;
  const size_t n = order.size();
  for (size_t from = 0; from < n; from += run) {
    std::stable_sort(order.begin() + from, order.begin() + std::min(n, from + run), before);
    if (Between && n > run) Between();
  }
  for (size_t width = run; width < n; width *= 2)
    for (size_t from = 0; from + width < n; from += 2 * width) {
      std::inplace_merge(order.begin() + from, order.begin() + from + width,
                         order.begin() + std::min(n, from + 2 * width), before);
      if (Between) Between();
    }
  for (const SortKey* k : order) {
    k->Item->prev = k->Item->next = nullptr;
    LinkBefore(k->Item, nullptr);
  }
  FIndexPending = true;
}

void TFileMenuList::Renumber() {
  int i = 0;
  for (TFileMenuItem* p = First; p; p = p->next) p->Index = i++;
}

void TFileMenuList::Select(TFileMenuItem* Item) {
  if (Item && !Item->Selected) {
    Item->Selected = true;
    ++SelectedCount;
  }
}

void TFileMenuList::Deselect(TFileMenuItem* Item) {
  if (Item && Item->Selected) {
    Item->Selected = false;
    --SelectedCount;
  }
}

void TFileMenuList::ToggleSelect(TFileMenuItem* Item) {
  if (!Item) return;
  Item->Selected = !Item->Selected;
  SelectedCount += Item->Selected ? 1 : -1;
}

void TFileMenuList::SetAllSelected(bool Value) {
  for (TFileMenuItem* p = First; p; p = p->next) p->Selected = Value;
  SelectedCount = Value ? Count : 0;
}

void TFileMenuList::InvertSelection() {
  for (TFileMenuItem* p = First; p; p = p->next) ToggleSelect(p);
}

void TFileMenuList::GetSelectedFiles(const std::string& Folder, std::string& Files) {
  Files.clear();
  // Bare names would be taken relative to wherever the program stands.
  if (Folder.empty()) return;
  const std::string dir = Folder.back() == '\\' ? Folder : Folder + "\\";
  std::string name;
  for (TFileMenuItem* p = First; p; p = p->next)
    if (p->Selected) {
      p->FullName(name);
      Files += dir + name;
      Files += '\0';
    }
}

// ---- Filters, names and the fill

void ParseFilter(const std::string& Filter, TStringList*& FilterList) {
  FilterList = new TStringList;
  FilterList->SetSorted(true);
  const std::string text = UpperCase(Filter);
  size_t start = 0;
  for (;;) {
    size_t end = text.find(';', start);
    std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (entry.empty()) break;
    size_t a = entry.find_first_not_of(' ');
    size_t b = entry.find_last_not_of(' ');
    if (a != std::string::npos && entry.substr(a, b - a + 1) == "*.*") {
      FilterList->Add("*");  // every file
    } else {
      for (char& c : entry)
        if (c == '*') c = ' ';
      size_t first = entry.find_first_not_of(' ');
      FilterList->Add(first == std::string::npos ? std::string() : entry.substr(first));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

bool FilterAccepts(TStringList* FilterList, const std::string& Extension) {
  if (!FilterList) return true;
  int i = 0;
  return FilterList->Find("*", i) || FilterList->Find(UpperCase(Extension), i);
}

// As SplitExt, in place: the extension moves from Name to Ext.
static void SplitOffExt(std::string& Name, std::string& Ext) {
  size_t dot = Name.rfind('.');
  size_t slash = Name.rfind('\\');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    Ext.clear();
    return;
  }
  Ext.assign(Name, dot, std::string::npos);
  Name.resize(dot);
}

void SplitItemName(TFileMenuItem* Item, bool HideShortcutExtensions) {
  std::string& name = Item->Name;
  Item->Extension.clear();
  Item->HiddenExtension.clear();
  const TItemKind k = Item->ItemKind;
  if (HideShortcutExtensions) {
    const bool shortcut = k == ikLinkToVirtualFolder || k == ikLinkToVirtualItem || k == ikLinkToDrive ||
                          k == ikLinkToFolder || k == ikBrokenLink;
    if (shortcut || IsShortcutFile(name)) SplitOffExt(name, Item->HiddenExtension);
    if (k == ikDrive || k == ikBrokenLink || k == ikFile) SplitOffExt(name, Item->Extension);
  } else if (k != ikFolder) {
    SplitOffExt(name, Item->Extension);
  }
}

bool FillFileMenuList(TWinFolder* Folder, TFileMenuList* Items, TStringList* FilterList, bool FilterActive,
                      bool LargeIcons, const std::function<void(TFileMenuItem*)>& Kept,
                      const std::function<void()>& Between) {
  if (!Folder->FindFirst()) return false;
  const bool hide = FileMenuOptions && FileMenuOptions->HideShortcutExtensions;
  // Sorted once at the end, not line by line.
  std::vector<TFileMenuItem*> found;
  try {
    for (unsigned n = 1;; ++n) {
      if (Between && n % 64 == 0) Between();
      auto item = std::make_unique<TFileMenuItem>();
      if (!Folder->FindNext(item.get(), LargeIcons)) break;
      SplitItemName(item.get(), hide);
      if (FilterActive && item->ItemKind == ikFile && FilterList && !FilterAccepts(FilterList, item->Extension))
        continue;
      if (Kept) Kept(item.get());
      found.push_back(item.release());
    }
  } catch (...) {
    for (TFileMenuItem* item : found) delete item;
    throw;
  }
  Items->AddAll(found, Between);
  Items->Renumber();
  return true;
}

void TLineMeasure::Add(const TFileMenuItem* Item) {
  Names.push_back(ShownName(Item->LineName()));
  const std::string ext = Item->LineExtension();
  if (ext.empty()) return;
  auto it = Extensions.find(ext);
  if (it == Extensions.end()) it = Extensions.emplace(ext, Canvas->TextWidth(ShownName(UpperCase(ext)))).first;
  ExtensionWidth = std::max(ExtensionWidth, it->second);
}

void TLineMeasure::Finish() {
  NameWidth = std::max(NameWidth, Canvas->WidestTextWidth(Names));
  Names.clear();
}
