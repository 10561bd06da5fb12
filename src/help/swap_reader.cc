#include "help/swap_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/run_stop.h"

namespace wrenbic {

bool SwapReader::Read(const TopicBody& body, SwapStore::Stored* stored, int* error) {
  if (body.SwapPos < 0 || body.SwapLength < 3 || written_.file == nullptr) {
    OrderlyStop("Swapping error 2");
  }
  std::string_view record;
  if (!Record(body.SwapPos, body.SwapLength, &record, error)) return false;
  if (!SwapStore::Parse(record, body.Lines.size(), stored)) OrderlyStop("Swapping error 2");
  return true;
}

bool SwapReader::Record(std::int64_t pos, std::size_t length, std::string_view* record,
                        int* error) {
  if (window_.Find(pos, length, record)) return true;
  char* const bytes = window_.Start(length);
  const std::size_t room = window_.room();
  // First what the file holds from `pos` on, then the pending bytes that follow it.
  const std::int64_t flushed = written_.flushed;
  std::size_t got = 0;
  if (pos < flushed) {
    const std::size_t in_file = static_cast<std::size_t>(
        std::min<std::int64_t>(flushed - pos, static_cast<std::int64_t>(room)));
    const std::size_t needed = std::min(length, in_file);
    // A read that fails beyond the record is tried again for the record alone: whether a
    // record can be read must not depend on which records were read before it.
    if (!FromFile(pos, in_file, bytes, &got, error) &&
        (in_file == needed || !FromFile(pos, needed, bytes, &got, error))) {
      return false;
    }
    if (got < needed) {
      *error = 0;  // the file ends inside the record
      return false;
    }
  }
  const std::int64_t at = pos + static_cast<std::int64_t>(got);
  if (at >= flushed && got < room) {
    const auto offset = static_cast<std::size_t>(at - flushed);
    if (offset < written_.pending.size()) {
      const std::size_t take = std::min(room - got, written_.pending.size() - offset);
      std::memcpy(bytes + got, written_.pending.data() + offset, take);
      got += take;
    }
  }
  if (got < length) {
    *error = 0;  // the written bytes end inside the record
    return false;
  }
  window_.Keep(pos, got);
  *record = std::string_view(bytes, length);
  return true;
}

bool SwapReader::FromFile(std::int64_t pos, std::size_t n, char* into, std::size_t* got,
                          int* error) {
  *got = 0;
  while (*got < n) {
    const std::ptrdiff_t read =
        written_.file->ReadAt(into + *got, n - *got, pos + static_cast<std::int64_t>(*got), error);
    if (read < 0) return false;
    if (read == 0) break;
    *got += static_cast<std::size_t>(read);
  }
  return true;
}

}  // namespace wrenbic
