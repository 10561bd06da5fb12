#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "source/list_reader.h"
#include "text/text255.h"

namespace wrenbic {

// A stretch is cut at the first separator line after this many bytes of lines: each costs the
// run's thread a fixed share of work to put in order, besides its topics.
inline constexpr std::size_t kStretchBytes = 32 * 1024;

// Reads list files with the pool's threads (the context's pool must have some), one after
// the other, as ProcessFile reads them in one thread. Each file's lines come prepared from a
// LinePreparer; the run's thread cuts them into stretches of whole topics at separator lines
// (a file with a fixed title is one stretch) and makes the names of their topics and tables
// unique, in order, which is all of reading that depends on the files and topics before.
// Each stretch is then put into topics on a thread of the pool, apart from the run's
// stores: its console text and log records are collected, its finished topics held back,
// its index lines added to index topics of its own. The run's thread takes the stretches in
// order, also those of earlier files while it cuts later ones, and does what each gave to the
// run's stores: the same console text and log (the line saying that a file is processed
// first), the topics registered at the same points, the index lines appended. A stretch
// whose reading depended on what the stretches before it left after all (a table caption
// still awaited, a keyword topic's last line, an index topic too full to take its lines) is
// read again, in the run's thread, against the run's stores.
class StretchReading {
 public:
  explicit StretchReading(ReaderContext& ctx);
  ~StretchReading();  // waits for the threads' work on stretches not put in order
  StretchReading(const StretchReading&) = delete;
  StretchReading& operator=(const StretchReading&) = delete;

  // Reads the opened list file `file_name` (`fixed_title`: see ProcessFile): cuts it and hands
  // its stretches to the pool; they are put in order as they come, the last of them by a
  // later Add or by Finish. The file's last pieces, which the pool still prepares when the
  // file is read to its end, are cut by the next Add (once it has handed the next file's
  // first pieces to the pool) or by Finish.
  void Add(std::unique_ptr<InputFile> file, const std::string& file_name,
           const Text255& fixed_title);
  // Puts every stretch still to come in order.
  void Finish();

 private:
  class Reader;
  std::unique_ptr<Reader> reader_;
};

}  // namespace wrenbic
