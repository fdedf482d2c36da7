/*
 * Exercises the emulated registry API, which creates, opens, queries, sets and closes keys below
 * CurrentUserRoot, against a SQLite store file whose location comes from the environment on each
 * call. Each test gets a fresh store from TempRegistry. The fixture adds helpers that create or
 * open keys and that read a value with a size query followed by a sized read. TearDown clears
 * injected faults and stops the call recorder, so neither carries into the next test. The tests
 * cover case-insensitive lookup, buffer sizes, the on-disk schema, file modes, store locations,
 * refused or damaged stores, locking, a full disk, bad handles, several processes and threads,
 * fault injection and recording.
 */
#include "sonquet/platform/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "damaged_store.h"
#include "scoped_environment.h"
#include "sonquet/platform/emulated/memory_registry_store.h"
#include "sonquet/platform/emulated/registry_testing.h"
#include "sonquet/platform/emulated/registry_wait.h"
#include "store_lock.h"
#include "temp_registry.h"

namespace sonquet::platform {
namespace {

namespace fs = std::filesystem;
using emulated::RegistryCallRecord;
using emulated::RegistryOperation;

// Each int is narrowed to one byte, so tests can spell value bytes as integer literals; anything
// above 255 wraps.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// A missing file fails to open and yields an empty string, not an error.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// Masks off the file-type bits so the result compares directly with permissions such as 0600.
mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_mode & 07777;
}

// Every test gets its own store.
class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    emulated::ClearRegistryFaults();
    emulated::StopRecordingRegistryCalls();
  }

  // Creates `subKey` below the current user's root; the test owns the handle.
  RegistryKey CreateKey(const char16_t* subKey, uint32_t* disposition = nullptr) {
    // If creation fails, the EXPECT records it and a null handle is returned, so the test carries
    // on.
    RegistryKey key = nullptr;
    EXPECT_EQ(CreateRegistryKey(CurrentUserRoot(), subKey, 0, nullptr, 0, kKeyAllAccess, nullptr,
                                &key, disposition),
              kSuccess);
    return key;
  }

  // The status is returned instead of checked, so tests can expect failures such as
  // kErrorFileNotFound.
  int32_t OpenKey(const char16_t* subKey, RegistryKey* key) {
    return OpenRegistryKey(CurrentUserRoot(), subKey, 0, kKeyAllAccess, key);
  }

  static int32_t Set(RegistryKey key, const char16_t* name, uint32_t type,
                     const std::vector<uint8_t>& data) {
    return SetRegistryValue(key, name, 0, type, data.data(), static_cast<uint32_t>(data.size()));
  }

  struct Queried {
    int32_t status = -1;
    uint32_t type = 0;
    std::vector<uint8_t> data;
  };

  // Reads through a buffer of the exact stored size.
  static Queried Get(RegistryKey key, const char16_t* name) {
    Queried result;
    uint32_t size = 0;
    // The first call passes no buffer and only learns the size. The second call passes a buffer of
    // exactly that size. The final resize keeps what the call reports, and a failure on the first
    // call leaves data empty.
    result.status = QueryRegistryValue(key, name, nullptr, &result.type, nullptr, &size);
    if (result.status != kSuccess) return result;
    result.data.resize(size);
    result.status =
        QueryRegistryValue(key, name, nullptr, &result.type, result.data.data(), &size);
    result.data.resize(size);
    return result;
  }

  // A few folders down, so that making them is part of what the tests see.
  test::TempRegistry registry_{fs::path("config") / "sonquet" / "registry.sqlite3"};
  // Both paths are initialised from registry_, so they must stay declared after it.
  const fs::path tempDirectory_ = registry_.folder();
  const fs::path storeFile_ = registry_.path();
};

TEST_F(RegistryTest, ReadsOfAnEmptyStoreFindNothingAndCreateNoFile) {
  // The handle starts non-null so the test can see that a failed open writes null.
  RegistryKey key = reinterpret_cast<RegistryKey>(1);
  EXPECT_EQ(OpenKey(u"Software\\Sonquet", &key), kErrorFileNotFound);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(Get(CurrentUserRoot(), u"Value").status, kErrorFileNotFound);
  // Reads alone never create the config folders.
  EXPECT_FALSE(fs::exists(tempDirectory_ / "config"));

  // An existing but empty store reads the same and stays empty.
  fs::create_directories(storeFile_.parent_path());
  WriteFile(storeFile_, "");
  EXPECT_EQ(OpenKey(u"Software\\Sonquet", &key), kErrorFileNotFound);
  EXPECT_EQ(Get(CurrentUserRoot(), u"Value").status, kErrorFileNotFound);
  // The file is still zero bytes, so reading an empty store does not write a schema into it.
  EXPECT_EQ(fs::file_size(storeFile_), 0u);
}

TEST_F(RegistryTest, CreatedKeysAndValuesAreFoundAgainWhateverTheCase) {
  uint32_t disposition = 0;
  // A three-level path is made in one call, and the disposition reports it as new.
  RegistryKey key = CreateKey(u"Software\\Sonquet\\Bass", &disposition);
  EXPECT_EQ(disposition, kKeyCreatedNew);
  ASSERT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({6, 0, 0, 0})), kSuccess);
  EXPECT_EQ(Get(key, u"Missing").status, kErrorFileNotFound);
  ASSERT_EQ(CloseRegistryKey(key), kSuccess);

  RegistryKey reopened = nullptr;
  // Every segment is spelled in a different case, and the value name below is too, yet both are
  // found.
  ASSERT_EQ(OpenKey(u"SOFTWARE\\sonquet\\bASS", &reopened), kSuccess);
  const Queried gain = Get(reopened, u"gAIN");
  EXPECT_EQ(gain.status, kSuccess);
  EXPECT_EQ(gain.type, kRegistryTypeDword);
  EXPECT_EQ(gain.data, Bytes({6, 0, 0, 0}));
  EXPECT_EQ(CloseRegistryKey(reopened), kSuccess);

  // Parents were created on the way, and creating again only opens.
  RegistryKey parent = nullptr;
  ASSERT_EQ(OpenKey(u"Software\\Sonquet", &parent), kSuccess);
  EXPECT_EQ(CloseRegistryKey(parent), kSuccess);
  // Creating an existing key only opens it, and its values are kept.
  RegistryKey again = CreateKey(u"software\\SONQUET\\bass", &disposition);
  EXPECT_EQ(disposition, kKeyOpenedExisting);
  EXPECT_EQ(Get(again, u"Gain").data, Bytes({6, 0, 0, 0}));
  EXPECT_EQ(CloseRegistryKey(again), kSuccess);
}

TEST_F(RegistryTest, NullOrEmptyNamesAddressTheKeyItselfAndItsDefaultValue) {
  RegistryKey key = CreateKey(u"Software\\Sonquet");
  // A null name sets the key's default value, and reading with an empty name returns the same
  // bytes.
  ASSERT_EQ(Set(key, nullptr, 1, Bytes({'a', 0})), kSuccess);
  EXPECT_EQ(Get(key, u"").data, Bytes({'a', 0}));

  // Null, empty and a lone backslash all open a new handle on the same key, which the default
  // value read through each handle confirms.
  for (const char16_t* sameKey : {static_cast<const char16_t*>(nullptr), u"", u"\\"}) {
    RegistryKey child = nullptr;
    ASSERT_EQ(OpenRegistryKey(key, sameKey, 0, kKeyAllAccess, &child), kSuccess);
    EXPECT_EQ(Get(child, nullptr).data, Bytes({'a', 0}));
    EXPECT_EQ(CloseRegistryKey(child), kSuccess);
  }

  // The root holds values of its own too.
  ASSERT_EQ(Set(CurrentUserRoot(), u"AtRoot", 3, Bytes({1})), kSuccess);
  EXPECT_EQ(Get(CurrentUserRoot(), u"atroot").data, Bytes({1}));
  // A value set on the root is not visible from a subkey: values belong to exactly one key.
  EXPECT_EQ(Get(key, u"AtRoot").status, kErrorFileNotFound);
  EXPECT_EQ(CloseRegistryKey(key), kSuccess);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytesAndOnlyFitInLargeEnoughBuffers) {
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<uint8_t> stored;
    uint32_t bufferSize;
  };
  // i*7 wraps modulo 256, so zero bytes appear every 256 positions and the test can check that
  // embedded zeros survive.
  std::vector<uint8_t> large(100000);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
  // Each case pairs a stored value with a caller buffer size. 0x12345678 shows that any type
  // number is kept as given, not only known types.
  const std::vector<Case> cases = {
      {"smaller than the buffer", 3, Bytes({1, 0, 2}), 8},
      {"exactly the buffer", kRegistryTypeDword, Bytes({0, 0, 0, 0x80}), 4},
      {"larger than the buffer", 11, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 4},
      {"empty", 0x12345678, {}, 4},
      {"empty, into no room", 1, {}, 0},
      {"large, with zero bytes", 3, large, 100000},
  };
  RegistryKey key = CreateKey(u"Software\\Sonquet\\Types");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same value, so this also checks that a later set replaces both the
    // type and the bytes.
    ASSERT_EQ(Set(key, u"Value", c.type, c.stored), kSuccess);

    constexpr uint8_t kUntouched = 0xAA;
    // The buffer is filled with a marker so the checks can tell exactly which bytes the query
    // wrote.
    std::vector<uint8_t> buffer(c.bufferSize + 1, kUntouched);  // +1 keeps .data() valid
    uint32_t size = c.bufferSize;
    uint32_t type = 0;
    const int32_t status = QueryRegistryValue(key, u"Value", nullptr, &type, buffer.data(), &size);
    // In both outcomes size returns the stored length. In the "larger" case that is 8 although the
    // buffer holds 4, and the type is reported as well.
    EXPECT_EQ(size, c.stored.size());
    EXPECT_EQ(type, c.type);
    if (c.stored.size() > c.bufferSize) {
      // A buffer that is too small gets no partial copy: all of it, including the spare byte,
      // still holds the marker.
      EXPECT_EQ(status, kErrorMoreData);
      EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), kUntouched));
    } else {
      EXPECT_EQ(status, kSuccess);
      EXPECT_TRUE(std::equal(c.stored.begin(), c.stored.end(), buffer.begin()));
      // On success exactly stored.size() bytes are written, and the rest of the buffer keeps the
      // marker.
      EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<ptrdiff_t>(c.stored.size()),
                              buffer.end(), [](uint8_t b) { return b == kUntouched; }));
    }

    // No buffer: size and type only.
    uint32_t sizeOnly = 0;
    EXPECT_EQ(QueryRegistryValue(key, u"Value", nullptr, nullptr, nullptr, &sizeOnly), kSuccess);
    EXPECT_EQ(sizeOnly, c.stored.size());
  }
  // With every output pointer null, the call only confirms that the value exists.
  EXPECT_EQ(QueryRegistryValue(key, u"Value", nullptr, nullptr, nullptr, nullptr), kSuccess);
  EXPECT_EQ(CloseRegistryKey(key), kSuccess);
}

TEST_F(RegistryTest, StoreIsPlainSqlWithTheFirstSpellingKept) {
  RegistryKey key = CreateKey(u"Software\\Sonquet");
  ASSERT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({1, 0, 0, 0})), kSuccess);
  EXPECT_EQ(CloseRegistryKey(key), kSuccess);
  // The all-caps key name and the "GAIN" value below reach the same rows as the first spelling, as
  // the SQL checks show.
  RegistryKey sameKey = CreateKey(u"SOFTWARE\\SONQUET");
  ASSERT_EQ(Set(sameKey, u"GAIN", kRegistryTypeDword, Bytes({2, 0, 0, 0})), kSuccess);
  EXPECT_EQ(CloseRegistryKey(sameKey), kSuccess);

  sqlite3* db = nullptr;
  // The store is opened read-only with SQLite itself, bypassing the API, to inspect the schema as
  // written.
  ASSERT_EQ(sqlite3_open_v2(storeFile_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Collects column 0 of each row as text, with NULL becoming an empty string.
  auto rows = [db](const char* sql) {
    std::vector<std::string> result;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      result.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
    }
    sqlite3_finalize(statement);
    return result;
  };
  // user_version holds the schema version. A file with a higher version is refused in the
  // damaged-store test.
  EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"1"});
  // Each key, including the parent "Software" made on the way, is its own row holding a root
  // number and a full path.
  EXPECT_EQ(rows("SELECT root || ' ' || path FROM keys ORDER BY path"),
            (std::vector<std::string>{"2147483649 Software", "2147483649 Software\\Sonquet"}));
  // Only one value row exists: it keeps the first spelling of the key and name but the bytes of
  // the second write.
  EXPECT_EQ(rows("SELECT key_path || '|' || name || '|' || type || '|' || hex(data)"
                 " FROM registry_values"),
            std::vector<std::string>{"Software\\Sonquet|Gain|4|02000000"});
  sqlite3_close(db);
}

TEST_F(RegistryTest, StoreIsOwnerOnlyButAnExistingFileKeepsItsMode) {
  RegistryKey key = CreateKey(u"Software\\Sonquet");
  EXPECT_EQ(CloseRegistryKey(key), kSuccess);
  // A store the API creates is 0600, and each folder it made on the way is 0700.
  EXPECT_EQ(ModeOf(storeFile_), 0600u);
  EXPECT_EQ(ModeOf(storeFile_.parent_path()), 0700u);
  EXPECT_EQ(ModeOf(storeFile_.parent_path().parent_path()), 0700u);

  // A file that already existed with mode 0644 keeps that mode after the schema is written into
  // it.
  const fs::path sharedFile = tempDirectory_ / "shared.sqlite3";
  WriteFile(sharedFile, "");
  ASSERT_EQ(::chmod(sharedFile.c_str(), 0644), 0);
  const test::ScopedEnvironment shared("SONQUET_REGISTRY", sharedFile.c_str());
  ASSERT_EQ(Set(CurrentUserRoot(), u"Value", 1, Bytes({7})), kSuccess);
  EXPECT_EQ(Get(CurrentUserRoot(), u"Value").data, Bytes({7}));
  EXPECT_EQ(ModeOf(sharedFile), 0644u);
}

TEST_F(RegistryTest, StoreLocationFollowsTheEnvironmentOnEveryCall) {
  const test::ScopedEnvironment registry("SONQUET_REGISTRY");
  const test::ScopedEnvironment xdgConfig("XDG_CONFIG_HOME");
  const test::ScopedEnvironment home("HOME");

  struct Case {
    const char* what;
    const char* registry;   // null: unset
    const char* xdgConfig;  // relative to the temporary directory unless it is "relative"
    fs::path expected;      // relative to the temporary directory
  };
  // The store is chosen from a non-empty SONQUET_REGISTRY first. Next comes an absolute
  // XDG_CONFIG_HOME plus sonquet/registry.sqlite3, and then HOME/.config/sonquet/registry.sqlite3.
  // A relative XDG_CONFIG_HOME is passed over.
  const std::vector<Case> cases = {
      {"explicit file wins", "explicit/store.sqlite3", "xdg", "explicit/store.sqlite3"},
      {"empty means unset", "", "xdg", "xdg/sonquet/registry.sqlite3"},
      {"XDG config directory", nullptr, "xdg", "xdg/sonquet/registry.sqlite3"},
      {"relative XDG ignored", nullptr, "relative", "home/.config/sonquet/registry.sqlite3"},
      {"home", nullptr, nullptr, "home/.config/sonquet/registry.sqlite3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = tempDirectory_ / "where";
    // Clearing the folder means the exists check can only see the file made in this case.
    fs::remove_all(dir);
    // Null, empty and "relative" are passed through unchanged, and any other value becomes
    // absolute under dir.
    auto setInDir = [&](const test::ScopedEnvironment& variable, const char* value) {
      if (value == nullptr || *value == '\0' || std::string_view(value) == "relative") {
        variable.Set(value);
      } else {
        variable.Set((dir / value).c_str());
      }
    };
    setInDir(registry, c.registry);
    setInDir(xdgConfig, c.xdgConfig);
    home.Set((dir / "home").c_str());

    // The variables changed between cases inside one process, so this call must read them anew.
    // The exists check shows that the missing parent folders were made too.
    ASSERT_EQ(Set(CurrentUserRoot(), u"Value", 3, Bytes({1})), kSuccess);
    EXPECT_TRUE(fs::exists(dir / c.expected));
    EXPECT_EQ(Get(CurrentUserRoot(), u"Value").data, Bytes({1}));
  }
}

// Stores we must not touch: every call fails and the bytes stay as they were.
// A store in memory: no file anywhere, the values there while it is held
// and gone with it, and every other store untouched.
TEST_F(RegistryTest, MemoryStoreKeepsValuesWhileHeldAndNothingAfter) {
  const test::ScopedEnvironment registry("SONQUET_REGISTRY");
  std::string firstPath;
  {
    const emulated::MemoryRegistryStore store;
    ASSERT_TRUE(store.ok());
    // The name is kept so it can be used again after the store object is destroyed.
    firstPath = store.path();
    registry.Set(store.path().c_str());
    RegistryKey key = CreateKey(u"Software\\Sonquet");
    ASSERT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({6, 0, 0, 0})), kSuccess);
    ASSERT_EQ(CloseRegistryKey(key), kSuccess);

    RegistryKey reopened = nullptr;
    ASSERT_EQ(OpenKey(u"Software\\Sonquet", &reopened), kSuccess);
    EXPECT_EQ(Get(reopened, u"Gain").data, Bytes({6, 0, 0, 0}));
    EXPECT_EQ(CloseRegistryKey(reopened), kSuccess);

    const emulated::MemoryRegistryStore other;
    // Two live memory stores have different names, and the second starts empty: the key made in
    // the first is not found there.
    EXPECT_NE(other.path(), store.path());
    registry.Set(other.path().c_str());
    RegistryKey elsewhere = nullptr;
    EXPECT_EQ(OpenKey(u"Software\\Sonquet", &elsewhere), kErrorFileNotFound);
  }
  // Once the first store object is gone, its name finds nothing, and neither the config folders
  // nor a file of that name exist.
  registry.Set(firstPath.c_str());
  RegistryKey gone = nullptr;
  EXPECT_EQ(OpenKey(u"Software\\Sonquet", &gone), kErrorFileNotFound);
  EXPECT_FALSE(fs::exists(tempDirectory_ / "config"));
  EXPECT_FALSE(fs::exists(firstPath));  // no file of that name either
}

// A store name after ":memory:" is a name, whatever it holds, and any other
// name is a file of that name: neither is read as SQLite's URI options.
TEST_F(RegistryTest, StoreNamesAreNeverReadAsUriOptions) {
  const test::ScopedEnvironment registry("SONQUET_REGISTRY");
  const fs::path folder = tempDirectory_ / "names";
  fs::create_directories(folder);
  struct Case {
    std::string store;
    std::vector<std::string> files;  // what the folder holds afterwards
  };
  // The first three names follow ":memory:" with characters that carry meaning in a SQLite URI,
  // and none may produce any file. The last has no such prefix, so it is a relative path: a folder
  // "file:names" holding a store file named "plain?mode=memory".
  const std::vector<Case> cases = {
      {":memory:" + (folder / "crafted#").string(), {}},
      {":memory:" + (folder / "crafted?mode=rwc&cache=private").string(), {}},
      {":memory:" + (folder / "crafted%3F").string(), {}},
      {"file:names/plain?mode=memory", {"file:names"}},  // relative: a folder "file:names"
  };
  const fs::path previousDirectory = fs::current_path();
  // The relative case is resolved against the current directory, so the test works from the
  // temporary folder and returns afterwards.
  fs::current_path(tempDirectory_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    // The folder is emptied for each case, so the listing below shows only what this case left.
    fs::remove_all(folder);
    fs::create_directories(folder);
    registry.Set(c.store.c_str());
    RegistryKey key = CreateKey(u"Software\\Sonquet");
    EXPECT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({6, 0, 0, 0})), kSuccess);
    EXPECT_EQ(CloseRegistryKey(key), kSuccess);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>()) << "a crafted name reached the disk";
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(tempDirectory_)) {
      // The expected top-level entries exclude the names folder itself.
      if (entry.path() != folder) top.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(top, c.files);
    if (!c.files.empty()) {
      // The store must be a regular file at the literal relative path, characters included.
      EXPECT_TRUE(fs::is_regular_file(tempDirectory_ / c.store)) << "the store is not that file";
    }
  }
  fs::current_path(previousDirectory);
}

// Only a regular file (or a link to one) is a store. A device, a pipe, a
// socket or a folder is refused without SQLite ever opening it, so nothing
// is written to it and no journal is made beside it.
TEST_F(RegistryTest, AStoreThatIsNotARegularFileIsRefusedAndNeverOpened) {
  fs::create_directories(storeFile_.parent_path());
  struct Case {
    const char* what;
    std::function<int(const fs::path&)> make;  // 0, or errno
  };
  // Returns a maker for a device node of the given type with mode 0600. Creating device nodes
  // usually needs privileges, and a refusal leads to the skip below.
  auto deviceNode = [](mode_t type, unsigned major, unsigned minor) {
    return [=](const fs::path& path) {
      return ::mknod(path.c_str(), type | 0600, makedev(major, minor)) == 0 ? 0 : errno;
    };
  };
  const std::vector<Case> cases = {
      {"a folder", [](const fs::path& path) { return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno; }},
      {"a FIFO", [](const fs::path& path) { return ::mkfifo(path.c_str(), 0600) == 0 ? 0 : errno; }},
      {"a socket",
       [](const fs::path& path) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // At most sizeof(sun_path) - 1 bytes are copied, which leaves the zeroed last byte as the
         // terminator.
         path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
         const int result = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
         // errno is saved first, because close may overwrite it.
         const int error = errno;
         ::close(fd);
         return result == 0 ? 0 : error;
       }},
      // What /dev/null is; SQLite would take it for an empty store and write.
      {"a character device", deviceNode(S_IFCHR, 1, 3)},
      // A loop device's node with no file attached.
      {"a block device", deviceNode(S_IFBLK, 7, 250)},
      {"a link to a character device",
       [](const fs::path& path) {
         return ::symlink("/dev/null", path.c_str()) == 0 ? 0 : errno;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all is used because the previous case may have left a folder.
    fs::remove_all(storeFile_);
    // Node types this environment cannot make are reported and skipped, not failed.
    if (const int error = c.make(storeFile_); error != 0) {
      std::printf("skipped %s: %s\n", c.what, std::strerror(error));
      continue;
    }
    RegistryKey key = nullptr;
    // Reads and writes alike return kErrorStoreNotAFile, and the failed create below leaves the
    // handle null.
    EXPECT_EQ(OpenKey(u"Software", &key), kErrorStoreNotAFile);
    EXPECT_EQ(Get(CurrentUserRoot(), u"Value").status, kErrorStoreNotAFile);
    EXPECT_EQ(CreateRegistryKey(CurrentUserRoot(), u"Software", 0, nullptr, 0, kKeyAllAccess,
                                nullptr, &key, nullptr),
              kErrorStoreNotAFile);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(Set(CurrentUserRoot(), u"Value", 1, Bytes({1})), kErrorStoreNotAFile);
    const auto entries = std::distance(fs::directory_iterator(storeFile_.parent_path()),
                                       fs::directory_iterator());
    // A count of 1 means only the node itself is in the folder.
    EXPECT_EQ(entries, 1) << "no journal or other file may be left behind";
  }

  // A link to a regular file is that file.
  fs::remove_all(storeFile_);
  const fs::path target = storeFile_.parent_path() / "target.sqlite3";
  WriteFile(target, "");  // an empty file is a new store
  // The link target is relative, so it resolves against the link's own folder.
  fs::create_symlink(target.filename(), storeFile_);
  ASSERT_EQ(Set(CurrentUserRoot(), u"Value", 1, Bytes({1})), kSuccess);
  EXPECT_EQ(Get(CurrentUserRoot(), u"Value").data, Bytes({1}));
  // After the write the link is still a link and the target is still a regular file, so the store
  // was written through the link, not replaced.
  EXPECT_TRUE(fs::is_symlink(storeFile_));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
}

// A store another program keeps locked beyond the wait is busy, not empty;
// and a wait the caller abandons ends at once, with the same status.
TEST_F(RegistryTest, AStoreLockedBeyondTheWaitIsBusyNotEmpty) {
  // The value is written before any lock so the store already holds data to read back.
  RegistryKey key = CreateKey(u"Software\\Sonquet");
  ASSERT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({6, 0, 0, 0})), kSuccess);
  // A 50 ms wait makes the calls under the lock give up quickly.
  const test::ScopedEnvironment wait("SONQUET_REGISTRY_WAIT_MS", "50");
  {
    // An exclusive lock blocks readers as well as writers.
    const test::StoreLock lock(storeFile_, test::LockKind::kExclusive);
    RegistryKey opened = nullptr;
    EXPECT_EQ(OpenKey(u"Software\\Sonquet", &opened), kErrorBusy);
    EXPECT_EQ(Get(key, u"Gain").status, kErrorBusy);
    EXPECT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({7, 0, 0, 0})), kErrorBusy);
  }
  {
    // Under a write lock, reads still succeed and return the old value, while a writer has to
    // wait.
    const test::StoreLock lock(storeFile_, test::LockKind::kWrite);
    EXPECT_EQ(Get(key, u"Gain").data, Bytes({6, 0, 0, 0}));  // readers go on
    // 600000 ms is ten minutes. The abandon callback returning true ends that wait at once with
    // kErrorBusy.
    wait.Set("600000");
    emulated::SetRegistryWaitAbandoned([] { return true; });
    EXPECT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({7, 0, 0, 0})), kErrorBusy);
    // The callback is removed so no later call gives up early.
    emulated::SetRegistryWaitAbandoned(nullptr);
  }
  // The value is still 6 after both locks, so neither blocked write happened.
  EXPECT_EQ(Get(key, u"Gain").data, Bytes({6, 0, 0, 0}));
  EXPECT_EQ(CloseRegistryKey(key), kSuccess);
}

TEST_F(RegistryTest, ForeignOrDamagedFilesFailEveryCallAndAreLeftAlone) {
  // Builds a well-formed SQLite file from the given SQL, so another program's database is tested
  // separately from bytes that are not SQLite at all.
  auto makeSqliteFile = [](const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  std::string randomBytes(4096, '\0');
  // i*131+7 truncated to char gives filler that is the same on every run.
  for (size_t i = 0; i < randomBytes.size(); ++i) randomBytes[i] = static_cast<char>(i * 131 + 7);

  struct Case {
    const char* what;
    std::string contents;  // written as is, unless sql is set
    const char* sql;
  };
  const std::vector<Case> cases = {
      {"random bytes", randomBytes, nullptr},
      {"a short text file", "[settings]\ngain=6\n", nullptr},
      {"another program's database", "", "CREATE TABLE keys(x); INSERT INTO keys VALUES(1);"},
      {"a later version of the store", "", "CREATE TABLE t(x); PRAGMA user_version = 99;"},
  };
  fs::create_directories(storeFile_.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(storeFile_);
    if (c.sql != nullptr) {
      makeSqliteFile(storeFile_, c.sql);
    } else {
      WriteFile(storeFile_, c.contents);
    }
    // This snapshot is compared byte for byte after every call has been tried.
    const std::string before = ReadFile(storeFile_);

    RegistryKey key = nullptr;
    EXPECT_EQ(OpenKey(u"Software", &key), kErrorBadDatabase);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(Get(CurrentUserRoot(), u"Value").status, kErrorBadDatabase);
    // Create and set only have to fail, while the reads must report kErrorBadDatabase
    // specifically.
    EXPECT_NE(CreateRegistryKey(CurrentUserRoot(), u"Software", 0, nullptr, 0, kKeyAllAccess,
                                nullptr, &key, nullptr),
              kSuccess);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(Set(CurrentUserRoot(), u"Value", 1, Bytes({1})), kSuccess);

    EXPECT_EQ(ReadFile(storeFile_), before);
    const auto entries = std::distance(fs::directory_iterator(storeFile_.parent_path()),
                                       fs::directory_iterator());
    EXPECT_EQ(entries, 1) << "no journal or other file may be left behind";
  }
}

TEST_F(RegistryTest, DamagedStoresRefuseEveryWriteAndStayAsTheyWere) {
  using test::StoreDamage;
  struct Case {
    const char* what;
    StoreDamage damage;
  };
  const Case cases[] = {
      {"an index that lost its rows", StoreDamage::kIndexEmptied},
      {"a primary key held by two rows", StoreDamage::kDuplicateKey},
      {"records overwritten", StoreDamage::kTablePageOverwritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no folder, so the create below rebuilds a healthy store before it is
    // damaged.
    fs::remove_all(storeFile_.parent_path());
    RegistryKey key = CreateKey(u"Software\\Sonquet");
    ASSERT_EQ(Set(key, u"Gain", kRegistryTypeDword, Bytes({6, 0, 0, 0})), kSuccess);
    ASSERT_EQ(CloseRegistryKey(key), kSuccess);
    // The store is damaged only after the handle is closed, while no handle is open on it.
    test::DamageStore(storeFile_, c.damage);
    const std::string before = ReadFile(storeFile_);

    key = nullptr;
    EXPECT_EQ(CreateRegistryKey(CurrentUserRoot(), u"Software\\Other", 0, nullptr, 0,
                                kKeyAllAccess, nullptr, &key, nullptr),
              kErrorBadDatabase);
    // Any handle that came back despite the failure is closed so it does not carry into the next
    // case.
    if (key != nullptr) CloseRegistryKey(key);
    RegistryKey opened = nullptr;
    // The damage leaves the keys readable, so opening still succeeds while every write is refused.
    ASSERT_EQ(OpenKey(u"Software\\Sonquet", &opened), kSuccess);  // the keys are intact
    EXPECT_EQ(Set(opened, u"Gain", kRegistryTypeDword, Bytes({7, 0, 0, 0})), kErrorBadDatabase);
    EXPECT_EQ(Set(opened, u"New", kRegistryTypeDword, Bytes({1, 0, 0, 0})), kErrorBadDatabase);
    const Queried gain = Get(opened, u"Gain");  // whatever it finds, it must not crash
    // Whatever the read finds, the refused write must not have landed.
    EXPECT_NE(gain.data, Bytes({7, 0, 0, 0}));
    EXPECT_EQ(CloseRegistryKey(opened), kSuccess);
    EXPECT_EQ(Set(CurrentUserRoot(), u"AtRoot", 3, Bytes({1})), kErrorBadDatabase);

    EXPECT_TRUE(ReadFile(storeFile_) == before) << "the damaged store was written to";
    const auto entries = std::distance(fs::directory_iterator(storeFile_.parent_path()),
                                       fs::directory_iterator());
    EXPECT_EQ(entries, 1) << "no journal or other file may be left behind";
  }
}

// A disk that fills up, as a file size limit: writes beyond it fail with
// EFBIG (SIGXFSZ ignored) as on a full file system.
TEST_F(RegistryTest, AWriteOnAFullDiskLeavesNoStoreOrChangeBehind) {
  struct Case {
    const char* what;
    bool storeExists;
  };
  const Case cases[] = {{"no store yet", false}, {"an existing store", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(storeFile_.parent_path());
    fs::create_directories(storeFile_.parent_path());
    if (c.storeExists) {
      ASSERT_EQ(Set(CurrentUserRoot(), u"Old", 3, Bytes({1})), kSuccess);
    }
    // With no store the snapshot is empty, and it is used only for its size.
    const std::string before = c.storeExists ? ReadFile(storeFile_) : "";

    // The limit is set in a child process so the parent can still read and clean up freely.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // The limit equals the current store size. With no store it is 0, so even the first page
      // cannot be written, and with a store any growth fails.
      const rlimit limit{static_cast<rlim_t>(before.size()), static_cast<rlim_t>(before.size())};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      std::vector<uint8_t> large(8192, 0x5A);  // more than fits in the pages already there
      ::_exit(Set(CurrentUserRoot(), u"New", 3, large) == kErrorRegistryIoFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail as I/O";

    if (c.storeExists) {
      EXPECT_TRUE(ReadFile(storeFile_) == before) << "the store changed";
    } else {
      // A first write that fails must not leave behind the store file it started.
      EXPECT_FALSE(fs::exists(storeFile_)) << "an empty store was left behind";
    }
    const auto entries = std::distance(fs::directory_iterator(storeFile_.parent_path()),
                                       fs::directory_iterator());
    // With no store the folder must end empty; otherwise only the unchanged store may remain.
    EXPECT_EQ(entries, c.storeExists ? 1 : 0) << "no journal or other file may be left behind";
  }
}

TEST_F(RegistryTest, BadArgumentsAndHandlesAreRejected) {
  RegistryKey key = CreateKey(u"Software\\Sonquet");
  RegistryKey result = nullptr;
  uint8_t buffer[4] = {};
  uint32_t size = sizeof buffer;
  uint32_t reserved = 0;

  // A null result pointer is rejected even for a subkey that names the key itself.
  EXPECT_EQ(OpenRegistryKey(key, u"", 0, kKeyAllAccess, nullptr), kErrorInvalidParameter);
  // Leading, doubled or bare double separators are malformed, unlike a lone backslash, which
  // addresses the key itself.
  for (const char16_t* malformed : {u"\\Leading", u"Two\\\\Separators", u"\\\\"}) {
    EXPECT_EQ(OpenRegistryKey(key, malformed, 0, kKeyAllAccess, &result), kErrorInvalidParameter);
    EXPECT_EQ(CreateRegistryKey(key, malformed, 0, nullptr, 0, kKeyAllAccess, nullptr, &result,
                                nullptr),
              kErrorInvalidParameter);
  }
  // A nonzero third or fifth argument and a null result pointer are each rejected.
  EXPECT_EQ(CreateRegistryKey(key, u"A", 1, nullptr, 0, kKeyAllAccess, nullptr, &result, nullptr),
            kErrorInvalidParameter);
  EXPECT_EQ(CreateRegistryKey(key, u"A", 0, nullptr, 1, kKeyAllAccess, nullptr, &result, nullptr),
            kErrorInvalidParameter);
  EXPECT_EQ(CreateRegistryKey(key, u"A", 0, nullptr, 0, kKeyAllAccess, nullptr, nullptr, nullptr),
            kErrorInvalidParameter);
  // A non-null reserved pointer and a buffer without a size pointer are both invalid.
  EXPECT_EQ(QueryRegistryValue(key, u"V", &reserved, nullptr, buffer, &size),
            kErrorInvalidParameter);
  EXPECT_EQ(QueryRegistryValue(key, u"V", nullptr, nullptr, buffer, nullptr),
            kErrorInvalidParameter);
  // A nonzero reserved argument and null data with a nonzero size are both invalid.
  EXPECT_EQ(SetRegistryValue(key, u"V", 1, 1, buffer, 1), kErrorInvalidParameter);
  EXPECT_EQ(SetRegistryValue(key, u"V", 0, 1, nullptr, 1), kErrorInvalidParameter);
  // None of the rejected calls wrote a handle.
  EXPECT_EQ(result, nullptr);

  // Closed, never issued and null handles all fail the same way.
  ASSERT_EQ(CloseRegistryKey(key), kSuccess);
  int notAHandle = 0;
  // The cases are a closed handle, a pointer that was never issued, and null.
  for (RegistryKey bad : {key, reinterpret_cast<RegistryKey>(&notAHandle), RegistryKey{}}) {
    EXPECT_EQ(OpenRegistryKey(bad, u"", 0, kKeyAllAccess, &result), kErrorInvalidHandle);
    EXPECT_EQ(CreateRegistryKey(bad, u"A", 0, nullptr, 0, kKeyAllAccess, nullptr, &result,
                                nullptr),
              kErrorInvalidHandle);
    EXPECT_EQ(QueryRegistryValue(bad, u"V", nullptr, nullptr, buffer, &size), kErrorInvalidHandle);
    EXPECT_EQ(SetRegistryValue(bad, u"V", 0, 1, buffer, 1), kErrorInvalidHandle);
    EXPECT_EQ(CloseRegistryKey(bad), kErrorInvalidHandle);
  }

  // Opening a key as a link opens the key itself: the store has no links.
  RegistryKey opened = nullptr;
  // kKeyOptionOpenLink is accepted and opens the key normally.
  ASSERT_EQ(OpenRegistryKey(CurrentUserRoot(), u"Software\\Sonquet", kKeyOptionOpenLink,
                            kKeyAllAccess, &opened),
            kSuccess);
  EXPECT_EQ(CloseRegistryKey(opened), kSuccess);

  // Closing the root does nothing: it stays usable.
  EXPECT_EQ(CloseRegistryKey(CurrentUserRoot()), kSuccess);
  EXPECT_EQ(Set(CurrentUserRoot(), u"V", 1, Bytes({1})), kSuccess);
}

TEST_F(RegistryTest, WritersInSeveralProcessesLoseNothing) {
  // 4 processes each write 40 values, so 160 distinct values, and all of them overwrite one shared
  // LastWriter.
  constexpr int kProcesses = 4;
  constexpr int kValuesEach = 40;
  auto valueName = [](int process, int index) {
    const std::string name = "p" + std::to_string(process) + "_" + std::to_string(index);
    return std::u16string(name.begin(), name.end());
  };
  auto valueData = [](int process, int index) {
    // process ^ index makes each value's bytes differ by process as well as by index.
    return Bytes({process, index, process ^ index, 0x5A});
  };

  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Every iteration creates, or opens, the same key while the other processes do the same.
    // Failures are folded into ok and reported through the exit code.
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kValuesEach; ++i) {
        RegistryKey key = nullptr;
        ok &= CreateRegistryKey(CurrentUserRoot(), u"Software\\Sonquet\\Shared", 0, nullptr, 0,
                                kKeyAllAccess, nullptr, &key, nullptr) == kSuccess;
        ok &= Set(key, valueName(process, i).c_str(), 3, valueData(process, i)) == kSuccess;
        ok &= Set(key, u"LastWriter", 3, Bytes({process, i})) == kSuccess;
        ok &= Get(key, valueName(process, i).c_str()).data == valueData(process, i);
        ok &= CloseRegistryKey(key) == kSuccess;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }

  RegistryKey key = nullptr;
  ASSERT_EQ(OpenKey(u"Software\\Sonquet\\Shared", &key), kSuccess);
  // All 160 values must be present with their own bytes, so no process lost another's write.
  for (int process = 0; process < kProcesses; ++process) {
    for (int i = 0; i < kValuesEach; ++i) {
      const Queried value = Get(key, valueName(process, i).c_str());
      EXPECT_EQ(value.status, kSuccess);
      EXPECT_EQ(value.data, valueData(process, i));
    }
  }
  const Queried last = Get(key, u"LastWriter");
  ASSERT_EQ(last.data.size(), 2u);
  // Whichever process wrote LastWriter last did so on its final iteration, so the index must be
  // 39.
  EXPECT_EQ(last.data[1], kValuesEach - 1);
  EXPECT_EQ(CloseRegistryKey(key), kSuccess);
}

TEST_F(RegistryTest, ThreadsShareHandlesAndTheStore) {
  constexpr int kThreads = 4;
  constexpr int kValuesEach = 20;
  // All threads set values through this one handle, while each thread also opens and closes its
  // own handle on the same key.
  RegistryKey shared = CreateKey(u"Software\\Sonquet");
  std::vector<std::thread> threads;
  std::array<bool, kThreads> ok{};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      bool allOk = true;
      for (int i = 0; i < kValuesEach; ++i) {
        // Names look like "t2_C": the thread's digit, then one letter per index, from A to T for
        // 20 values.
        const std::u16string name = u"t" + std::u16string(1, char16_t(u'0' + t)) + u"_" +
                                    std::u16string(1, char16_t(u'A' + i));
        allOk &= Set(shared, name.c_str(), 3, Bytes({t, i})) == kSuccess;
        RegistryKey own = nullptr;
        allOk &= OpenKey(u"Software\\Sonquet", &own) == kSuccess;
        allOk &= Get(own, name.c_str()).data == Bytes({t, i});
        allOk &= CloseRegistryKey(own) == kSuccess;
      }
      // Each thread writes only its own slot, and the slots are read after join.
      ok[static_cast<size_t>(t)] = allOk;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (bool threadOk : ok) EXPECT_TRUE(threadOk);
  EXPECT_EQ(CloseRegistryKey(shared), kSuccess);
}

TEST_F(RegistryTest, InjectedFaultsFailCallsWithoutTouchingTheStore) {
  RegistryKey key = CreateKey(u"Software\\Sonquet");
  ASSERT_EQ(Set(key, u"Gain", 3, Bytes({1})), kSuccess);

  // The count of 2 fails the next two sets; the value stays 1, and the third set succeeds.
  emulated::InjectRegistryFault(RegistryOperation::kSet, kErrorRegistryIoFailed, 2);
  EXPECT_EQ(Set(key, u"Gain", 3, Bytes({2})), kErrorRegistryIoFailed);
  EXPECT_EQ(Set(key, u"Gain", 3, Bytes({3})), kErrorRegistryIoFailed);
  EXPECT_EQ(Get(key, u"Gain").data, Bytes({1}));
  EXPECT_EQ(Set(key, u"Gain", 3, Bytes({4})), kSuccess);
  EXPECT_EQ(Get(key, u"Gain").data, Bytes({4}));

  // Without a count the fault stays until cleared, so all three opens fail and each writes a null
  // handle.
  emulated::InjectRegistryFault(RegistryOperation::kOpen, kErrorAccessDenied);
  for (int i = 0; i < 3; ++i) {
    RegistryKey opened = reinterpret_cast<RegistryKey>(1);
    EXPECT_EQ(OpenKey(u"Software\\Sonquet", &opened), kErrorAccessDenied);
    EXPECT_EQ(opened, nullptr);
  }
  emulated::InjectRegistryFault(RegistryOperation::kQuery, kErrorBadDatabase, 1);
  EXPECT_EQ(Get(key, u"Gain").status, kErrorBadDatabase);
  // Clearing removes the open fault, so opening works again.
  emulated::ClearRegistryFaults();
  RegistryKey opened = nullptr;
  EXPECT_EQ(OpenKey(u"Software\\Sonquet", &opened), kSuccess);
  EXPECT_EQ(CloseRegistryKey(opened), kSuccess);

  // A faulted close reports the fault but the handle is gone all the same.
  emulated::InjectRegistryFault(RegistryOperation::kClose, kErrorRegistryIoFailed, 1);
  // The close reports the injected fault but still releases the handle, which is why a second
  // close finds it invalid.
  EXPECT_EQ(CloseRegistryKey(key), kErrorRegistryIoFailed);
  EXPECT_EQ(CloseRegistryKey(key), kErrorInvalidHandle);
}

TEST_F(RegistryTest, RecorderListsEachCallWhileRecording) {
  RegistryKey key = CreateKey(u"Software\\Sonquet");
  // The key created before recording started does not appear among the records.
  emulated::StartRecordingRegistryCalls();
  RegistryKey opened = nullptr;
  ASSERT_EQ(OpenRegistryKey(CurrentUserRoot(), u"Software\\Sonquet", 0, 0x20019, &opened),
            kSuccess);
  ASSERT_EQ(Set(opened, u"Gäin", kRegistryTypeDword, Bytes({1, 2, 3, 4})), kSuccess);
  uint8_t buffer[16];
  uint32_t size = sizeof buffer;
  EXPECT_EQ(QueryRegistryValue(opened, u"Missing", nullptr, nullptr, buffer, &size),
            kErrorFileNotFound);
  ASSERT_EQ(CloseRegistryKey(opened), kSuccess);
  // After the stop, the close below is not recorded, so the next take returns nothing.
  const std::vector<RegistryCallRecord> records = emulated::TakeRecordedRegistryCalls();
  emulated::StopRecordingRegistryCalls();
  EXPECT_EQ(CloseRegistryKey(key), kSuccess);
  EXPECT_TRUE(emulated::TakeRecordedRegistryCalls().empty());

  ASSERT_EQ(records.size(), 4u);
  auto expect = [](const RegistryCallRecord& r, RegistryOperation operation, uint32_t access,
                   const std::string& name, uint32_t type, uint32_t dataSize, int32_t status) {
    EXPECT_EQ(r.operation, operation);
    EXPECT_EQ(r.access, access);
    EXPECT_EQ(r.name, name);
    EXPECT_EQ(r.type, type);
    EXPECT_EQ(r.dataSize, dataSize);
    EXPECT_EQ(r.status, status);
  };
  // Open records the access it was given, set records the UTF-8 value name, type and size, query
  // records the caller's buffer size (16) even for a missing value, and close records an empty
  // name.
  expect(records[0], RegistryOperation::kOpen, 0x20019, "Software\\Sonquet", 0, 0, kSuccess);
  expect(records[1], RegistryOperation::kSet, 0, "G\xC3\xA4in", kRegistryTypeDword, 4, kSuccess);
  expect(records[2], RegistryOperation::kQuery, 0, "Missing", 0, 16, kErrorFileNotFound);
  expect(records[3], RegistryOperation::kClose, 0, "", 0, 0, kSuccess);
}

}  // namespace
}  // namespace sonquet::platform
