// Shortcut files: one .LNK through the shell's link object, the tests on
// shortcut names, reading a link's target (repairing a broken one after
// asking), every field of a shortcut for a launch button, channel folders.
#include "QelLibrary.h"

#include "MessageBoxes.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinIcons.h"

namespace {

// The extension is compared with its dot and, through SameText, in any case, so "a.lnk" matches
// ".LNK".
bool HasExt(const std::string& Path, const char* Ext) {
  if (Path.empty()) return false;
  std::string name, ext;
  SplitExt(Path, name, ext);
  return SameText(ext, Ext);
}

bool IsExistingFile(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingDir(const std::string& Path) {
  // An empty path counts as missing without asking the system, so callers can pass on the empty
  // target of a link that has no path.
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The name of a path without its folder and extension.
std::string BareName(const std::string& Path) {
  std::string name;
  RemoveExt(ExtractFileName(Path), name);
  return name;
}

}  // namespace

// Refuses a name of MAX_PATH or more UTF-16 units, which leaves room for the closing zero. On
// refusal Buffer stays empty, and the loaders of TIShellLink take that as "no usable name".
// Despite the method's name, Buffer receives the same UTF-8 bytes as S.
bool StrToWide(const std::string& S, std::string& Buffer) {
  Buffer.clear();
  // UTF-16 units, as the shell counts them.
  size_t units = 0;
  for (unsigned char c : S) {
    // Continuation bytes add nothing. A lead byte of 0xF0 or more starts a character outside the
    // basic plane, which takes two UTF-16 units; other leads take one. A three-byte character
    // therefore counts 1 and a four-byte one counts 2.
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  if (units >= static_cast<size_t>(MAX_PATH)) return false;
  Buffer = S;
  return true;
}

// ---- TIShellLink

TIShellLink::TIShellLink(const std::string& LinkFile) : FileName(LinkFile) {
  if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                       reinterpret_cast<void**>(&ShellLink)) == S_OK &&
      ShellLink)
    ShellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&PersistFile));
  // Both interfaces are needed: ShellLink holds the fields, PersistFile moves them from and to the
  // disk. Ok is then rewritten by most methods, so it tells how the latest of them went, not how
  // the object was built.
  Ok = ShellLink && PersistFile;
  // A name the link object cannot take makes the object unusable, not a guess.
  if (Ok) Ok = StrToWide(LinkFile, WideFileName);
}

TIShellLink::~TIShellLink() {
  if (PersistFile) PersistFile->Release();
  if (ShellLink) ShellLink->Release();
}

bool TIShellLink::LoadFile() {
  Ok = PersistFile && !WideFileName.empty() && PersistFile->Load(WideFileName.c_str(), STGM_READWRITE) == S_OK;
  return Ok;
}

bool TIShellLink::LoadReadOnly() {
  Ok = PersistFile && !WideFileName.empty() && PersistFile->Load(WideFileName.c_str(), STGM_READ) == S_OK;
  return Ok;
}

// For callers that cannot go on without the link: both failures leave through ErrorAbort. The file
// is tested first so that a missing one gets its own message.
void TIShellLink::Load() {
  if (!FileOrFolderExists(FileName)) ErrorAbort("File not found : " + FileName);
  if (!LoadFile()) ErrorAbort("Procedure TIShellLink.Load has failed.");
}

bool TIShellLink::Save() {
  // An Ok left false by an earlier call blocks the save, so a link that failed to load or to be
  // read is not written over its file.
  Ok = Ok && PersistFile && PersistFile->Save(WideFileName.c_str(), TRUE) == S_OK;
  return Ok;
}

bool TIShellLink::HasPath() {
  LibPathBuffer[0] = '\0';
  if (!ShellLink) return false;
  WIN32_FIND_DATA fd;
  // GetPath gives S_FALSE, not an error, for a link that has no path, so only S_OK means there is
  // one. Ok is left alone here and in GetUNCPath.
  return ShellLink->GetPath(LibPathBuffer, LibPathBufferSize, &fd, 0) == S_OK;
}

// The path is left in the shared LibPathBuffer. A caller must copy it before the next call that
// fills that buffer, which includes the other getters of this class.
bool TIShellLink::GetUNCPath() {
  LibPathBuffer[0] = '\0';
  if (!ShellLink) return false;
  WIN32_FIND_DATA fd;
  return ShellLink->GetPath(LibPathBuffer, LibPathBufferSize, &fd, SLGP_UNCPRIORITY) == S_OK;
}

void TIShellLink::GetTarget(std::string& Params, std::string& Path) {
  Params.clear();
  Path.clear();
  if (!GetUNCPath()) return;  // a link to a shell object: only its ID list
  std::string p = LibPathBuffer;
  if (!FileOrFolderExists(p)) {
    // From here the user decides: refusing the search, or a search that finds nothing, ends the
    // call through Abort. Only a target that was found lets the code below run.
    Ok = false;
    if (ShowWarning("The target file : \"" + p + "\" cannot be found\rClick OK to try to locate target file") != IDOK)
      Abort();
    // Resolve with SLR_UPDATE changes the link to the target it found, so the path has to be read
    // again; p still holds the old one.
    Ok = ShellLink->Resolve(GetMainFormHandle(), SLR_ANY_MATCH | SLR_UPDATE) == S_OK && GetUNCPath();
    if (!Ok) Abort();
  }
  if (Ok) {
    // The path is taken out before GetArguments writes the parameters into the same buffer.
    Path = LibPathBuffer;
    ShellLink->GetArguments(LibPathBuffer, LibPathBufferSize);
    Params = LibPathBuffer;
  }
}

// The caller owns the list and has to free it; the methods here do so through TPIDLHolder. Null
// comes back with Ok false.
PItemIDList TIShellLink::GetIDList() {
  PItemIDList l = nullptr;
  if (ShellLink && ShellLink->GetIDList(&l) != S_OK) FreePIDL(l);
  Ok = l != nullptr;
  return l;
}

void TIShellLink::GetDescription(std::string& Desc) {
  Desc.clear();
  Ok = ShellLink && ShellLink->GetDescription(LibPathBuffer, LibPathBufferSize) == S_OK;
  if (!Ok) return;
  Desc = LibPathBuffer;
  // An empty description is replaced. A link with a path takes its own file's name, so
  // "C:\Links\Notes.lnk" gives "Notes"; a link to a shell object takes the shell's display name.
  // Ok stays true either way, since the description itself was read.
  if (!Desc.empty()) return;
  if (HasPath()) {
    Desc = BareName(FileName);
    return;
  }
  TPIDLHolder list;
  if (ShellLink->GetIDList(&list.PIDL) == S_OK && list.PIDL) DisplayNameOf(list.PIDL, Desc);
}

void TIShellLink::GetWorkingDirectory(std::string& Dir) {
  Dir.clear();
  Ok = ShellLink && ShellLink->GetWorkingDirectory(LibPathBuffer, LibPathBufferSize) == S_OK;
  if (Ok) Dir = LibPathBuffer;
}

void TIShellLink::GetIconLocation(WORD& Index, std::string& IconFile) {
  int i = 0;
  IconFile.clear();
  Ok = ShellLink && ShellLink->GetIconLocation(LibPathBuffer, LibPathBufferSize, &i) == S_OK;
  // Only the low 16 bits are kept, so a negative index turns into a large one: -5 becomes 65531.
  // ReadShortcut sets such an index to 0 when it is not below the file's icon count.
  Index = Ok ? LOWORD(static_cast<std::uintptr_t>(static_cast<unsigned>(i))) : 0;
  if (Ok) IconFile = LibPathBuffer;
}

int TIShellLink::GetShowCmd() {
  int s = 0;
  Ok = ShellLink && ShellLink->GetShowCmd(&s) == S_OK;
  return s;
}

WORD TIShellLink::GetHotKey() {
  WORD h = 0;
  Ok = ShellLink && ShellLink->GetHotkey(&h) == S_OK;
  // The link stores the modifiers in the shell's layout; callers get the class library's. A failed
  // read converts 0 and so gives 0, no key.
  return HotKeyToShortCut(h);
}

// ---- Names

bool IsLinkFile(const std::string& Path) { return HasExt(Path, ".LNK"); }
bool IsPifFile(const std::string& Path) { return HasExt(Path, ".PIF"); }
bool IsShortcutFile(const std::string& Path) { return IsLinkFile(Path) || IsPifFile(Path); }
bool IsExistingLink(const std::string& Path) { return IsLinkFile(Path) && IsExistingFile(Path); }

// With Resolve, a broken link may bring up the search box and leave through Abort; without it, the
// stored path is used as it is and errors count as "no folder". A link to a shell folder without a
// path gives false here; IsFolderLinkByIDList covers that case.
bool IsFolderLink(const std::string& Path, bool Resolve) {
  if (!IsExistingLink(Path)) return false;
  std::string target;
  if (Resolve)
    GetLinkTarget(Path, target);
  else
    GetLinkPath(Path, target);
  return IsExistingDir(target);
}

bool IsFolderLinkByIDList(const std::string& Path) {
  if (!IsExistingLink(Path)) return false;
  try {
    TPIDLHolder list(GetLinkIDList(Path));
    int attrs = GetPIDLAttributes(list.PIDL);
    // The -1 of a failed query has each bit set and would pass the folder test, so it is ruled out
    // first.
    return list.PIDL && attrs != -1 && (static_cast<DWORD>(attrs) & SFGAO_FOLDER);
  } catch (const Exception&) {
    return false;
  }
}

// A channel folder is known by a CDFURL entry in the [Channel] section of its Desktop.Ini; the
// address itself is not examined.
bool IsChannelFolder(const std::string& Folder) {
  if (!IsExistingDir(Folder)) return false;
  std::string ini;
  AddPath(Folder, "Desktop.Ini", ini);
  if (!IsExistingFile(ini)) return false;
  std::string url;
  ReadIniString(ini, "Channel", "CDFURL", "", url);
  return !url.empty();
}

// ---- Link helpers

void GetLinkTarget(const std::string& LinkFile, std::string& Target) {
  Target.clear();
  if (!IsExistingLink(LinkFile)) return;
  TIShellLink link(LinkFile);
  link.Load();
  std::string params, path;
  link.GetTarget(params, path);
  Target = path;
}

void GetLinkPath(const std::string& LinkFile, std::string& Path) {
  Path.clear();
  // PIF files are let in as well, and existence is not tested: a missing file makes Load fail,
  // which the handler turns into an empty path.
  if (!IsShortcutFile(LinkFile)) return;
  try {
    TIShellLink link(LinkFile);
    link.Load();
    if (link.GetUNCPath()) Path = LibPathBuffer;
  } catch (const Exception&) {
    Path.clear();
  }
}

void GetLinkWorkDir(const std::string& LinkFile, std::string& Dir) {
  Dir.clear();
  if (!IsExistingLink(LinkFile)) return;
  try {
    TIShellLink link(LinkFile);
    link.Load();
    link.GetWorkingDirectory(Dir);
  } catch (const Exception&) {
    Dir.clear();
  }
}

PItemIDList GetLinkIDList(const std::string& LinkFile) {
  if (!IsExistingLink(LinkFile)) return nullptr;
  TIShellLink link(LinkFile);
  link.Load();
  return link.GetIDList();
}

void GetLinkDropInfo(const std::string& LinkFile, std::string& PrinterName, std::string& Verb) {
  PrinterName.clear();
  Verb.clear();
  if (!IsExistingLink(LinkFile)) return;
  TIShellLink link(LinkFile);
  link.Load();
  // A link with a path is handled by its file, so only a link to a shell object, such as a
  // printer, goes on to its ID list.
  if (link.GetUNCPath()) return;
  TPIDLHolder list(link.GetIDList());
  if (list.PIDL) GetDropVerb(list.PIDL, PrinterName, Verb);
}

// FileName goes in as the link and comes out as the target when that has a path. Otherwise
// FileName keeps the link's name and PIDL receives the target's ID list.
bool ReadShortcut(std::string& FileName, PItemIDList& PIDL, std::string& Params, std::string& Description,
                  std::string& WorkDir, std::string& IconFile, WORD& IconIndex, WORD& ShowCmd, WORD& HotKey) {
  if (!IsLinkFile(FileName)) {
    ShowError("Only files of type .LNK can be resolved.");
    return false;
  }
  if (!FileOrFolderExists(FileName)) {
    ShowError("File does not exist : " + FileName);
    return false;
  }
  bool result = false;
  {
    TIShellLink link(FileName);
    link.Load();
    std::string t, p;
    link.GetTarget(t, p);
    // The list is fetched only for a link without a path. Its failure clears Ok and so skips the
    // fields below.
    TPIDLHolder list(p.empty() ? link.GetIDList() : nullptr);
    if (link.Ok) {
      if (p.empty()) {
        PIDL = list.PIDL;
        // The list passes to the caller, who has to free it; emptying the holder keeps it from
        // being freed at the end of the block.
        list.PIDL = nullptr;
      } else {
        FileName = p;
      }
      Params = t;
      // The shortcut's own description: an empty one becomes the target's name below.
      Description.clear();
      if (link.ShellLink->GetDescription(LibPathBuffer, LibPathBufferSize) == S_OK) Description = LibPathBuffer;
      link.GetWorkingDirectory(WorkDir);
      link.GetIconLocation(IconIndex, IconFile);
      ShowCmd = static_cast<WORD>(link.GetShowCmd());
      HotKey = link.GetHotKey();
    }
    result = link.Ok;
    // A link to a shell object is called what the shell calls its target.
    if (Description.empty() && p.empty() && PIDL) DisplayNameOf(PIDL, Description);
    // FileName may be the target by now, so a link to "C:\Apps\Edit.exe" without a description is
    // called "Edit".
    if (Description.empty()) Description = BareName(FileName);
  }
  // Index -1 asks ExtractIcon for the number of icons instead of a handle. An index past the end
  // falls back to the first icon.
  HICON count = ExtractIcon(0, IconFile.c_str(), static_cast<UINT>(-1));
  if (IconIndex >= count) IconIndex = 0;
  return result;
}

void ConfirmRemoteLink(const std::string& LinkFile) {
  if (!IsExistingLink(LinkFile)) return;
  std::string path;
  // The stored path is enough and is read without a search, so the question comes before any
  // resolving. Returning means the user agreed or there was nothing to ask; a No leaves through
  // Abort.
  GetLinkPath(LinkFile, path);
  if (!IsRemotePath(path)) return;
  if (!AskYesNo("The target of this link is on a remote computer.\r"
                "If you resolve this link and the computer becomes unavailable,\r"
                "certain Lumorra operations may become VERY slow.\r\r"
                "Do you wish to continue ?"))
    Abort();
}
