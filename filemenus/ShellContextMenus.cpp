/*
 * Fills a popup menu with the commands for a file, folder, drive, printer or other shell object,
 * and carries out the one clicked. Insert removes what it added before, stores the ID list and
 * path, and goes on to AddPathItems or AddIDListItems, which place entries at FIndex through
 * AddContextItem. A nonzero Tag marks an added entry: it is 1, or the address of a string held in
 * FVerbs. The click handlers read that string back and act on Path, TargetPath, IDList and
 * TargetIDList, so they depend on the state the last Insert left.
 */
#include "ShellContextMenus.h"

#include <algorithm>
#include <vector>

#include "FileOperations.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinFind.h"
#include "WinNetwork.h"
#include "WinSpool.h"

// Null until gContextMenuUnit is constructed and again after it is destroyed, so static
// constructors and destructors elsewhere cannot count on it.
TContextMenu* ContextMenu = nullptr;

namespace {

// The unit's singleton: made at start, freed at the end.
struct ContextMenuUnit {
  ContextMenuUnit() {
    // An object that is already there is kept, and is still deleted by the destructor below.
    if (!ContextMenu) ContextMenu = new TContextMenu();
  }
  ~ContextMenuUnit() {
    delete ContextMenu;
    ContextMenu = nullptr;
  }
} gContextMenuUnit;

bool IsDirectory(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// File and printer names in captions: "&" is no access key there.
std::string Escaped(const std::string& S) {
  // "R&D" becomes "R&&D", which a menu shows as "R&D". Only captions get this; the data kept with
  // an entry stays unescaped.
  std::string r;
  for (char c : S) {
    r += c;
    if (c == '&') r += '&';
  }
  return r;
}

// The names of the files matching Pattern, in the order the search gives them.
std::vector<std::string> FindFiles(const std::string& Pattern) {
  // The result holds bare names, so callers join them to the folder again. No match and a failed
  // search both give an empty list.
  std::vector<std::string> r;
  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile(Pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return r;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) r.push_back(fd.cFileName);
  } while (FindNextFile(h, &fd));
  FindClose(h);
  return r;
}

// While the printer timer runs, Print and "Set as Default" are disabled and no printer is ticked
// as the default.
bool PrinterSwitched() { return PrinterTimerSecondsLeft() != 0; }

struct TPrinterEntry {
  std::string Name, Port;
};

bool LocalPrinters(std::vector<TPrinterEntry>& List) {
  DWORD needed = 0, count = 0;
  // Called without a buffer only to learn the size needed, so its result is ignored.
  EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  // Fails also when the list has outgrown the buffer since the first call; "Print To" then stays
  // disabled.
  if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &count)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_5*>(buffer.data());
  // The names point into the buffer, so they are copied into strings before it goes away.
  for (DWORD i = 0; i < count; ++i)
    List.push_back({info[i].pPrinterName ? info[i].pPrinterName : "", info[i].pPortName ? info[i].pPortName : ""});
  return true;
}

}  // namespace

TContextMenu::TContextMenu() = default;

TContextMenu::~TContextMenu() {
  Path.clear();
  TargetPath.clear();
  FreePIDL(IDList);
  FreePIDL(TargetIDList);
  // These are the strings of entries that were never removed. The entries themselves are left to
  // their menu.
  for (const std::string* v : FVerbs) delete v;
}

void TContextMenu::GetContextItemVerb(TMenuItem* Item, std::string& Verb) const {
  Verb.clear();
  if (!Item || Item->Tag == 0) return;
  // The Tag may be 1 or a number of the menu's own, so it is looked up in FVerbs by address and
  // followed only when found there. With Tag 1 the caption doubles as the verb, as for "Explore".
  auto* stored = reinterpret_cast<const std::string*>(Item->Tag);
  if (FVerbs.count(stored))
    Verb = *stored;
  else if (Item->Tag == 1)
    Verb = Item->Caption();
}

void TContextMenu::FreeItem(TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* sub = Item->Items(i);
    FreeItem(sub);
  }
  auto* stored = reinterpret_cast<const std::string*>(Item->Tag);
  // Erasing succeeds only for strings made here, and just once for each, so a Tag that is no
  // address is never deleted.
  if (FVerbs.erase(stored)) delete stored;
  Item->Tag = 0;
}

void TContextMenu::RemoveContextItems(TPopupMenu* Menu) {
  if (!Menu) return;
  TMenuItem* root = Menu->Items();
  // Runs backwards because deleting an item takes it out of the menu and moves the later ones
  // down.
  for (int i = root->Count() - 1; i >= 0; --i) {
    TMenuItem* item = root->Items(i);
    // Tag 0 marks the menu's own items, which have to stay.
    if (item->Tag == 0) continue;
    FreeItem(item);
    delete item;
  }
}

void TContextMenu::Insert(TPopupMenu* Menu, int Index, LPCITEMIDLIST AIDList) {
  if (!Menu) return;
  ShowHourglass();
  RegisterStandInFileTypes();
  // Has to come before the position is clamped below, since it changes the number of items.
  RemoveContextItems(Menu);
  FreePIDL(TargetIDList);
  FreePIDL(IDList);
  // The copy is made after the old list is freed, so AIDList must not be this object's own IDList.
  IDList = AIDList ? CopyPIDL(AIDList) : nullptr;
  TargetPath.clear();
  FMenu = Menu;
  // With 5 items left in the menu, an Index of 9 becomes 5 and the entries go to the end.
  FIndex = std::clamp(Index, 0, Menu->Items()->Count());
  // Both flags are settled while the entries are built: AddClassVerbs clears this one on finding a
  // default verb, and AddPathItems sets FQuickView for anything but a folder or drive.
  FOpenWith = true;
  FQuickView = false;
  try {
    std::string path;
    if (IDList) PathFromIDList(IDList, path);
    if (!path.empty()) {
      Path = path;
      AddPathItems();
    } else if (IDList) {
      AddIDListItems(IDList, false);
    }
  } catch (...) {
    // The menu opens with what was built.
  }
}

// Returns the item that already has this caption, ignoring case, instead of adding a second one.
// That may be one of the menu's own with Tag 0, so callers test the Tag before changing it. An
// empty caption adds a separator each time.
TMenuItem* TContextMenu::AddContextItem(const std::string& Caption, const std::string& Verb) {
  TMenuItem* root = FMenu->Items();
  if (!Caption.empty()) {
    for (int i = 0; i < root->Count(); ++i)
      if (!root->Items(i)->IsLine() && AnsiSameText(root->Items(i)->Caption(), Caption)) return root->Items(i);
  }
  auto* item = new TMenuItem(FMenu);
  item->SetCaption(Caption.empty() ? "-" : Caption);
  if (Verb.empty() || Caption.empty()) {
    // Marks the entry as added here without a stored string; its caption will serve as the verb.
    item->Tag = 1;
  } else {
    auto* copy = new std::string(Verb);
    FVerbs.insert(copy);
    item->Tag = reinterpret_cast<long>(copy);
  }
  // The default handler; SetClick replaces it for entries that need another. Separators get none.
  if (!Caption.empty()) item->OnClick = [this](TObject* S) { ExecuteVerbClick(S); };
  root->Insert(std::min(FIndex, root->Count()), item);
  // Moves on so that the next entry lands below this one.
  ++FIndex;
  std::string verb;
  GetContextItemVerb(item, verb);
  if (SameText(verb, "Print") && PrinterSwitched()) item->SetEnabled(false);
  return item;
}

// Unlike AddContextItem, this never merges and sets no handler; the caller assigns OnClick. Data
// is whatever that handler needs, such as a printer name or a link's path.
TMenuItem* TContextMenu::AddSubItem(TMenuItem* Parent, const std::string& Caption, const std::string& Data) {
  auto* item = new TMenuItem(FMenu);
  item->SetCaption(Caption);
  auto* copy = new std::string(Data);
  FVerbs.insert(copy);
  item->Tag = reinterpret_cast<long>(copy);
  Parent->Add(item);
  return item;
}

// A merge with one of the menu's own items leaves that item's handler alone.
void TContextMenu::SetClick(TMenuItem* Item, void (TContextMenu::*Handler)(TObject*)) {
  if (!Item || Item->Tag == 0) return;
  Item->OnClick = [this, Handler](TObject* S) { (this->*Handler)(S); };
}

void TContextMenu::AddPathItems() {
  // A path that no longer exists adds nothing at all.
  if (GetFileAttributes(Path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  TargetPath = Path;
  const bool isLink = IsLinkFile(Path);
  // The least a link can offer when its target cannot be resolved: the properties of the link file
  // itself.
  auto linkPropertiesOnly = [this] {
    SetClick(AddContextItem("Properties of Link", "Properties"), &TContextMenu::LinkPropertiesClick);
    AddContextItem("", "");
  };
  if (isLink) {
    GetLinkPath(Path, TargetPath);
    // A stored path that is empty or leads nowhere gets a second try through GetLinkTarget, which
    // may raise. A drive root is taken without looking for it, so a drive with no disk in it still
    // gets a menu.
    if (TargetPath.empty() || (!IsDriveRoot(TargetPath) && !FileOrFolderExists(TargetPath))) {
      try {
        GetLinkTarget(Path, TargetPath);
      } catch (...) {
        linkPropertiesOnly();
        return;
      }
    }
    if (TargetPath.empty()) {
      // Still no path, so the target can only be a shell object. The list is kept in TargetIDList,
      // where the click handlers look once TargetPath is empty.
      TargetIDList = GetLinkIDList(Path);
      bool ok = false;
      std::string where;
      if (TargetIDList) GetPIDLLocation(TargetIDList, ok, where);
      if (ok) {
        AddIDListItems(TargetIDList, true);
      } else {
        ShowInformation("The target of this link is virtual and is no longer valid.");
        linkPropertiesOnly();
      }
      return;
    }
  }
  // Remembered so that the last entries can be put above the ones added from here on.
  const int start = FIndex;
  if (IsDirectory(TargetPath) || IsDriveRoot(TargetPath)) {
    if (IsChannelFolder(TargetPath)) {
      AddContextItem("Open Channel", "OpenChannel");
    } else {
      AddContextItem("Open", "");
      AddContextItem("Explore", "");
      AddContextItem("Find", "");
    }
  } else {
    FQuickView = true;
  }
  if (IsFile(TargetPath)) {
    AddClassVerbs(ExtractFileExt(TargetPath), TargetPath);
  } else if (IsDriveRoot(TargetPath)) {
    std::string root;
    // The volume is checked before the verbs are read. When it is not ready AddClassVerbs does not
    // run, so FOpenWith is cleared by hand.
    DriveRoot(TargetPath, root);
    if (IsVolumeReady(root))
      AddClassVerbs("Drive", "");
    else
      FOpenWith = false;
  } else {
    AddClassVerbs("Directory", "");
  }
  AddSendToMenu();
  if (FQuickView) SetClick(AddContextItem("Quick View", ""), &TContextMenu::QuickViewClick);
  if (isLink) {
    // A link gets two entries: this one shows the target's properties, the next those of the link
    // file.
    SetClick(AddContextItem("Properties", ""), &TContextMenu::PropertiesClick);
    SetClick(AddContextItem("Properties of Link", "Properties"), &TContextMenu::LinkPropertiesClick);
  } else {
    // LinkPropertiesClick works on IDList and Path, which here are the object itself, so no
    // separate handler is needed.
    SetClick(AddContextItem("Properties", ""), &TContextMenu::LinkPropertiesClick);
  }
  AddContextItem("", "");
  // Back to the top: Auto Play and "Open with..." go above "Open" and the verbs.
  FIndex = start;
  AddAutoPlayItems();
  if (FOpenWith) AddContextItem("Open with...", "OpenAs");
}

void TContextMenu::AddAutoPlayItems() {
  std::string root;
  DriveRoot(TargetPath, root);
  // The files on the volume are looked for only once it is known to be ready.
  if (root.empty() || !IsVolumeReady(root)) return;
  std::string autorun;
  AddPath(root, "AutoRun.Inf", autorun);
  if (IsFile(autorun)) SetClick(AddContextItem("Auto Play", "AutoRun"), &TContextMenu::AutoPlayClick);
  // Audio verbs need the CD's root itself, while Auto Play above is offered for any path on the
  // volume.
  if (SameText(TargetPath, root) && GetDriveType(root.c_str()) == DRIVE_CDROM) {
    std::string pattern;
    AddPath(root, "*.CDA", pattern);
    if (!FindFiles(pattern).empty()) AddClassVerbs("AudioCD", "");
  }
}

void TContextMenu::AddClassVerbs(const std::string& ClassOrExt, const std::string& File) {
  TStringList verbs;
  std::string def;
  GetFileVerbs(ClassOrExt, &verbs, def);
  // "Drive", "Directory" and "AudioCD" are passed without a file, so this fallback is only for
  // file types.
  if (verbs.Count() == 0 && !File.empty() && !ClassOrExt.empty()) {
    // A type the registry does not hold: the verbs of its MIME type.
    for (const TDesktopVerb& v : DesktopFileVerbs(File)) {
      std::string verb = v.Verb;
      // Verbs with the open-with prefix keep their exact spelling.
      if (verb.rfind(OpenWithVerbPrefix, 0) != 0) CapitaliseVerb(verb, verb);
      verbs.Add(verb + "=" + v.Caption);
      if (def.empty() && SameText(verb, "Open")) def = verb;
    }
  }
  // A type with a default verb needs no "Open with..." entry.
  if (!def.empty()) FOpenWith = false;
  if (verbs.Count() == 0) return;
  auto captionOf = [&](const std::string& Verb) {
    for (int i = 0; i < verbs.Count(); ++i)
      if (SameText(verbs.Names(i), Verb)) {
        const std::string& line = verbs.Strings(i);
        // Lines have the form verb=caption, so "Open=&Open" gives "&Open". Only the first equals
        // sign divides them.
        return line.substr(line.find('=') + 1);
      }
    return std::string();
  };
  // The default goes first. When the sorted loop reaches it again, AddContextItem finds the same
  // caption and adds nothing.
  if (!def.empty()) AddVerb(def, captionOf(def));
  std::vector<std::string> names;
  for (int i = 0; i < verbs.Count(); ++i) names.push_back(verbs.Names(i));
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& A, const std::string& B) { return AnsiCompareText(A, B) < 0; });
  for (const std::string& n : names) AddVerb(n, captionOf(n));
}

void TContextMenu::AddVerb(const std::string& Verb, const std::string& Caption) {
  if (SameText(Verb, "Print")) {
    std::string printer;
    FindDefaultPrinter(printer);
    // The caption names the printer, so the verb is passed separately here and not taken from the
    // caption.
    AddContextItem("Print ( " + Escaped(printer) + " )", "Print");
    // A type may also have its own PrintTo verb; the second call then finds the submenu filled and
    // returns.
    if (Options && Options->data.ForcePrintTo) AddPrintToMenu();
  } else if (SameText(Verb, "PrintTo")) {
    AddPrintToMenu();
  } else {
    AddContextItem(Caption.empty() ? Verb : Caption, Verb);
  }
}

void TContextMenu::AddPrintToMenu() {
  TMenuItem* head = AddContextItem("Print To", "");
  // Leaves alone a "Print To" of the menu's own and one that is already filled.
  if (head->Tag == 0 || head->Count() > 0) return;
  head->OnClick = nullptr;
  // Disabled until the printers are known, so a failed query leaves it grey.
  head->SetEnabled(false);
  std::vector<TPrinterEntry> printers;
  if (!LocalPrinters(printers)) return;
  head->SetEnabled(true);
  std::string def;
  FindDefaultPrinter(def);
  bool switched = PrinterSwitched();
  for (const TPrinterEntry& p : printers) {
    // The stored name is the plain one, since PrintToClick passes it on to the program.
    TMenuItem* item = AddSubItem(head, Escaped(p.Name) + "\t  on " + Escaped(p.Port), p.Name);
    item->SetChecked(!switched && SameText(p.Name, def));
    item->OnClick = [this](TObject* S) { PrintToClick(S); };
  }
}

void TContextMenu::AddSendToMenu() {
  TMenuItem* head = AddContextItem("Send To", "");
  if (head->Tag == 0 || head->Count() > 0) return;
  head->OnClick = nullptr;
  std::string folder;
  if (Options)
    folder = Options->data.SendToPath;
  else
    SpecialFolderPath(CSIDL_SENDTO, folder);
  std::string pattern;
  AddPath(folder, "*.LNK", pattern);
  for (const std::string& name : FindFiles(pattern)) {
    std::string link;
    AddPath(folder, name, link);
    std::string caption;
    RemoveExt(name, caption);
    TMenuItem* item = AddSubItem(head, Escaped(ShownName(caption)), link);
    std::string target, printer, verb;
    GetLinkPath(link, target);
    // A link without a path can still take files if it has drop information. With neither a path
    // nor a verb the entry is shown disabled.
    if (target.empty()) GetLinkDropInfo(link, printer, verb);
    item->SetEnabled(!target.empty() || !verb.empty());
    item->OnClick = [this](TObject* S) { SendToClick(S); };
  }
}

void TContextMenu::AddIDListItems(LPCITEMIDLIST PIDL, bool AsTarget) {
  if (IsDesktopPIDL(PIDL)) return;
  int attributes = GetPIDLAttributes(PIDL);
  // Has to be tested before the bits are used, since -1 would turn every one of them on.
  if (attributes == -1) return;
  const DWORD attrs = static_cast<DWORD>(attributes);
  AddContextItem("Open", "");
  if (attrs & SFGAO_FOLDER) {
    AddContextItem("Explore", "");
    if (IsMyComputer(PIDL)) {
      AddContextItem("Find...", "Find");
      AddNetworkMenu(true, true);
    } else if (IsPrintersFolder(PIDL)) {
      // The printers folder gets only the port commands, without the drive ones or the computer
      // search.
      AddNetworkMenu(false, true);
    } else if (IsNetworkFolder(PIDL)) {
      AddNetworkMenu(true, true);
    }
  }
  std::string printer;
  GetPrinterOfPIDL(PIDL, printer);
  if (!printer.empty()) AddPrinterItems(printer);
  const bool sheet = (attrs & SFGAO_HASPROPSHEET) != 0;
  // For a link's target, Properties acts on TargetIDList and a second entry on the link. For the
  // object itself one entry is enough, and it acts on IDList.
  if (AsTarget) {
    AddSendToMenu();
    std::string path;
    PathFromIDList(PIDL, path);
    if (!path.empty() && !(attrs & SFGAO_FOLDER)) SetClick(AddContextItem("Quick View", ""), &TContextMenu::QuickViewClick);
    if (sheet) SetClick(AddContextItem("Properties", ""), &TContextMenu::PropertiesClick);
    SetClick(AddContextItem("Properties of Link", "Properties"), &TContextMenu::LinkPropertiesClick);
  } else if (sheet) {
    SetClick(AddContextItem("Properties", ""), &TContextMenu::LinkPropertiesClick);
  }
  AddContextItem("", "");
}

void TContextMenu::AddNetworkMenu(bool Drives, bool Ports) {
  TMenuItem* head = AddContextItem("Network", "");
  if (head->Tag == 0 || head->Count() > 0) return;
  head->OnClick = nullptr;
  head->SetEnabled(IsNetworkPresent());
  // Without a network the heading stays as a disabled entry with nothing under it.
  if (!head->Enabled()) return;
  auto add = [&](const char* Caption, void (TContextMenu::*Handler)(TObject*)) {
    TMenuItem* item = AddSubItem(head, Caption, Caption);
    item->OnClick = [this, Handler](TObject* S) { (this->*Handler)(S); };
  };
  if (Drives) {
    add("Connect...\tDrive", &TContextMenu::ConnectDriveClick);
    add("Disconnect...\tDrive", &TContextMenu::DisconnectDriveClick);
  }
  if (Ports) {
    add("Capture...\tPort", &TContextMenu::CapturePortClick);
    add("Release...\tPort", &TContextMenu::ReleasePortClick);
  }
  if (Drives) add("Find...\tComputer", &TContextMenu::FindComputerClick);
}

void TContextMenu::AddPrinterItems(const std::string& Printer) {
  bool paused = false;
  int jobs = 0;
  std::string port;
  bool isDefault = GetPrinterState(Printer, paused, jobs, port);
  // A paused printer can always be resumed, also once its queue is empty.
  if (paused) SetClick(AddContextItem("Resume Printing", ""), &TContextMenu::PrinterCommandClick);
  // A running printer with no jobs gets only "Set as Default"; a paused one with 2 jobs gets
  // Resume and Purge.
  if (jobs > 0) {
    if (!paused) SetClick(AddContextItem("Pause Printing", ""), &TContextMenu::PrinterCommandClick);
    SetClick(AddContextItem("Purge Printing", ""), &TContextMenu::PrinterCommandClick);
  }
  TMenuItem* item = AddContextItem("Set as Default", "");
  SetClick(item, &TContextMenu::PrinterCommandClick);
  // Tag 0 means the entry merged with one of the menu's own, whose tick and state are not touched.
  if (item->Tag != 0) {
    bool switched = PrinterSwitched();
    item->SetChecked(isDefault && !switched);
    item->SetEnabled(!switched);
  }
}

// ---- What the items do.

namespace {

std::string ItemData(const TContextMenu* Menu, TObject* Sender) {
  std::string data;
  // A sender that is no menu item becomes null in the cast and gives empty data.
  Menu->GetContextItemVerb(dynamic_cast<TMenuItem*>(Sender), data);
  return data;
}

// A path as one argument of a program, whatever it holds.
std::string AsOneParam(const std::string& S) {
  std::string r;
  QuoteParam(S, r);
  return r;
}

}  // namespace

void TContextMenu::ExecuteVerbClick(TObject* Sender) {
  std::string verb = ItemData(this, Sender);
  if (verb.empty()) return;
  if (!TargetPath.empty()) {
    // On a link, Open and Delete act on the link file, so deleting removes the link and not its
    // target. Other verbs, such as Print, go to the target.
    bool onItself = SameText(verb, "Open") || SameText(verb, "Delete");
    ExecuteFile(verb, onItself ? Path : TargetPath, "");
  } else if (TargetIDList) {
    ExecuteIDList(verb, TargetIDList, "");
  } else if (IDList) {
    ExecuteIDList(verb, IDList, "");
  }
}

void TContextMenu::AutoPlayClick(TObject*) {
  std::string root;
  DriveRoot(TargetPath, root);
  ExecuteFile("AutoRun", root, "");
}

void TContextMenu::PrintToClick(TObject* Sender) {
  std::string printer = ItemData(this, Sender);
  if (printer.empty() || TargetPath.empty()) return;
  // Quoted because a printer name with spaces would otherwise be split into several arguments.
  ExecuteFile("PrintTo", TargetPath, AsOneParam(printer));
}

void TContextMenu::SendToClick(TObject* Sender) {
  std::string link = ItemData(this, Sender);
  // Sends Path and not TargetPath, so for a link the link file itself is sent.
  if (!link.empty()) SendToTarget(Path, link);
}

void TContextMenu::QuickViewClick(TObject*) {
  std::string viewer = Options ? Options->data.QuickViewCommand : std::string();
  ExecuteFile("Open", viewer, AsOneParam(TargetPath));
}

void TContextMenu::PropertiesClick(TObject*) {
  if (TargetIDList)
    ExecuteIDList("Properties", TargetIDList, "");
  else
    ExecuteFile("Properties", TargetPath, "");
}

void TContextMenu::LinkPropertiesClick(TObject*) {
  // Insert keeps the object's own list here even when it is a link, so this shows the link's
  // properties and not the target's.
  if (IDList)
    ExecuteIDList("Properties", IDList, "");
  else
    ExecuteFile("Properties", Path, "");
}

// The resource type decides what the dialog deals with: disks here and in the next handler,
// printer ports in the two after them.
void TContextMenu::ConnectDriveClick(TObject*) { WNetConnectionDialog(GetMainFormHandle(), RESOURCETYPE_DISK); }
void TContextMenu::DisconnectDriveClick(TObject*) { WNetDisconnectDialog(GetMainFormHandle(), RESOURCETYPE_DISK); }
void TContextMenu::CapturePortClick(TObject*) { WNetConnectionDialog(GetMainFormHandle(), RESOURCETYPE_PRINT); }
void TContextMenu::ReleasePortClick(TObject*) { WNetDisconnectDialog(GetMainFormHandle(), RESOURCETYPE_PRINT); }

void TContextMenu::FindComputerClick(TObject*) {
  PItemIDList network = nullptr;
  if (!GetSpecialFolderIDList(network, CSIDL_NETWORK)) return;
  // Takes over the new list, so it is freed on return and also if the call below raises.
  TPIDLHolder hold(network);
  ExecuteIDList("Find", network, "");
}

void TContextMenu::PrinterCommandClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  std::string printer;
  // The printer's name is not stored with the entry but read again from the list, the target's
  // first when the object is a link.
  DisplayNameOf(TargetIDList ? TargetIDList : IDList, printer);
  const std::string& caption = item->Caption();
  // The command is told by its caption, so these texts have to match those in AddPrinterItems
  // exactly. "Set as Default" is what falls through to the end.
  if (caption == "Pause Printing")
    ControlPrinter(printer, 1);
  else if (caption == "Resume Printing")
    ControlPrinter(printer, 2);
  else if (caption == "Purge Printing")
    ControlPrinter(printer, 3);
  else
    MakeDefaultPrinter(printer);
}
