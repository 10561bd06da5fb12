#include "html/docset_index.h"

#include <sqlite3.h>

#include <cerrno>
#include <string>

#include "html/site_options.h"
#include "platform/run_stop.h"

namespace wrenbic {

namespace {

// The schema the browsers read.
constexpr const char* kSchema =
    "CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT);"
    "CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path);";

}  // namespace

[[noreturn]] void DocsetIndex::Fail(int code, const char* what) const {
  const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  const int primary = code & 0xFF;
  throw RunStop{primary == SQLITE_NOMEM ? ENOMEM : kExitFailed,
                "wrenbic-html: the docset's index: " + std::string(what) + ": " + detail};
}

void DocsetIndex::Execute(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code, sql);
}

DocsetIndex::DocsetIndex() {
  // The "memdb" file system keeps the database in one block of memory, which Finish hands
  // over without copying; no file is touched until the bytes are written with the docset.
  const int code =
      sqlite3_open_v2("file:docSet.dsidx?vfs=memdb", &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
  if (code != SQLITE_OK) Fail(code, "cannot open a database in memory");
  // Nothing to recover from should the run stop: the database is thrown away then.
  Execute("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;");
  Execute(kSchema);
  const char* insert = "INSERT OR IGNORE INTO searchIndex(name, type, path) VALUES (?, ?, ?)";
  const int prepared = sqlite3_prepare_v2(db_, insert, -1, &insert_, nullptr);
  if (prepared != SQLITE_OK) Fail(prepared, insert);
}

DocsetIndex::~DocsetIndex() {
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
  sqlite3_free(image_);
}

void DocsetIndex::Add(std::string_view name, std::string_view type, std::string_view path) {
  const auto bind = [&](int column, std::string_view text) {
    const int code = sqlite3_bind_text(insert_, column, text.data(), static_cast<int>(text.size()),
                                       SQLITE_STATIC);
    if (code != SQLITE_OK) Fail(code, "cannot add an entry");
  };
  bind(1, name);
  bind(2, type);
  bind(3, path);
  const int code = sqlite3_step(insert_);
  if (code != SQLITE_DONE) Fail(code, "cannot add an entry");
  sqlite3_reset(insert_);
}

std::string_view DocsetIndex::Finish() {
  Execute("COMMIT;");
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db_, "main", &size, SQLITE_SERIALIZE_NOCOPY);
  if (bytes == nullptr) {
    bytes = image_ = sqlite3_serialize(db_, "main", &size, 0);
    if (bytes == nullptr) Fail(SQLITE_NOMEM, "cannot take the database out of memory");
  }
  return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

}  // namespace wrenbic
