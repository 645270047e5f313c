// The class library's base classes: objects, components with ownership, lists.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "SysUtils.h"

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  // The name of the most derived class, as declared ("TfmPopups").
  std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
public:
  virtual void Assign(TPersistent* Source);
};

enum TOperation { opInsert, opRemove };

enum TComponentStateBit { csLoading = 1, csReading = 2, csWriting = 4, csDestroying = 8, csDesigning = 16 };

// Ownership as the class library has it: a component frees what it owns, last
// created first, after marking every owned component as being destroyed.
class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  int ComponentIndex() const;

  const std::string& Name() const { return FName; }
  // Validates an identifier, unique among the owner's components (case ignored).
  virtual void SetName(const std::string& NewName);

  int ComponentState() const { return FComponentState; }
  bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }
  // Marks this component and everything it owns as being destroyed.
  void Destroying();

  TComponent* FindComponent(const std::string& AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  // AComponent will call Notification(this, opRemove) on us when it goes.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  long Tag = 0;

protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void SetComponentState(int Bits, bool On);

private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  int FComponentState = 0;
};

// A list of untyped pointers.
class TList : public TObject {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void* Items(int Index) const;
  void SetItem(int Index, void* Item);
  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int Remove(void* Item);
  int IndexOf(void* Item) const;
  void Clear() { FItems.clear(); }
  void Move(int CurIndex, int NewIndex);
  void Exchange(int Index1, int Index2);
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }
  void Sort(const std::function<int(void*, void*)>& Compare);

private:
  std::vector<void*> FItems;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Strings with an object each; sorted lists find without case unless CaseSensitive.
class TStringList : public TPersistent {
public:
  int Count() const { return static_cast<int>(FList.size()); }
  const std::string& Strings(int Index) const;
  void SetString(int Index, const std::string& S);
  TObject* Objects(int Index) const;
  void SetObject(int Index, TObject* AObject);

  int Add(const std::string& S) { return AddObject(S, nullptr); }
  virtual int AddObject(const std::string& S, TObject* AObject);
  void Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }
  void InsertObject(int Index, const std::string& S, TObject* AObject);
  void Delete(int Index);
  void Clear();
  void Move(int CurIndex, int NewIndex);
  void Exchange(int Index1, int Index2);

  // Sorted lists search by halves; unsorted ones from the start.
  bool Find(const std::string& S, int& Index) const;
  int IndexOf(const std::string& S) const;
  int IndexOfObject(TObject* AObject) const;
  int IndexOfName(const std::string& Name) const;
  std::string Values(const std::string& Name) const;
  std::string Names(int Index) const;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  void Sort();
  void CustomSort(const std::function<int(TStringList*, int, int)>& Compare);
  TDuplicates Duplicates = dupIgnore;
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  std::string Text() const;  // lines each followed by CR LF
  void SetText(const std::string& Value);
  std::string CommaText() const;
  void SetCommaText(const std::string& Value);

  void Assign(TPersistent* Source) override;
  void AddStrings(const TStringList* Strings);

  void LoadFromFile(const std::string& LinuxPath);
  void SaveToFile(const std::string& LinuxPath) const;

  TNotifyEvent OnChange;

protected:
  int CompareStrings(const std::string& A, const std::string& B) const;
  void Changed();

private:
  struct Item {
    std::string S;
    TObject* O;
  };
  std::vector<Item> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
};

// One bit per index, growing on demand.
class TBits : public TObject {
public:
  int Size() const { return static_cast<int>(FBits.size()); }
  void SetSize(int Value) { FBits.resize(static_cast<size_t>(Value), false); }
  bool Bits(int Index) const { return Index >= 0 && Index < Size() && FBits[static_cast<size_t>(Index)]; }
  void SetBit(int Index, bool Value);
  int OpenBit() const;

private:
  std::vector<bool> FBits;
};
