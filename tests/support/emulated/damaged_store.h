#pragma once
// Settings stores damaged the way SQLite finds only by checking the file,
// made from a valid store with values in it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace sonquet::test {

enum class StoreDamage {
  kIndexEmptied,          // lookups miss rows that are there
  kDuplicateKey,          // written through that index: a second row under a taken key
  kTablePageOverwritten,  // the values' records overwritten
};

inline std::string StoreBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteStoreBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The byte offset of the page a table or index starts on, and the page size.
inline std::pair<size_t, size_t> RootPageOffsetAndSize(const std::filesystem::path& file,
                                                       const std::string& object) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto number = [db](const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW) << sql;
    const int64_t result = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return result;
  };
  const int64_t root = number("SELECT rootpage FROM sqlite_schema WHERE name = '" + object + "'");
  const int64_t pageSize = number("PRAGMA page_size");
  sqlite3_close(db);
  return {static_cast<size_t>((root - 1) * pageSize), static_cast<size_t>(pageSize)};
}

// Damages a store holding at least one value; the file keeps its size.
inline void DamageStore(const std::filesystem::path& file, StoreDamage damage) {
  std::string bytes = StoreBytes(file);
  if (damage == StoreDamage::kTablePageOverwritten) {
    const auto [page, pageSize] = RootPageOffsetAndSize(file, "registry_values");
    // The cells sit at the page's end: the header stays, the records go.
    std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(page + pageSize - 64), 64, '\xFF');
    WriteStoreBytes(file, bytes);
    return;
  }
  // A leaf page's cell count, big-endian at header offset 3, set to zero.
  const auto [page, pageSize] = RootPageOffsetAndSize(file, "sqlite_autoindex_registry_values_1");
  bytes[page + 3] = 0;
  bytes[page + 4] = 0;
  WriteStoreBytes(file, bytes);
  if (damage == StoreDamage::kDuplicateKey) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO registry_values SELECT root, key_path, name, type,"
                           " x'09000000' FROM registry_values",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
}

}  // namespace sonquet::test
