#pragma once
// Another program holding the settings store's lock, as the sqlite3 shell
// does inside BEGIN IMMEDIATE or BEGIN EXCLUSIVE.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace sonquet::test {

enum class LockKind {
  kRead,       // a read transaction: in journal mode delete, commits wait
  kWrite,      // writers wait; readers go on
  kExclusive,  // readers wait as well
};

class StoreLock {
 public:
  StoreLock(const std::filesystem::path& store, LockKind kind) {
    EXPECT_EQ(sqlite3_open_v2(store.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << store;
    const char* begin = kind == LockKind::kRead    ? "BEGIN; SELECT count(*) FROM sqlite_master"
                        : kind == LockKind::kWrite ? "BEGIN IMMEDIATE"
                                                   : "BEGIN EXCLUSIVE";
    EXPECT_EQ(sqlite3_exec(db_, begin, nullptr, nullptr, nullptr), SQLITE_OK) << store;
  }
  ~StoreLock() { Release(); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  void Release() {
    sqlite3_close_v2(db_);  // rolls back, which drops the lock
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace sonquet::test
