#pragma once

#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace wrenbic {

// A docset's index, docSet.dsidx: the SQLite database whose searchIndex table the
// documentation browsers search. It is built in memory, in one transaction, and handed over
// as the bytes of the database file, so that it is written like every other file of the
// docset. Failures of the library end the run (RunStop): ENOMEM when it runs out of memory,
// 1 otherwise.
class DocsetIndex {
 public:
  DocsetIndex();
  ~DocsetIndex();
  DocsetIndex(const DocsetIndex&) = delete;
  DocsetIndex& operator=(const DocsetIndex&) = delete;

  // An entry: the name searched for, its type (one of the browsers' entry types) and the
  // page it opens, by its path below Documents/ ("topics/5.html"). An entry given twice is
  // kept once.
  void Add(std::string_view name, std::string_view type, std::string_view path);
  // Ends the transaction and gives the database file's bytes; they stay valid while the
  // index lives.
  std::string_view Finish();

 private:
  [[noreturn]] void Fail(int code, const char* what) const;
  void Execute(const char* sql);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  unsigned char* image_ = nullptr;  // the serialized database, when SQLite had to copy it
};

}  // namespace wrenbic
