/*
 * Supplies the base of a Delphi-style class library: class names at run time, components that own
 * one another, and lists of pointers and strings. An owner deletes its components when it ends, so
 * an owned component must have been made with new. News of an ending travels through Notification,
 * down the tree of owned components and along the links that FreeNotification makes between
 * unrelated ones. The lists throw on a bad index. A sorted string list finds its places by binary
 * search, so its entries must stay in the order of CompareStrings, and it reports changes through
 * OnChange.
 */
#include "Classes.h"

#include <algorithm>
#include <cctype>
#include <cxxabi.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

std::string TObject::ClassName() const {
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
  // raw type name is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), std::free);
  std::string n = status == 0 && name ? std::string(name.get()) : std::string(typeid(*this).name());
  // Whatever stands before the last "::" is cut, so "(anonymous namespace)::TFoo" becomes "TFoo".
  size_t colon = n.rfind("::");
  return colon == std::string::npos ? n : n.substr(colon + 2);
}

void TPersistent::Assign(TPersistent* Source) {
  // Reaching this base version means that no derived class knew how to copy from Source. A null
  // source is named "nil" in the message.
  std::string from = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

TComponent::TComponent(TComponent* AOwner) {
  // The owner is told while the object is still a plain TComponent, so a Notification for opInsert
  // cannot yet recognise the derived class. The name is still empty here and is checked later, in
  // SetName.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The whole tree is flagged before anything is taken apart, so that components can see that the
  // end has begun.
  Destroying();
  // Whoever asked to be told of our end hears of it now.
  std::vector<TComponent*> notifies;
  // The list is emptied first, so a listener that calls RemoveFreeNotification in its Notification
  // does not disturb the loop.
  notifies.swap(FFreeNotifies);
  for (TComponent* c : notifies) {
    auto& back = c->FFreeNotifies;
    // The other side of the link is cut before the call, so the listener keeps no pointer to this
    // object.
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  // Leaving the owner comes last. By now the derived parts are gone, so whoever is notified
  // through the owner may compare the pointer but cannot cast it to its former class.
  if (FOwner) FOwner->RemoveComponent(this);
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& v = FOwner->FComponents;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

static bool IsValidIdent(const std::string& S) {
  // "Card1" and "_x" pass; "1Card" and "My Card" do not.
  if (S.empty()) return false;
  if (!(std::isalpha(static_cast<unsigned char>(S[0])) || S[0] == '_')) return false;
  for (char c : S)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("Component name \"" + NewName + "\" is not a valid identifier");
  if (!NewName.empty() && FOwner) {
    // The search ignores case, so "Edit" and "EDIT" clash within one owner. Finding the component
    // itself is allowed, which lets a name change just its case.
    TComponent* other = FOwner->FindComponent(NewName);
    if (other && other != this) throw EComponentError("A component named " + NewName + " already exists");
  }
  FName = NewName;
}

void TComponent::Destroying() {
  // The flag also stops the walk from going down the same tree twice.
  if (FComponentState & csDestroying) return;
  FComponentState |= csDestroying;
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::SetComponentState(int Bits, bool On) {
  if (On) FComponentState |= Bits; else FComponentState &= ~Bits;
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  // Many components may be unnamed, so an empty name matches none of them. The search covers
  // direct components, not those owned further down.
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // A component has one owner at a time, so it leaves the old one first.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
    throw EComponentError("A component named " + AComponent->FName + " already exists");
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // The notification comes before the removal, so the component is still listed and still has its
  // owner while the others hear of it.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // The loop ends only because each destructor calls RemoveComponent on this owner and so shortens
  // the list. Going from the back destroys the newest first.
  while (!FComponents.empty()) {
    // The component still knows its owner while it is destroyed; it leaves the list itself.
    TComponent* last = FComponents.back();
    delete last;
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // The link is entered on both sides, once each, so whichever of the two ends first can tell the
  // other and clear its entry.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
  auto& back = AComponent->FFreeNotifies;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // An override must call this version, or the components it owns will not hear of the removal.
  // Insertions are not passed on.
  if (Operation == opRemove && AComponent) {
    // Owned components hear of every removal too, as the class library does.
    for (TComponent* c : FComponents)
      if (c != AComponent) c->Notification(AComponent, Operation);
  }
}

// TList

static void ListIndexError(int Index) { throw EListError("List index out of bounds (" + IntToStr(Index) + ")"); }

void* TList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TList::SetItem(int Index, void* Item) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  FItems[static_cast<size_t>(Index)] = Item;
}

int TList::Add(void* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  // Index may equal Count(), which appends.
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

int TList::Remove(void* Item) {
  // Just the first match goes. The result is the index it had, or -1 if it was not there.
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

int TList::IndexOf(void* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  void* item = Items(CurIndex);
  // NewIndex counts in the list after the removal: moving 0 to 2 in A, B, C, D gives B, C, A, D.
  Delete(CurIndex);
  Insert(NewIndex, item);
}

void TList::Exchange(int Index1, int Index2) {
  // Both items are read, and both indices checked, before either is written, so a bad index leaves
  // the list unchanged.
  void* a = Items(Index1);
  void* b = Items(Index2);
  FItems[static_cast<size_t>(Index1)] = b;
  FItems[static_cast<size_t>(Index2)] = a;
}

void TList::Sort(const std::function<int(void*, void*)>& Compare) {
  // Compare returns a negative number when a belongs before b; items that compare equal keep their
  // order.
  std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

// TStringList

static void StringListIndexError(int Index) {
  throw EStringListError("List index out of bounds (" + IntToStr(Index) + ")");
}

const std::string& TStringList::Strings(int Index) const {
  if (Index < 0 || Index >= Count()) StringListIndexError(Index);
  return FList[static_cast<size_t>(Index)].S;
}

void TStringList::SetString(int Index, const std::string& S) {
  // Replacing a string in place could break the order that Find depends on.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index >= Count()) StringListIndexError(Index);
  FList[static_cast<size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::Objects(int Index) const {
  if (Index < 0 || Index >= Count()) StringListIndexError(Index);
  return FList[static_cast<size_t>(Index)].O;
}

void TStringList::SetObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) StringListIndexError(Index);
  FList[static_cast<size_t>(Index)].O = AObject;
  Changed();
}

int TStringList::CompareStrings(const std::string& A, const std::string& B) const {
  return FCaseSensitive ? AnsiCompareStr(A, B) : AnsiCompareText(A, B);
}

int TStringList::AddObject(const std::string& S, TObject* AObject) {
  int index;
  if (!FSorted) {
    index = Count();
  } else if (Find(S, index)) {
    // With dupIgnore the entry already there stays as it is and AObject is not stored; the caller
    // gets that entry's index.
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) throw EStringListError("String list does not allow duplicates");
  }
  // On a sorted list index comes from Find, so a permitted duplicate goes in before its equals.
  FList.insert(FList.begin() + index, Item{S, AObject});
  Changed();
  return index;
}

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) StringListIndexError(Index);
  FList.insert(FList.begin() + Index, Item{S, AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) StringListIndexError(Index);
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count()) StringListIndexError(CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) StringListIndexError(NewIndex);
  Item it = FList[static_cast<size_t>(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, it);
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count()) StringListIndexError(Index1);
  if (Index2 < 0 || Index2 >= Count()) StringListIndexError(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

bool TStringList::Find(const std::string& S, int& Index) const {
  if (!FSorted) {
    // On an unsorted list a miss gives -1, which is not a place to insert at; that holds for
    // sorted lists alone.
    Index = IndexOf(S);
    return Index >= 0;
  }
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(FList[static_cast<size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With duplicates barred there is at most one match, and this ends the loop on it. With
        // dupAccept the search goes on to the left: for "c" in a, c, c it hits 1, then sees "a" at
        // 0 and ends with lo at 1, the first "c". A search for "b" there also ends at 1, the place
        // to insert it.
        if (Duplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int TStringList::IndexOf(const std::string& S) const {
  if (FSorted) {
    int i;
    return Find(S, i) ? i : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FList[static_cast<size_t>(i)].S, S) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (FList[static_cast<size_t>(i)].O == AObject) return i;
  return -1;
}

std::string TStringList::Names(int Index) const {
  const std::string& s = Strings(Index);
  size_t p = s.find('=');
  // A string without "=" has no name and gives an empty result, as does one that begins with "=".
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

int TStringList::IndexOfName(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = FList[static_cast<size_t>(i)].S;
    size_t p = s.find('=');
    // Entries without "=" are passed over, even if their whole text equals Name.
    if (p != std::string::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Values(const std::string& Name) const {
  int i = IndexOfName(Name);
  if (i < 0) return std::string();
  const std::string& s = FList[static_cast<size_t>(i)].S;
  // The cut is at the first "=", so "a=b=c" has the value "b=c". A missing name and an empty value
  // both give an empty string.
  return s.substr(s.find('=') + 1);
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // The entries are put in order before the flag is set, since from then on Find trusts the order.
  // Switching it off leaves them as they stand.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::Sort() {
  std::stable_sort(FList.begin(), FList.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.S, b.S) < 0; });
  Changed();
}

void TStringList::CustomSort(const std::function<int(TStringList*, int, int)>& Compare) {
  // Insertion sort through indices, so the comparer may look at the list itself.
  for (int i = 1; i < Count(); ++i)
    for (int j = i; j > 0 && Compare(this, j - 1, j) > 0; --j)
      std::swap(FList[static_cast<size_t>(j - 1)], FList[static_cast<size_t>(j)]);
  Changed();
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // The order depends on the case rule, so a sorted list is sorted anew or Find would go astray.
  if (FSorted) Sort();
}

std::string TStringList::Text() const {
  std::string out;
  for (const Item& it : FList) out += it.S + "\r\n";
  return out;
}

void TStringList::SetText(const std::string& Value) {
  FList.clear();
  size_t i = 0;
  while (i < Value.size()) {
    // CR, LF and CR LF each end one line: "a\r\n\r\nb" gives "a", an empty entry and "b". A line
    // end at the very end adds no further entry.
    size_t j = Value.find_first_of("\r\n", i);
    if (j == std::string::npos) j = Value.size();
    std::string line = Value.substr(i, j - i);
    // On a sorted list the lines go through AddObject, so they are placed in order and the rule
    // for duplicates applies.
    if (FSorted) AddObject(line, nullptr); else FList.push_back(Item{line, nullptr});
    if (j < Value.size() && Value[j] == '\r') ++j;
    if (j < Value.size() && Value[j] == '\n') ++j;
    i = j;
  }
  Changed();
}

std::string TStringList::CommaText() const {
  std::string out;
  for (size_t i = 0; i < FList.size(); ++i) {
    if (i) out += ',';
    const std::string& s = FList[i].S;
    // Empty strings are quoted too, so that SetCommaText can bring them back. The entries a b and
    // c"d are written as "a b","c""d".
    bool quote = s.empty() || s.find_first_of(" ,\"") != std::string::npos;
    if (!quote) { out += s; continue; }
    out += '"';
    for (char c : s) { if (c == '"') out += '"'; out += c; }
    out += '"';
  }
  return out;
}

void TStringList::SetCommaText(const std::string& Value) {
  FList.clear();
  size_t i = 0;
  // Any character up to the space counts as blank, tabs and line ends included. Outside quotes
  // blanks separate entries just as commas do, so a b,"c,d" gives a, then b, then c,d.
  auto skipBlanks = [&] { while (i < Value.size() && static_cast<unsigned char>(Value[i]) <= ' ') ++i; };
  skipBlanks();
  while (i < Value.size()) {
    std::string s;
    if (Value[i] == '"') {
      ++i;
      while (i < Value.size()) {
        if (Value[i] == '"') {
          // A doubled quote inside a quoted entry stands for one quote character; a single one
          // ends the entry.
          if (i + 1 < Value.size() && Value[i + 1] == '"') { s += '"'; i += 2; continue; }
          ++i;
          break;
        }
        s += Value[i++];
      }
    } else {
      while (i < Value.size() && Value[i] != ',' && static_cast<unsigned char>(Value[i]) > ' ') s += Value[i++];
    }
    FList.push_back(Item{s, nullptr});
    skipBlanks();
    // One comma is taken per entry, so "a,,b" keeps an empty entry in the middle, while the comma
    // at the end of "a," adds none.
    if (i < Value.size() && Value[i] == ',') { ++i; skipBlanks(); }
  }
  if (FSorted) Sort();
  Changed();
}

void TStringList::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TStringList*>(Source)) {
    // Strings and object pointers are copied; the objects themselves are then shared by both
    // lists.
    FList = other->FList;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TStringList::AddStrings(const TStringList* Strings) {
  // Going through AddObject keeps a sorted list in order and applies its rule for duplicates.
  for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Strings(i), Strings->Objects(i));
}

void TStringList::LoadFromFile(const std::string& LinuxPath) {
  // Binary mode hands the line ends to SetText as they are in the file.
  std::ifstream in(LinuxPath, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + LinuxPath + "\"");
  std::ostringstream ss;
  ss << in.rdbuf();
  SetText(ss.str());
}

void TStringList::SaveToFile(const std::string& LinuxPath) const {
  std::ofstream out(LinuxPath, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create file \"" + LinuxPath + "\"");
  out << Text();
}

void TStringList::Changed() {
  if (OnChange) OnChange(this);
}

void TBits::SetBit(int Index, bool Value) {
  if (Index < 0) throw EListError("Bits index out of range");
  // Setting a bit past the end enlarges the set, so there is no upper limit to check.
  if (Index >= Size()) SetSize(Index + 1);
  FBits[static_cast<size_t>(Index)] = Value;
}

int TBits::OpenBit() const {
  for (int i = 0; i < Size(); ++i)
    if (!FBits[static_cast<size_t>(i)]) return i;
  // With all bits set the answer is one past the end: for three set bits it is 3, and SetBit(3,
  // true) then grows the set to four.
  return Size();
}
