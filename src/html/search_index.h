#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
  // A word: its text in words_text_, and its topics so far.
  struct Word {
    std::uint32_t text = 0;           // where its text starts in words_text_
    std::uint32_t size = 0;           // its length
    std::uint32_t last = UINT32_MAX;  // the last topic added
    std::string topics;               // (topic - last - 1, line) pairs
  };
  Word& Find(std::string_view text);
  std::string_view TextOf(const Word& word) const {
    return std::string_view(words_text_).substr(word.text, word.size);
  }
  void AddWords(std::string_view text, std::uint32_t topic, std::uint32_t line);
  void AddLine(std::uint32_t topic, std::uint32_t line, std::string_view text);
  void FlushLines();
  void Emit(const std::string& path, const std::string& contents);

  const SiteCatalog& catalog_;
  Write write_;
  std::vector<std::string> files_;
  // The words: an open-addressed table of indexes into words_ (0 for a free slot, else the
  // index plus one), their texts back to back.
  std::vector<Word> words_;
  std::vector<std::uint32_t> slots_;
  std::string words_text_;
  std::string word_, text_;             // scratch
  std::vector<std::uint32_t> inlinks_;  // per topic: the other topics that jump to it
  std::vector<std::uint32_t> counted_;  // per topic: the last topic + 1 that counted a jump to it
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
