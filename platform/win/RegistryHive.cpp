// Hive files: a saved subtree as a SQLite file of its own in rollback-journal mode.
// A reader never meets a half-written hive (temporary file, sync, rename), and a
// hive is only attached after a private copy of it has been checked.
#include "private/RegistryStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace regpriv {

namespace {

// Saves a key tree as a database file and opens such files for reading. Writing fills a temporary
// database beside the target in one transaction, closes and syncs it, then renames it over the
// target. Opening copies the source, compares the copy's header with its length, opens it
// read-only and checks its integrity and tables, going on only while each step succeeds.
// RegFailure exceptions from the store are turned into LONG codes here, and a failed run removes
// its temporary file.
std::string DirOf(const std::string& Path) {
  size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return Path.substr(0, slash);
}

// A new file of our own beside Target (O_EXCL, so nothing else is overwritten).
std::string CreateSibling(const std::string& Dir, const std::string& Stem, mode_t Mode) {
  // The process id keeps processes apart and the counter keeps calls within one process apart.
  // Process 42 saving "/d/sys" first tries "/d/.sys.42.1.tmp". A name already taken just moves on
  // to the next number.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string p = Dir + "/" + Stem + "." + std::to_string(getpid()) + "." + std::to_string(++counter) + ".tmp";
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (fd >= 0) {
      close(fd);
      return p;
    }
    // An empty result leaves the reason in errno, which the callers read straight afterwards.
    if (errno != EEXIST) return "";
  }
  return "";
}

bool SyncPath(const std::string& Path, bool Directory) {
  int fd = open(Path.c_str(), (Directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a directory and answer EINVAL, which counts as success for
  // directories only.
  bool ok = fsync(fd) == 0 || (Directory && errno == EINVAL);
  close(fd);
  return ok;
}

// Parent is an index into T, so a parent must stand before its children: ids[T[i].Parent] has to
// be filled by the time entry i is reached. Entry 0 is not inserted, because CreateSchema has
// already made the root row under kRootId; only its values are added.
void InsertTree(sqlite3* Db, const Tree& T) {
  std::vector<std::int64_t> ids(T.size());
  for (size_t i = 0; i < T.size(); ++i) {
    ids[i] = i == 0 ? kRootId : AddChild(Db, ids[T[i].Parent], T[i].Name);
    for (const ValueRow& v : T[i].Values) SetValue(Db, ids[i], v.Name, v.Type, v.Data.data(), v.Data.size());
  }
}

LONG CodeFromErrno(int Err) {
  switch (Err) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_CANTWRITE;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

unsigned Be16(const unsigned char* P) { return (unsigned(P[0]) << 8) | P[1]; }
std::uint32_t Be32(const unsigned char* P) {
  return (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) | P[3];
}

// The file's own header against its length: catches files that were cut short.
LONG CheckHeader(const std::string& Path) {
  int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return CodeFromErrno(errno);
  unsigned char h[100];
  ssize_t n = read(fd, h, sizeof h);
  struct stat st {};
  int sr = fstat(fd, &st);
  close(fd);
  if (sr != 0) return ERROR_REGISTRY_IO_FAILED;
  // The 16 bytes compared include the zero that ends the string.
  if (n < static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) return ERROR_NOT_REGISTRY_FILE;
  unsigned pageSize = Be16(h + 16);
  // The header field has two bytes and cannot hold 65536, so the format stores that page size as
  // 1.
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return ERROR_NOT_REGISTRY_FILE;
  auto size = static_cast<unsigned long long>(st.st_size);
  if (size % pageSize != 0) return ERROR_REGISTRY_CORRUPT;
  std::uint32_t pages = Be32(h + 28);
  // The page count at offset 28 holds only if the change counter at 24 equals the counter at 92,
  // which was noted when the count was written. Otherwise the count is ignored.
  bool pagesValid = pages != 0 && Be32(h + 24) == Be32(h + 92);
  // Catches a cut on a page boundary, which the remainder test lets through: 8192 bytes are two
  // whole pages of 4096, but a count of 3 needs 12288.
  if (pagesValid && size < static_cast<unsigned long long>(pages) * pageSize) return ERROR_REGISTRY_CORRUPT;
  return ERROR_SUCCESS;
}

// To must already exist, since it is opened without O_CREAT; CreateSibling has made it with the
// right mode.
LONG CopyFileTo(const std::string& From, const std::string& To) {
  int in = open(From.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : CodeFromErrno(errno);
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return ERROR_ACCESS_DENIED;
  }
  int out = open(To.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    close(in);
    return CodeFromErrno(errno);
  }
  LONG rc = ERROR_SUCCESS;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { rc = ERROR_CANTREAD; break; }
    if (n == 0) break;
    // write may take fewer bytes than asked, so the rest is offered again from done onwards.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) { rc = ERROR_CANTWRITE; break; }
      done += w;
    }
    // The break on a failed write leaves only the inner loop; this one ends the copying.
    if (rc != ERROR_SUCCESS) break;
  }
  close(in);
  // A delayed write error may surface only at close, but it does not replace an earlier error.
  if (close(out) != 0 && rc == ERROR_SUCCESS) rc = ERROR_CANTWRITE;
  return rc;
}

// Opening a database does not yet read it, so a file that is no database may show up only at this
// first query, as ERROR_BADDB. A sound database without the registry's tables gets the same
// answer, ERROR_NOT_REGISTRY_FILE.
LONG CheckHive(sqlite3* Db) {
  try {
    Statement q(Db, "PRAGMA integrity_check");
    if (!q.Step() || q.Text(0) != "ok") return ERROR_REGISTRY_CORRUPT;
  } catch (const RegFailure& f) {
    return f.Code == ERROR_BADDB ? ERROR_NOT_REGISTRY_FILE : ERROR_REGISTRY_CORRUPT;
  }
  return HasSchema(Db) ? ERROR_SUCCESS : ERROR_NOT_REGISTRY_FILE;
}

}  // namespace

LONG WriteHiveFile(const Tree& Root, const std::string& Target) {
  if (Target.empty() || Target.back() == '/') return ERROR_INVALID_NAME;
  struct stat st {};
  if (stat(Target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  std::string dir = DirOf(Target);
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
  std::string stem = Target.substr(Target.rfind('/') + 1);
  std::string temp = CreateSibling(dir, "." + stem, 0666);  // the umask decides, as for any new file
  if (temp.empty()) return CodeFromErrno(errno);

  LONG rc = ERROR_SUCCESS;
  sqlite3* db = nullptr;
  try {
    int orc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (orc != SQLITE_OK) FailSqlite(orc);
    // These must come before the transaction: SQLite ignores a change of foreign_keys inside one.
    Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
    // On an exception t rolls back while the stack unwinds, before CloseDb below closes the
    // connection.
    Transaction t(db, true);
    // An empty tree still gives a valid hive, whose root has an empty name and no values.
    CreateSchema(db, Root.empty() ? std::string() : Root[0].Name, false);
    InsertTree(db, Root);
    t.Commit();
  } catch (const RegFailure& f) {
    rc = f.Code;
  } catch (const std::bad_alloc&) {
    rc = ERROR_NOT_ENOUGH_MEMORY;
  }
  // Closing comes before the sync and the rename, so that SQLite has finished with the file when
  // it gets its final name.
  if (db && CloseDb(db) != SQLITE_OK && rc == ERROR_SUCCESS) rc = ERROR_CANTWRITE;
  if (rc == ERROR_SUCCESS && !SyncPath(temp, false)) rc = ERROR_CANTWRITE;
  // Both names are in one directory and so on one file system, where rename replaces an old target
  // in a single step.
  if (rc == ERROR_SUCCESS && rename(temp.c_str(), Target.c_str()) != 0) rc = CodeFromErrno(errno);
  if (rc != ERROR_SUCCESS) {
    unlink(temp.c_str());
    unlink((temp + "-journal").c_str());
    return rc;
  }
  // Makes the new directory entry durable. The hive is already in place, so the result does not
  // change the outcome.
  SyncPath(dir, true);
  return ERROR_SUCCESS;
}

// On success the caller owns both the connection and the file at *CopyPath. On failure *Db is
// null, *CopyPath is untouched and the copy is gone.
LONG OpenHiveCopy(const std::string& Source, const std::string& TempDir, sqlite3** Db, std::string* CopyPath) {
  *Db = nullptr;
  struct stat st {};
  if (stat(Source.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : CodeFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
  std::string copy = CreateSibling(TempDir, "hive", 0600);
  if (copy.empty()) return CodeFromErrno(errno);
  LONG rc = CopyFileTo(Source, copy);
  if (rc == ERROR_SUCCESS) rc = CheckHeader(copy);
  sqlite3* db = nullptr;
  if (rc == ERROR_SUCCESS) {
    int orc = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (orc != SQLITE_OK) rc = CodeFromSqlite(orc) == ERROR_BADDB ? ERROR_NOT_REGISTRY_FILE : ERROR_BADDB;
  }
  if (rc == ERROR_SUCCESS) rc = CheckHive(db);
  if (rc != ERROR_SUCCESS) {
    // db may be null if an earlier step failed, or a handle that SQLite made although opening
    // failed; CloseDb takes both.
    CloseDb(db);
    unlink(copy.c_str());
    return rc;
  }
  *Db = db;
  *CopyPath = copy;
  return ERROR_SUCCESS;
}

// A path that cannot be examined counts as local.
bool OnNetworkFileSystem(const std::string& Path) {
  struct statfs s {};
  if (statfs(Path.c_str(), &s) != 0) return false;
  // f_type may be a signed type; the cast keeps values with the top bit set, such as 0xFF534D42,
  // equal to their constants.
  switch (static_cast<std::uint32_t>(s.f_type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x65735546u:  // FUSE (sshfs and friends)
    case 0x01021997u:  // 9P
      return true;
    default: return false;
  }
}

}  // namespace regpriv
