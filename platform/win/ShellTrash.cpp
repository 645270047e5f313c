// The Recycle Bin's contents: the freedesktop Trash. The home trash lies in the
// user's data folder; each other mounted file system may hold $top/.Trash/UID
// (a shared, sticky folder that is no symbolic link) and $top/.Trash-UID.
#include "private/ShellTrash.h"

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace shelltrash {

namespace {

std::string DataHome() {
  const char* d = std::getenv("XDG_DATA_HOME");
  if (d && *d == '/') return d;
  const char* h = std::getenv("HOME");
  return std::string(h ? h : "") + "/.local/share";
}

// Mount points escape blanks and the like as \ooo.
std::string Unescape(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\\' && i + 3 < S.size() && S[i + 1] >= '0' && S[i + 1] <= '7') {
      out += static_cast<char>(std::strtol(S.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += S[i];
    }
  }
  return out;
}

// Mount points of file systems that can hold files, in the mount table's order.
std::vector<std::string> MountPoints() {
  static const char* const skip[] = {"proc",    "sysfs",  "devpts",     "cgroup",  "cgroup2", "securityfs",
                                     "debugfs", "tracefs", "pstore",    "bpf",     "mqueue",  "hugetlbfs",
                                     "autofs",  "configfs", "fusectl",  "binfmt_misc", "devtmpfs", "nsfs",
                                     "efivarfs", "rpc_pipefs", "selinuxfs"};
  std::vector<std::string> r;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string id, parent, devno, root, point, opts, f, type;
    if (!(ls >> id >> parent >> devno >> root >> point >> opts)) continue;
    while (ls >> f && f != "-") {
    }
    if (!(ls >> type)) continue;
    if (std::find_if(std::begin(skip), std::end(skip), [&](const char* s) { return type == s; }) != std::end(skip))
      continue;
    point = Unescape(point);
    if (point == "/" || std::find(r.begin(), r.end(), point) != r.end()) continue;
    r.push_back(point);
  }
  return r;
}

bool IsRealDir(const std::string& P, struct stat* Out = nullptr) {
  struct stat st;
  if (lstat(P.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (Out) *Out = st;
  return true;
}

std::vector<std::string> gTestTops;

// The user's trash folders of other file systems (each holds files/ and info/).
std::vector<std::string> OtherTrashes() {
  std::vector<std::string> r;
  const std::string uid = std::to_string(getuid());
  std::vector<std::string> tops = MountPoints();
  tops.insert(tops.end(), gTestTops.begin(), gTestTops.end());
  for (const std::string& top : tops) {
    struct stat st;
    // A shared .Trash counts only when it is sticky; the user's own part inside it
    // must be theirs.
    std::string shared = top + "/.Trash";
    if (IsRealDir(shared, &st) && (st.st_mode & S_ISVTX)) {
      struct stat own;
      std::string mine = shared + "/" + uid;
      if (IsRealDir(mine, &own) && own.st_uid == getuid()) r.push_back(mine);
    }
    std::string mine = top + "/.Trash-" + uid;
    if (IsRealDir(mine, &st) && st.st_uid == getuid()) r.push_back(mine);
  }
  return r;
}

int Hex(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

std::string Unpercent(const std::string& S) {
  std::string r;
  for (size_t i = 0; i < S.size(); ++i) {
    int h, l;
    if (S[i] == '%' && i + 2 < S.size() && (h = Hex(S[i + 1])) >= 0 && (l = Hex(S[i + 2])) >= 0) {
      r += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      r += S[i];
    }
  }
  return r;
}

// Reads Path= and DeletionDate= of the [Trash Info] group; relative paths are
// relative to the file system's top folder.
void ReadInfo(const std::string& Trash, const std::string& Top, const std::string& Name, Entry& E) {
  std::ifstream in(Trash + "/info/" + Name + ".trashinfo");
  std::string line;
  bool group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      group = line == "[Trash Info]";
      continue;
    }
    if (!group) continue;
    if (line.rfind("Path=", 0) == 0) {
      std::string p = Unpercent(line.substr(5));
      E.OriginalPath = !p.empty() && p[0] == '/' ? p : Top + "/" + p;
    } else if (line.rfind("DeletionDate=", 0) == 0) {
      E.DeletionDate = line.substr(13);
    }
  }
  if (!E.OriginalPath.empty()) {
    std::string base = E.OriginalPath;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    size_t slash = base.rfind('/');
    std::string n = slash == std::string::npos ? base : base.substr(slash + 1);
    if (!n.empty()) E.Name = n;
  }
}

std::string TopOf(const std::string& Trash) {
  // $top/.Trash-UID or $top/.Trash/UID
  size_t slash = Trash.rfind('/');
  std::string parent = Trash.substr(0, slash);
  if (Trash.compare(slash + 1, 7, ".Trash-") == 0) return parent;
  return parent.substr(0, parent.rfind('/'));
}

void ListTrash(const std::string& Trash, bool Home, std::vector<Entry>& Out) {
  DIR* d = opendir((Trash + "/files").c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // A delete's copy on its way in, or one a stopped delete left, is no entry
    // yet: it has no info file. (The next delete clears what was left.)
    struct stat st;
    if (n.size() == 13 && n.compare(0, 7, ".~copy-") == 0 &&
        lstat((Trash + "/info/" + n + ".trashinfo").c_str(), &st) != 0)
      continue;
    names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  const std::string top = Home ? std::string() : TopOf(Trash);
  for (const std::string& n : names) {
    Entry e;
    e.Key = Home ? n : Trash + "/files/" + n;
    e.Name = n;
    ReadInfo(Trash, top, n, e);
    Out.push_back(std::move(e));
  }
}

bool GoodName(const std::string& N) { return !N.empty() && N != "." && N != ".." && N.find('/') == std::string::npos; }

}  // namespace

std::string HomeTrash() { return DataHome() + "/Trash"; }

void SetOtherTopsForTest(const std::vector<std::string>& Tops) { gTestTops = Tops; }

std::vector<Entry> List() {
  std::vector<Entry> r;
  ListTrash(HomeTrash(), true, r);
  for (const std::string& t : OtherTrashes()) ListTrash(t, false, r);
  return r;
}

std::string PathOf(const std::string& Key) {
  if (Key.empty()) return "";
  std::string path;
  if (Key[0] != '/') {
    if (!GoodName(Key)) return "";
    path = HomeTrash() + "/files/" + Key;
  } else {
    size_t slash = Key.rfind('/');
    std::string name = Key.substr(slash + 1);
    std::string files = Key.substr(0, slash);
    if (!GoodName(name) || files.size() < 6 || files.compare(files.size() - 6, 6, "/files") != 0) return "";
    std::string trash = files.substr(0, files.size() - 6);
    auto all = OtherTrashes();
    if (std::find(all.begin(), all.end(), trash) == all.end()) return "";
    path = Key;
  }
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? path : std::string();
}

bool Find(const std::string& Key, Entry& Out) {
  std::string path = PathOf(Key);
  if (path.empty()) return false;
  Out = Entry{};
  Out.Key = Key;
  size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  std::string trash = path.substr(0, path.rfind('/', slash - 1));
  Out.Name = name;
  ReadInfo(trash, Key[0] == '/' ? TopOf(trash) : std::string(), name, Out);
  return true;
}

bool Erase(const std::string& Key) {
  std::string path = PathOf(Key);
  if (path.empty()) return false;
  size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  std::string trash = path.substr(0, path.rfind('/', slash - 1));
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) return false;
  // The entry goes with its info file; an info file without its entry would list nothing.
  std::filesystem::remove(trash + "/info/" + name + ".trashinfo", ec);
  return true;
}

}  // namespace shelltrash
