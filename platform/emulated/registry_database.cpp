#include "registry_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "registry_key_path.h"
#include "registry_lock_wait.h"
#include "sonquet/platform/emulated/registry_path.h"
#include "sonquet/platform/status.h"

namespace sonquet::platform::emulated {
namespace {

// The schema, meant to be read with the sqlite3 shell as well: its
// comments stay in the file and show in `.schema`. Key paths are '\'
// separated and keep the spelling they were first created with; paths and
// names compare case-insensitively (ASCII only, COLLATE NOCASE).
// PRAGMA user_version holds the schema version; 0 means a new, empty file.
constexpr int kSchemaVersion = 1;
constexpr const char* kCreateSchema = R"sql(
CREATE TABLE keys(  -- every key; parents have rows of their own, roots none
  root INTEGER NOT NULL,              -- root key value; 2147483649 = current user
  path TEXT NOT NULL COLLATE NOCASE,  -- path below the root, e.g. 'Software\Sonquet'
  PRIMARY KEY (root, path));
CREATE TABLE registry_values(  -- one row per value
  root INTEGER NOT NULL,
  key_path TEXT NOT NULL COLLATE NOCASE,  -- keys.path, or '' for a value of the root
  name TEXT NOT NULL COLLATE NOCASE,      -- '' is the key's default value
  type INTEGER NOT NULL,                  -- type code, e.g. 4 = 32-bit little-endian number
  data BLOB NOT NULL,                     -- the bytes exactly as set
  PRIMARY KEY (root, key_path, name));
PRAGMA user_version = 1;
)sql";

constexpr mode_t kDirectoryMode = 0700;
constexpr mode_t kFileMode = 0600;

int32_t StatusFromSqlite(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kSuccess;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return kErrorBadDatabase;
    case SQLITE_NOMEM:
      return kErrorOutOfMemory;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErrorBusy;
    default:
      return kErrorRegistryIoFailed;
  }
}

// SQLite opens files by name, so a check of the name alone would race
// with whoever swaps it for a device. For the one open of a store's main
// file, the unix VFS's open is pointed at the descriptor Connection::Open
// checked (/proc/self/fd/N, which SQLite's O_NOFOLLOW would refuse), so
// SQLite opens that very file. Every other open in the process, ours or
// not, passes straight through.
using OpenCall = int (*)(const char*, int, int);
OpenCall gPassedOpen = nullptr;
thread_local const char* tCheckedMainFile = nullptr;

// Within sqlite3_open_v2 the only other file SQLite may open is the
// random source it seeds from.
int OpenCheckedFile(const char* name, int flags, int mode) {
  if (tCheckedMainFile != nullptr && std::string_view(name) != "/dev/urandom") {
    return gPassedOpen(std::exchange(tCheckedMainFile, nullptr), flags & ~O_NOFOLLOW, mode);
  }
  return gPassedOpen(name, flags, mode);
}

// False where the unix VFS or its open cannot be reached; the check of the
// descriptor then stands alone.
bool OpenByCheckedDescriptor() {
  static const bool installed = [] {
    sqlite3_vfs* unixVfs = sqlite3_vfs_find("unix");
    if (unixVfs == nullptr || unixVfs->iVersion < 3) return false;
    gPassedOpen = reinterpret_cast<OpenCall>(unixVfs->xGetSystemCall(unixVfs, "open"));
    if (gPassedOpen == nullptr) return false;
    return unixVfs->xSetSystemCall(unixVfs, "open",
                                   reinterpret_cast<sqlite3_syscall_ptr>(OpenCheckedFile)) ==
           SQLITE_OK;
  }();
  return installed;
}

// The store's name as SQLite takes it: a relative one is made to start with
// "./", so that one starting "file:" is still a file, not a URI.
std::string SqliteFileName(const std::string& filePath) {
  return filePath.starts_with('/') ? filePath : "./" + filePath;
}

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Closing also rolls back a transaction left open by an early return.
  ~Connection() { sqlite3_close_v2(db_); }

  // Never creates the file: SQLITE_OPEN_CREATE is left out on purpose. A
  // store in memory has no file; it exists while some connection holds it.
  // Only a regular file (or a link to one) is opened: SQLite would take a
  // device, a pipe or a socket for an empty store and write its header
  // there. Returns a platform status.
  int32_t Open(const std::string& filePath) {
    if (IsMemoryStore(filePath)) {
      if (const int code = sqlite3_open_v2(MemoryStoreUri(filePath).c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                               SQLITE_OPEN_URI,
                                           nullptr);
          code != SQLITE_OK) {
        return StatusFromSqlite(code);
      }
      return WaitWhenLocked();
    }
    // O_PATH opens nothing: no device's open runs, and no lock goes with it.
    const int checkedFile = ::open(filePath.c_str(), O_PATH | O_CLOEXEC);
    if (checkedFile < 0) return errno == ENOENT ? kErrorFileNotFound : kErrorRegistryIoFailed;
    const int32_t status = OpenChecked(filePath, checkedFile);
    ::close(checkedFile);
    return status;
  }

  int Execute(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  sqlite3* get() const { return db_; }

 private:
  int32_t OpenChecked(const std::string& filePath, int checkedFile) {
    struct stat info {};
    if (::fstat(checkedFile, &info) != 0) return kErrorRegistryIoFailed;
    if (!S_ISREG(info.st_mode)) return kErrorStoreNotAFile;
    // Without /proc, the name checked a moment ago is the best there is.
    const std::string checkedName = "/proc/self/fd/" + std::to_string(checkedFile);
    struct stat named {};
    const bool byDescriptor = ::stat(checkedName.c_str(), &named) == 0 &&
                              named.st_dev == info.st_dev && named.st_ino == info.st_ino;
    tCheckedMainFile =
        byDescriptor && OpenByCheckedDescriptor() ? checkedName.c_str() : nullptr;
    const int code =
        sqlite3_open_v2(SqliteFileName(filePath).c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    tCheckedMainFile = nullptr;
    // A file the user may not read is not one that cannot be written.
    if (code != SQLITE_OK) {
      return sqlite3_system_errno(db_) == EACCES ? kErrorAccessDenied : StatusFromSqlite(code);
    }
    return WaitWhenLocked();
  }

  int32_t WaitWhenLocked() {
    return StatusFromSqlite(sqlite3_busy_handler(db_, WaitForLockedStore, &lockWait_));
  }

  sqlite3* db_ = nullptr;
  LockWait lockWait_;
};

class Statement {
 public:
  Statement(const Connection& connection, const char* sql) {
    prepareCode_ = sqlite3_prepare_v2(connection.get(), sql, -1, &statement_, nullptr);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement_); }

  int prepareCode() const { return prepareCode_; }

  void Bind(int index, int64_t number) { sqlite3_bind_int64(statement_, index, number); }
  // A null pointer would bind SQL NULL, hence the explicit "".
  void Bind(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(),
                      static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int index, std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
      sqlite3_bind_zeroblob(statement_, index, 0);
    } else {
      sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
  }

  int Step() { return sqlite3_step(statement_); }
  // Lets one prepared statement run again with new bindings.
  void Reset() { sqlite3_reset(statement_); }

  int64_t ColumnNumber(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string ColumnText(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::vector<uint8_t> ColumnBytes(int column) const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr || size <= 0) return {};
    return std::vector<uint8_t>(bytes, bytes + size);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int prepareCode_ = SQLITE_OK;
};

enum class SchemaState { kEmpty, kCurrent };

// Runs inside a transaction, before anything touches the tables. Reading
// user_version is the first access to the file's header, so a file that is
// not a database fails here, before anything could be written to it.
int32_t CheckSchema(const Connection& connection, SchemaState* state) {
  Statement version(connection, "PRAGMA user_version");
  if (version.prepareCode() != SQLITE_OK) return StatusFromSqlite(version.prepareCode());
  const int versionStep = version.Step();
  if (versionStep != SQLITE_ROW) return StatusFromSqlite(versionStep);
  const int64_t schemaVersion = version.ColumnNumber(0);
  if (schemaVersion == kSchemaVersion) {
    *state = SchemaState::kCurrent;
    return kSuccess;
  }
  if (schemaVersion != 0) return kErrorBadDatabase;  // a later format we cannot read

  // Version 0 with tables in it is some other program's database.
  Statement objects(connection, "SELECT count(*) FROM sqlite_schema");
  if (objects.prepareCode() != SQLITE_OK) return StatusFromSqlite(objects.prepareCode());
  const int objectsStep = objects.Step();
  if (objectsStep != SQLITE_ROW) return StatusFromSqlite(objectsStep);
  if (objects.ColumnNumber(0) != 0) return kErrorBadDatabase;
  *state = SchemaState::kEmpty;
  return kSuccess;
}

// Runs inside the write transaction, before anything is written. A damaged
// file (an index missing rows, a key held twice) reads as if values were
// missing, and writing into it would only bury what it holds deeper.
// integrity_check rather than quick_check: it also finds an index whose
// entries differ from their rows and a key held twice, and on a store this
// small it costs well under a millisecond.
int32_t CheckIntact(const Connection& connection) {
  Statement check(connection, "PRAGMA integrity_check(1)");
  if (check.prepareCode() != SQLITE_OK) return StatusFromSqlite(check.prepareCode());
  const int code = check.Step();
  if (code != SQLITE_ROW) return code == SQLITE_DONE ? kErrorBadDatabase : StatusFromSqlite(code);
  return check.ColumnText(0) == "ok" ? kSuccess : kErrorBadDatabase;
}

bool FileExists(const std::string& filePath) {
  if (IsMemoryStore(filePath)) return true;
  struct stat info {};
  return ::stat(filePath.c_str(), &info) == 0 || errno != ENOENT;
}

// mkdir -p, giving the directories it creates owner-only access whatever
// the umask.
bool CreateDirectories(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& component : directory) {
    partial /= component;
    if (::mkdir(partial.c_str(), kDirectoryMode) == 0) {
      if (::chmod(partial.c_str(), kDirectoryMode) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return true;
}

// An empty file is what SQLite takes for a new database; creating it here
// (exclusively, owner-only) keeps the mode ours rather than SQLite's. An
// existing file is left as it is; `created` tells which.
int32_t CreateFileIfMissing(const std::string& filePath, bool* created) {
  *created = false;
  if (IsMemoryStore(filePath)) return kSuccess;
  const std::filesystem::path directory = std::filesystem::path(filePath).parent_path();
  if (!directory.empty() && !CreateDirectories(directory)) return kErrorRegistryIoFailed;
  const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd < 0) return errno == EEXIST ? kSuccess : kErrorRegistryIoFailed;
  *created = true;
  const bool modeSet = ::fchmod(fd, kFileMode) == 0;
  ::close(fd);
  return modeSet ? kSuccess : kErrorRegistryIoFailed;
}

// Removes a store that a failed first write left empty; one that some
// other writer filled in the meantime stays.
void RemoveIfEmpty(const std::string& filePath) {
  struct stat info {};
  if (::stat(filePath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    ::unlink(filePath.c_str());
  }
}

// Runs `read` in one read transaction. A missing file or an empty store
// gives kErrorFileNotFound without calling `read`.
template <typename Read>
int32_t RunRead(const std::string& filePath, Read read) {
  if (!FileExists(filePath)) return kErrorFileNotFound;
  Connection connection;
  if (const int32_t status = connection.Open(filePath); status != kSuccess) {
    return FileExists(filePath) ? status : kErrorFileNotFound;
  }
  if (const int code = connection.Execute("BEGIN"); code != SQLITE_OK) {
    return StatusFromSqlite(code);
  }
  SchemaState state{};
  if (const int32_t status = CheckSchema(connection, &state); status != kSuccess) return status;
  if (state == SchemaState::kEmpty) return kErrorFileNotFound;
  const int32_t status = read(connection);
  connection.Execute("COMMIT");
  return status;
}

// Starts the write transaction on an open connection, creating the schema
// first if the file is empty. Nothing is kept unless it is committed.
// IMMEDIATE takes the write lock up front, so two writers queue on the wait
// instead of one failing when it upgrades a read lock. EXCLUSIVE also waits
// out the readers, which in journal mode delete would otherwise hold the
// commit back past the wait.
enum class WriteLock { kImmediate, kExclusive };

int32_t BeginWrite(Connection& connection, WriteLock lock = WriteLock::kImmediate) {
  const char* begin = lock == WriteLock::kExclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
  if (const int code = connection.Execute(begin); code != SQLITE_OK) {
    return StatusFromSqlite(code);
  }
  SchemaState state{};
  if (const int32_t status = CheckSchema(connection, &state); status != kSuccess) return status;
  if (state == SchemaState::kEmpty) {
    if (const int code = connection.Execute(kCreateSchema); code != SQLITE_OK) {
      return StatusFromSqlite(code);
    }
    return kSuccess;
  }
  return CheckIntact(connection);
}

int32_t OpenForWriting(Connection& connection, const std::string& filePath) {
  const int32_t status = connection.Open(filePath);
  // Gone since it was made: nothing to write into.
  return status == kErrorFileNotFound ? kErrorRegistryIoFailed : status;
}

// Runs `write` in one write transaction. Nothing is kept unless every step
// succeeds.
template <typename Write>
int32_t WriteInTransaction(const std::string& filePath, Write write) {
  Connection connection;
  if (const int32_t status = OpenForWriting(connection, filePath); status != kSuccess) {
    return status;
  }
  if (const int32_t status = BeginWrite(connection); status != kSuccess) return status;
  if (const int32_t status = write(connection); status != kSuccess) return status;
  return StatusFromSqlite(connection.Execute("COMMIT"));
}

// Runs `write` in one write transaction, creating the file first if
// needed. A file this call created is removed again if the write fails
// (a full disk, say), so no empty store is left behind.
template <typename Write>
int32_t RunWrite(const std::string& filePath, Write write) {
  bool created = false;
  if (const int32_t status = CreateFileIfMissing(filePath, &created); status != kSuccess) {
    if (created) RemoveIfEmpty(filePath);
    return status;
  }
  const int32_t status = WriteInTransaction(filePath, write);
  if (status != kSuccess && created) RemoveIfEmpty(filePath);
  return status;
}

// Inserts the key and its missing parents; `created` tells whether the key
// itself is new.
int32_t InsertKeyAndParents(const Connection& connection, uint32_t root, std::string_view path,
                            bool* created) {
  Statement insert(connection, "INSERT OR IGNORE INTO keys(root, path) VALUES (?1, ?2)");
  if (insert.prepareCode() != SQLITE_OK) return StatusFromSqlite(insert.prepareCode());
  bool lastInserted = false;
  for (const std::string& keyPath : KeyPathAndAncestors(path)) {
    insert.Reset();
    insert.Bind(1, int64_t{root});
    insert.Bind(2, keyPath);
    if (const int code = insert.Step(); code != SQLITE_DONE) return StatusFromSqlite(code);
    lastInserted = sqlite3_changes(connection.get()) > 0;
  }
  if (created != nullptr) *created = lastInserted;
  return kSuccess;
}

// The spelling a key was first created with; the root's path is "".
int32_t StoredKeyPath(const Connection& connection, uint32_t root, std::string_view path,
                      std::string* storedPath) {
  if (path.empty()) {
    storedPath->clear();
    return kSuccess;
  }
  Statement select(connection, "SELECT path FROM keys WHERE root = ?1 AND path = ?2");
  if (select.prepareCode() != SQLITE_OK) return StatusFromSqlite(select.prepareCode());
  select.Bind(1, int64_t{root});
  select.Bind(2, path);
  const int code = select.Step();
  if (code == SQLITE_DONE) return kErrorFileNotFound;
  if (code != SQLITE_ROW) return StatusFromSqlite(code);
  *storedPath = select.ColumnText(0);
  return kSuccess;
}

// Sets a value, creating its key and the key's parents, inside the
// connection's write transaction.
int32_t WriteValueIn(const Connection& connection, uint32_t root, std::string_view keyPath,
                     std::string_view name, uint32_t type, std::span<const uint8_t> data) {
  // The key normally exists already; this keeps every value under a key
  // even if the file was replaced while the handle was open.
  if (const int32_t status = InsertKeyAndParents(connection, root, keyPath, nullptr);
      status != kSuccess) {
    return status;
  }
  // Spelling key_path as in `keys` lets plain SQL join the tables.
  std::string storedKeyPath;
  if (const int32_t status = StoredKeyPath(connection, root, keyPath, &storedKeyPath);
      status != kSuccess) {
    return status;
  }
  // An upsert rather than INSERT OR REPLACE keeps the name's first spelling.
  Statement upsert(connection,
                   "INSERT INTO registry_values(root, key_path, name, type, data)"
                   " VALUES (?1, ?2, ?3, ?4, ?5)"
                   " ON CONFLICT (root, key_path, name)"
                   " DO UPDATE SET type = excluded.type, data = excluded.data");
  if (upsert.prepareCode() != SQLITE_OK) return StatusFromSqlite(upsert.prepareCode());
  upsert.Bind(1, int64_t{root});
  upsert.Bind(2, storedKeyPath);
  upsert.Bind(3, name);
  upsert.Bind(4, int64_t{type});
  upsert.Bind(5, data);
  return StatusFromSqlite(upsert.Step());
}

}  // namespace

int32_t RegistryDatabase::FindKey(uint32_t root, std::string_view path) const {
  return RunRead(filePath_, [&](const Connection& connection) {
    Statement select(connection, "SELECT 1 FROM keys WHERE root = ?1 AND path = ?2");
    if (select.prepareCode() != SQLITE_OK) return StatusFromSqlite(select.prepareCode());
    select.Bind(1, int64_t{root});
    select.Bind(2, path);
    const int code = select.Step();
    if (code == SQLITE_DONE) return kErrorFileNotFound;
    return StatusFromSqlite(code);
  });
}

int32_t RegistryDatabase::CreateKey(uint32_t root, std::string_view path, bool* created) const {
  return RunWrite(filePath_, [&](const Connection& connection) {
    return InsertKeyAndParents(connection, root, path, created);
  });
}

int32_t RegistryDatabase::ReadValue(uint32_t root, std::string_view keyPath,
                                    std::string_view name, StoredValue* value) const {
  return RunRead(filePath_, [&](const Connection& connection) {
    Statement select(connection,
                     "SELECT type, data FROM registry_values"
                     " WHERE root = ?1 AND key_path = ?2 AND name = ?3");
    if (select.prepareCode() != SQLITE_OK) return StatusFromSqlite(select.prepareCode());
    select.Bind(1, int64_t{root});
    select.Bind(2, keyPath);
    select.Bind(3, name);
    const int code = select.Step();
    if (code == SQLITE_DONE) return kErrorFileNotFound;
    if (code != SQLITE_ROW) return StatusFromSqlite(code);
    value->type = static_cast<uint32_t>(select.ColumnNumber(0));
    value->data = select.ColumnBytes(1);
    return kSuccess;
  });
}

int32_t RegistryDatabase::WriteValue(uint32_t root, std::string_view keyPath,
                                     std::string_view name, uint32_t type,
                                     std::span<const uint8_t> data) const {
  return RunWrite(filePath_, [&](const Connection& connection) {
    return WriteValueIn(connection, root, keyPath, name, type, data);
  });
}

struct RegistryWriteTransaction::Session {
  Connection connection;
};

RegistryWriteTransaction::RegistryWriteTransaction(std::string filePath)
    : filePath_(std::move(filePath)) {}

RegistryWriteTransaction::~RegistryWriteTransaction() {
  session_.reset();  // rolls back what was not committed
  if (created_) RemoveIfEmpty(filePath_);
}

int32_t RegistryWriteTransaction::Begin() {
  if (const int32_t status = CreateFileIfMissing(filePath_, &created_); status != kSuccess) {
    return status;
  }
  session_ = std::make_unique<Session>();
  if (const int32_t status = OpenForWriting(session_->connection, filePath_); status != kSuccess) {
    return status;
  }
  // Held until Commit, which then cannot be kept waiting by a reader.
  return BeginWrite(session_->connection, WriteLock::kExclusive);
}

int32_t RegistryWriteTransaction::WriteValue(uint32_t root, std::string_view keyPath,
                                             std::string_view name, uint32_t type,
                                             std::span<const uint8_t> data) {
  if (!session_) return kErrorInvalidHandle;
  return WriteValueIn(session_->connection, root, keyPath, name, type, data);
}

int32_t RegistryWriteTransaction::Commit() {
  if (!session_) return kErrorInvalidHandle;
  const int32_t status = StatusFromSqlite(session_->connection.Execute("COMMIT"));
  if (status == kSuccess) created_ = false;  // a store now, empty or not
  session_.reset();
  return status;
}

}  // namespace sonquet::platform::emulated
