#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "help/help_topic.h"
#include "html/site_catalog.h"

namespace wrenbic {

// The site's full-text search data, in the folder search/: script files that each call
// wrenbicSearchData(part, number, data), so that a page loads them with script elements,
// from disk as from a web server, and only those a query needs:
//   index.js  the topics' count, kinds and ranks, and where the other files begin;
//   wN.js     words (runs of ASCII letters and digits, lower case) in byte order, each with
//             the topics that hold it and the first line it stands in there (0 for the name);
//   kN.js     the citations as the search looks them up, in byte order, with their topics;
//   nN.js     the names and page numbers of kNamesPerFile topics;
//   lN.js     the topics' lines (subtitle and body, runs of spaces made one), to show the
//             line a result's words stand in.
// Numbers are written as runs of characters of a 64-character alphabet, five bits each, the
// last one marked (see AppendNumber).
class SearchIndex {
 public:
  using Write = std::function<void(const std::string& path, std::string_view contents)>;
  static constexpr std::size_t kNamesPerFile = 64;

  SearchIndex(const SiteCatalog& catalog, Write write);

  // Topic i of the catalog, read in full; topics come in catalog order, each once.
  void Add(std::size_t i, const HelpTopic& topic);
  // Writes what is left, and every file's path into *files.
  void Finish(std::vector<std::string>* files);

  // The size limits of the word, line and citation files (a single word's topics may need
  // more), in bytes.
  static constexpr std::size_t kWordsFileSize = 24 * 1024;
  static constexpr std::size_t kLinesFileSize = 3 * 1024;
  static constexpr std::size_t kKeysFileSize = 8 * 1024;

 private:
  struct Word {
    std::uint32_t last = UINT32_MAX;  // the last topic added
    std::string topics;               // (topic - last - 1, line) pairs
  };
  void AddWords(std::string_view text, std::uint32_t topic, std::uint32_t line);
  void AddLine(std::uint32_t topic, std::uint32_t line, std::string_view text);
  void FlushLines();
  void Emit(const std::string& path, const std::string& contents);

  const SiteCatalog& catalog_;
  Write write_;
  std::vector<std::string> files_;
  std::unordered_map<std::string, Word> words_;
  std::string word_;                    // scratch
  std::vector<std::uint32_t> inlinks_;  // per topic: the topics other than pages of links
                                        // that jump to it
  // The lines file being filled, the starts of those written, and the last line added.
  std::string lines_;
  std::string line_starts_;
  std::size_t line_files_ = 0;
  std::uint32_t open_topic_ = UINT32_MAX;
  std::uint32_t last_start_topic_ = 0;
};

// Appends `value` to `out` in the search data's number form.
void AppendNumber(std::string* out, std::uint32_t value);

}  // namespace wrenbic
