#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "help/read_window.h"
#include "help/swap_store.h"
#include "help/topic_body.h"

namespace wrenbic {

// Reads the records of swapped-out bodies for one thread while other threads read through
// readers of their own and the store's thread goes on appending. It sees the records that
// were written when `written` was taken: from the file by positional reads, the bytes that
// were still pending from their copy. Like the store it brings in the record wanted and the
// bytes after it, since records are asked for mostly in the order they were written.
class SwapReader {
 public:
  // `written` must outlive the reader.
  explicit SwapReader(const SwapStore::Written& written) : written_(written) {}

  // The lines and subtitle of the body's record, valid until the next Read. False, with
  // *error set (0: the written bytes end inside the record), when the record cannot be read;
  // "Swapping error 2" (exit 1) when the body has no record or the record is not the body's.
  bool Read(const TopicBody& body, SwapStore::Stored* stored, int* error);

 private:
  // The `length` bytes at `pos`, from the bytes read last or by new reads; false with *error
  // set when they are not all there.
  bool Record(std::int64_t pos, std::size_t length, std::string_view* record, int* error);

  // Reads up to `n` file bytes from `pos` into `into`; *got tells how many (fewer at the end
  // of the file). False with *error set when a read fails.
  bool FromFile(std::int64_t pos, std::size_t n, char* into, std::size_t* got, int* error);

  const SwapStore::Written& written_;
  ReadWindow window_;  // the bytes read last
};

}  // namespace wrenbic
