// The pending drop: where dragged files come from, what they are over, whether
// it takes them, and the actions that end the drop.
#include "FileOperations.h"

#include "MessageBoxes.h"
#include "ShellAPI.h"
#include "ShellAPI_Drop.h"
#include "SysUtils.h"
#include "WinBase.h"

// Holds one drag as a source and a target, each known by path or by ID list, and decides whether
// and how they combine. Setting a source resets what was derived from the last one; the count,
// first file and directory are then worked out on first request. CanDrop may replace a link target
// by what the link points at, so it belongs before the actions, which use the target as it then
// stands. ID lists are borrowed pointers, except the one in OwnedIDList, so their owner must call
// Forget before freeing them.
TFileDragDrop* FileDragDrop = nullptr;

namespace {

DWORD AttributesOf(const std::string& Path) {
  return Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
}

bool IsDir(const std::string& Path) {
  DWORD a = AttributesOf(Path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& Path) {
  DWORD a = AttributesOf(Path);
  // A path that does not exist is neither a file nor a folder here.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A path compared without its trailing backslash (a drive root keeps its own).
std::string Bare(std::string Path) {
  while (Path.size() > 1 && Path.back() == '\\' && Path[Path.size() - 2] != ':') Path.pop_back();
  return Path;
}

// Case and a trailing backslash make no difference: "C:\Work\" and "c:\work" are the same path.
bool SamePath(const std::string& A, const std::string& B) { return AnsiSameText(Bare(A), Bare(B)); }

// Target lies inside the folder Folder (not the folder itself).
bool InsideFolder(const std::string& Target, const std::string& Folder) {
  std::string f = Bare(Folder), t = Bare(Target);
  if (f.empty() || t.size() <= f.size()) return false;
  // The backslash keeps "C:\Workshop" from counting as inside "C:\Work". A drive root still has
  // its own, so it gets no second one.
  if (f.back() != '\\') f += '\\';
  return AnsiSameText(t.substr(0, f.size()), f);
}

}  // namespace

// Splits at zero characters and skips empty pieces, so a doubled ending adds no name and the last
// name needs no zero. "a", zero, "b", zero, zero gives two names.
std::vector<std::string> FileListNames(const std::string& Files) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < Files.size()) {
    size_t end = Files.find('\0', start);
    if (end == std::string::npos) end = Files.size();
    if (end > start) names.push_back(Files.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

TFileDragDrop::~TFileDragDrop() {
  FreePIDL(OwnedIDList);
  if (FileDragDrop == this) FileDragDrop = nullptr;
}

// The cached values must go with the old list, or GetSourceFile and GetSourceDir would answer for
// the previous drag.
void TFileDragDrop::SetSource(const std::string& Files) {
  SourceFiles = Files;
  SourceFile.clear();
  SourceDir.clear();
  Count = -1;
  SourceIDList = nullptr;
}

void TFileDragDrop::SetSourceIDList(LPCITEMIDLIST IDList) {
  std::string path;
  PathFromIDList(IDList, path);
  SetSource(path);
  // Set after SetSource, which clears it. For an object without a path the list stays empty and
  // this pointer is the whole source.
  SourceIDList = IDList;
}

void TFileDragDrop::SetFromDrop(HDROP Drop, POINT& Point) {
  Point = POINT{0, 0};
  DragQueryPoint(Drop, &Point);
  std::string files;
  int n = 0;
  FilesFromDrop(Drop, n, files);
  SetSource(files);
  Count = n;
  // DragFinish releases the drop handle, so the point and the names have to be read before it.
  DragFinish(Drop);
}

void TFileDragDrop::SetTarget(const std::string& Path) {
  Target = Path;
  TargetIDList = nullptr;
  TargetVerb.clear();
}

void TFileDragDrop::SetTargetIDList(LPCITEMIDLIST IDList) {
  PathFromIDList(IDList, Target);
  TargetIDList = IDList;
  TargetVerb.clear();
  VerbArgument.clear();
  // Only a target without a file-system path, such as a printer, is asked for a verb; folders and
  // files are judged by their path in CanDrop.
  if (Target.empty() && IsValidPIDL(IDList)) GetDropVerb(IDList, VerbArgument, TargetVerb);
}

// Takes ownership of IDList. Passing the list already held changes nothing, as freeing it would
// leave the caller's pointer dangling; a target that borrows the old list is cleared before that
// list is freed.
void TFileDragDrop::SetOwnedIDList(PItemIDList IDList) {
  if (OwnedIDList == IDList) return;
  if (TargetIDList == OwnedIDList) TargetIDList = nullptr;
  FreePIDL(OwnedIDList);
  OwnedIDList = IDList;
}

// Compares pointers, not contents: it is meant for the very list about to be freed. A source that
// came from it loses its file names as well.
void TFileDragDrop::Forget(LPCITEMIDLIST IDList) {
  if (!IDList) return;
  if (SourceIDList == IDList) SetSource("");
  if (TargetIDList == IDList) SetTarget("");
}

bool TFileDragDrop::HasSource() { return !SourceFiles.empty() || (SourceIDList && IsValidPIDL(SourceIDList)); }

int TFileDragDrop::GetCount() {
  if (Count < 0) Count = static_cast<int>(FileListNames(SourceFiles).size());
  return Count;
}

void TFileDragDrop::GetSourceName(std::string& Name) {
  Name.clear();
  if (!SourceFiles.empty()) {
    std::vector<std::string> names = FileListNames(SourceFiles);
    if (names.empty()) return;
    // Without Bare, "C:\Work\" would have no file name part; with it the name is "Work". A drive
    // root still yields none and is shown whole.
    Name = ExtractFileName(Bare(names[0]));
    if (Name.empty()) Name = names[0];
  } else if (SourceIDList) {
    DisplayNameOf(SourceIDList, Name);
  }
}

void TFileDragDrop::GetTargetName(std::string& Name) {
  Name = Target;
  if (Name.empty() && TargetIDList) DisplayNameOf(TargetIDList, Name);
}

void TFileDragDrop::GetSourceFile(std::string& Name) {
  if (SourceFile.empty()) {
    std::vector<std::string> names = FileListNames(SourceFiles);
    if (!names.empty()) {
      SourceFile = names[0];
      // A link stands for the file it points at. One without a path, such as a link to a shell
      // object, stays itself.
      if (IsLinkFile(SourceFile)) {
        std::string path;
        GetLinkPath(SourceFile, path);
        if (!path.empty()) SourceFile = path;
      }
    }
  }
  Name = SourceFile;
}

void TFileDragDrop::GetSourceDir(std::string& Dir) {
  if (SourceDir.empty()) {
    std::vector<std::string> names = FileListNames(SourceFiles);
    // The first name speaks for the whole list; the directories of the others are not compared.
    if (!names.empty()) ExtractDir(Bare(names[0]), SourceDir);
  }
  Dir = SourceDir;
}

void TFileDragDrop::HintText(std::string& Text) {
  std::string source, name;
  if (GetCount() > 1) {
    std::string dir;
    GetSourceDir(dir);
    source = IntToStr(GetCount()) + " files from directory " + dir;
  } else {
    GetSourceName(name);
    if (!name.empty()) QuoteStr(name, source);
  }
  std::string target;
  GetTargetName(name);
  if (!name.empty()) QuoteStr(name, target);
  std::string file;
  // Without a verb the drop is an ordinary one between paths; a verb this code does not know
  // empties the hint.
  if (TargetVerb.empty()) {
    Text = "DRAGGING : " + source + "  TO  " + target;
  } else if (TargetVerb == "DELETE") {
    Text = "DELETE : " + source;
  } else if (TargetVerb == "PRINT") {
    GetSourceFile(file);
    Text = "PRINT : " + file;
  } else if (TargetVerb == "PRINTTO") {
    GetSourceFile(file);
    Text = "PRINT : " + file + " ON " + VerbArgument;
  } else {
    Text.clear();
  }
}

bool TFileDragDrop::VerbTest() {
  if (!TargetIDList || !IsValidPIDL(TargetIDList) || TargetVerb.empty()) return false;
  std::vector<std::string> names = FileListNames(SourceFiles);
  if (TargetVerb == "DELETE") {
    // An object without a path cannot be checked by name, so the shell is asked whether it can be
    // deleted.
    if (names.empty()) return SourceIDList && CanDeletePIDL(SourceIDList);
    // No drive is ever thrown away, whichever name of the list it is.
    for (const std::string& n : names)
      if (IsDriveRoot(n)) return false;
    return true;
  }
  // Printing takes exactly one name, and not a folder.
  if (TargetVerb == "PRINT" || TargetVerb == "PRINTTO") return names.size() == 1 && !IsDir(names[0]);
  return false;
}

// A source dropped on itself, or a folder dropped into its own subtree.
bool TFileDragDrop::DropsOnItself() {
  // ID lists come first, since two shell objects without paths can only be compared this way.
  if (SourceIDList && TargetIDList && SamePIDL(SourceIDList, TargetIDList)) return true;
  if (Target.empty()) return false;
  for (const std::string& n : FileListNames(SourceFiles))
    if (SamePath(n, Target) || (IsDir(n) && InsideFolder(Target, n))) return true;
  return false;
}

// Decides in order: a target without a path by its verb, a link by what it points at, a folder by
// where the source lies, a file by whether it is a program. It changes Target for links, and the
// actions rely on that.
bool TFileDragDrop::CanDrop() {
  if (Target.empty()) return VerbTest();
  if (DropsOnItself()) return false;
  if (IsLinkFile(Target)) {
    std::string path;
    GetLinkPath(Target, path);
    if (!path.empty()) {
      SetTarget(path);
      // Asked again because the link may lead back to the source or into its subtree.
      if (DropsOnItself()) return false;
    } else {
      // The link leads to something without a stored path. SetTargetIDList fills Target anew,
      // perhaps with an empty string, which is why Target is tested once more further down.
      SetOwnedIDList(GetLinkIDList(Target));
      SetTargetIDList(OwnedIDList);
      if (VerbTest()) return true;
    }
  }
  const bool files = !SourceFiles.empty();
  if (IsDir(Target)) {
    std::string dir;
    GetSourceDir(dir);
    // Files already lying in the folder have nowhere to go. A source without paths has no
    // directory and is accepted.
    return dir.empty() || !SamePath(dir, Target);
  }
  if (IsFile(Target)) {
    if (!files) return false;
    std::string ext = ExtractFileExt(Target);
    for (const char* e : {".exe", ".pif", ".com", ".bat"})
      if (AnsiSameText(ext, e)) return true;
    // The platform's own programs need no extension.
    return IsWin4App(Target);
  }
  if (!files || Target.empty()) return false;
  std::string exe;
  GetExecutable(Target, exe);
  return !exe.empty();
}

bool TFileDragDrop::MoveToTarget() { return FileOperation(SourceFiles, Target, FO_MOVE); }

bool TFileDragDrop::CopyToTarget() { return FileOperation(SourceFiles, Target, FO_COPY); }

bool TFileDragDrop::DeleteSource() {
  if (SourceFiles.empty()) return false;
  return FileOperation(SourceFiles, "", FO_DELETE);
}

bool TFileDragDrop::ExecuteTargetVerb() {
  if (!TargetIDList) return false;
  if (!SourceFiles.empty()) {
    // The closing zeros are cut so that a single name is a plain path; zeros between several names
    // stay.
    std::string list = SourceFiles;
    while (!list.empty() && list.back() == '\0') list.pop_back();
    // The printer is one parameter, whatever its name holds.
    std::string param;
    QuoteParam(VerbArgument, param);
    // The shell's convention for starting programs: results up to 32 are errors.
    return ExecuteFile(TargetVerb, list, param) > 32;
  }
  // Without file names only deletion can be done, through the object's ID list.
  if (TargetVerb == "DELETE" && SourceIDList)
    return ExecuteIDList("DELETE", const_cast<PItemIDList>(SourceIDList), "") > 32;
  return false;
}

bool TFileDragDrop::OpenWithTarget() {
  std::string params;
  // Target is started once with all the names as its parameters, parted by spaces.
  for (const std::string& n : FileListNames(SourceFiles)) {
    std::string p;
    FormatParam(n, Target, 4, p);
    if (!params.empty()) params += ' ';
    params += p;
  }
  return ExecuteFile("Open", Target, params) > 32;
}

bool TFileDragDrop::MakeLinks() {
  // Invalid data, an exception and a refused link all end in the same message and a false result;
  // nothing is thrown to the caller.
  try {
    if (!HasSource() || Target.empty() || !IsDir(Target)) ErrorAbort("Invalid data to TFileDragDrop.MakeLinks");
    bool ok;
    if (!SourceFiles.empty()) {
      ok = MakeShortcuts(SourceFiles, Target);
    } else {
      std::string name, clean;
      DisplayNameOf(SourceIDList, name);
      // A display name may hold characters that file names may not; they are dropped, so "A/B: C"
      // becomes "AB C".
      for (char c : name)
        if (std::string("\"*/:<>?\\|").find(c) == std::string::npos) clean += c;
      std::string link;
      AddPath(Target, clean + ".LNK", link);
      ok = CreateLinkToIDList(link, const_cast<PItemIDList>(SourceIDList));
    }
    if (ok) return true;
  } catch (...) {
  }
  ShowInformation("Failed to create one or more shortcuts.");
  return false;
}
