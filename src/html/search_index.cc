/*
 * Builds the search data as a set of scripts that can be loaded piece by piece. Add is called for
 * the topics in rising order; it collects their words, counts references to other topics and
 * writes out files of lines as they fill. Finish then writes the names, words and citations in
 * files of their own, and last the index that tells which file holds what. Each file goes through
 * Emit, which also keeps its path for the caller.
 */
#include "html/search_index.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "html/html_text.h"
#include "text/text_hash.h"

namespace wrenbic {

namespace {

// The characters numbers are written with: 0-31 end a number, 32-63 say that more follow.
constexpr std::string_view kAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

// Any byte outside ASCII letters and digits parts words, accented letters included.
bool IsWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Number(std::size_t value) { return std::to_string(value); }

// A line as results show it, as the contents of a JavaScript string: without the spaces at
// its ends, runs of spaces made one.
void AppendSqueezedJs(std::string* out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  // A run ends only at a space followed by another, so single spaces stay inside it: "AX  = 1" is
  // written as "AX", one space, then "= 1".
  while (i < end) {
    std::size_t run = i;
    while (run < end && !(text[run] == ' ' && run + 1 < end && text[run + 1] == ' ')) ++run;
    AppendJsString(out, text.substr(i, run - i));
    if (run == end) break;
    out->push_back(' ');
    i = run;
    while (i < end && text[i] == ' ') ++i;
  }
}

// The initials of the parts of a name written in words with capitals ("DOS Protected-Mode
// Interface" gives DPMI), so that a name is found by its acronym too; parts are parted by
// " - ", and only a part in mixed case of three or more words counts.
std::string Acronyms(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    const std::size_t dash = name.find(" - ");
    const std::string_view part = name.substr(0, dash);
    // Without a further " - " the part was all that remained, and an empty name ends the loop.
    name = dash == std::string_view::npos ? std::string_view() : name.substr(dash + 3);
    std::string initials;
    bool lower = false, capitals = true;
    std::size_t k = 0;
    while (k < part.size() && capitals) {
      while (k < part.size() && !IsWordChar(part[k])) ++k;
      if (k == part.size()) break;
      if (part[k] >= 'A' && part[k] <= 'Z') {
        initials.push_back(part[k]);
      } else {
        // One word that starts with a small letter or a digit rules out the whole part: "Get
        // Version of DOS" gives nothing.
        capitals = false;
      }
      while (k < part.size() && IsWordChar(part[k]))
        lower = lower || (part[k] >= 'a' && part[k] <= 'z'), ++k;
    }
    // Requiring a small letter somewhere keeps out names written wholly in capitals.
    if (capitals && lower && initials.size() >= 3) out.append(initials).push_back(' ');
  }
  return out;
}

void AppendQuoted(std::string* out, std::string_view text) {
  out->push_back('"');
  AppendJsString(out, text);
  out->push_back('"');
}

}  // namespace

// Writes five bits at a time, the highest group first, so small numbers take one character. 100 is
// 3 * 32 + 4: the 3 gets 32 added and becomes "Z", then comes "4". Seven groups cover 32 bits, and
// 0 still writes "0".
void AppendNumber(std::string* out, std::uint32_t value) {
  char groups[7];
  int n = 0;
  do {
    groups[n++] = static_cast<char>(value & 31);
    value >>= 5;
  } while (value != 0);
  while (n-- > 1) out->push_back(kAlphabet[32 + static_cast<unsigned char>(groups[n])]);
  out->push_back(kAlphabet[static_cast<unsigned char>(groups[0])]);
}

// The number of slots must be a power of two, because Find uses size - 1 as a mask. A slot holds a
// word's position plus one, so that 0 can mean empty.
SearchIndex::SearchIndex(const SiteCatalog& catalog, Write write)
    : catalog_(catalog),
      write_(std::move(write)),
      slots_(1u << 16, 0),
      inlinks_(catalog.topics().size(), 0),
      counted_(catalog.topics().size(), 0) {}

// Looks a word up by open addressing and adds it if it is new. The reference holds only until the
// next call that adds a word, since words_ may then move.
SearchIndex::Word& SearchIndex::Find(std::string_view text) {
  std::size_t mask = slots_.size() - 1;
  std::size_t at = TextHash(text) & mask;
  while (slots_[at] != 0) {
    Word& word = words_[slots_[at] - 1];
    if (TextOf(word) == text) return word;
    at = (at + 1) & mask;
  }
  // At most half the slots are used, so a search always meets an empty one and ends. With 65536
  // slots the table doubles when the 32769th word comes.
  if ((words_.size() + 1) * 2 > slots_.size()) {
    // Half full: twice the slots, every word placed again.
    slots_.assign(slots_.size() * 2, 0);
    mask = slots_.size() - 1;
    for (std::size_t w = 0; w < words_.size(); ++w) {
      std::size_t to = TextHash(TextOf(words_[w])) & mask;
      while (slots_[to] != 0) to = (to + 1) & mask;
      slots_[to] = static_cast<std::uint32_t>(w + 1);
    }
    // The slot found before belonged to the old mask, so the search for a free one starts again.
    at = TextHash(text) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
  }
  Word word;
  // An offset, not a pointer: words_text_ may move as it grows.
  word.text = static_cast<std::uint32_t>(words_text_.size());
  word.size = static_cast<std::uint32_t>(text.size());
  words_text_.append(text);
  words_.push_back(std::move(word));
  slots_[at] = static_cast<std::uint32_t>(words_.size());
  return words_.back();
}

void SearchIndex::Emit(const std::string& path, const std::string& contents) {
  write_(path, contents);
  files_.push_back(path);
}

// Records for each word the topics that contain it and the first line where it stands. Topics must
// come in rising order, or the differences below would wrap around.
void SearchIndex::AddWords(std::string_view text, std::uint32_t topic, std::uint32_t line) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsWordChar(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    if (i == start) break;
    word_.assign(text.substr(start, i - start));
    for (char& c : word_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    Word& word = Find(word_);
    if (word.last == topic) continue;
    // After the first topic only the gap is stored, less one: topics 5 and 9 are written as 5 and
    // 3.
    AppendNumber(&word.topics, word.last == UINT32_MAX ? topic : topic - word.last - 1);
    AppendNumber(&word.topics, line);
    word.last = topic;
  }
}

void SearchIndex::AddLine(std::uint32_t topic, std::uint32_t line, std::string_view text) {
  // Nothing pending means that this line opens a new file, so its topic and line are noted for the
  // index. The difference is not reduced by one, because a long topic can begin two files in a row
  // and then gives 0.
  if (lines_.empty()) {
    AppendNumber(&line_starts_, topic - last_start_topic_);
    AppendNumber(&line_starts_, line);
    last_start_topic_ = topic;
  }
  if (open_topic_ != topic) {
    // Each topic is an array of its position, the number of its first line in this file, and the
    // lines. The one before is closed only when another begins.
    if (open_topic_ != UINT32_MAX) lines_.append("],");
    lines_.append("[").append(Number(topic)).append(",").append(Number(line));
    open_topic_ = topic;
  }
  lines_.append(",\"");
  AppendSqueezedJs(&lines_, text);
  lines_.push_back('"');
  if (lines_.size() >= kLinesFileSize) FlushLines();
}

void SearchIndex::FlushLines() {
  if (lines_.empty()) return;
  const std::string n = Number(line_files_++);
  // The first closing bracket ends the topic still open, the second the list.
  Emit("search/l" + n + ".js", "wrenbicSearchData(\"l\"," + n + ",[" + lines_ + "]]);\n");
  lines_.clear();
  // Makes the next line open its topic again, with the current line number, even if the topic
  // continues from this file.
  open_topic_ = UINT32_MAX;
}

void SearchIndex::Add(std::size_t i, const HelpTopic& topic) {
  const CatalogTopic& entry = catalog_.topics()[i];
  const auto id = static_cast<std::uint32_t>(i);
  AddWords(entry.citation.name, id, 0);
  AddWords(entry.title, id, 0);
  // Acronyms are findable as words but do not appear in the names shown.
  AddWords(Acronyms(entry.citation.name), id, 0);
  // Ranks: how many topics refer to a topic, not counting the pages of links.
  // The pages of links count for no rank, and hold the names of other topics, which are
  // found by their own.
  if (IsBuiltIn(entry.citation.kind)) return;
  for (const std::uint32_t target : topic.jumps) {
    const std::ptrdiff_t to = catalog_.Find(target);
    // Jumps to unknown topics and to the topic itself count for nothing.
    if (to < 0 || static_cast<std::size_t>(to) == i) continue;
    std::uint32_t& counted = counted_[static_cast<std::size_t>(to)];
    // Holds the last topic counted, plus one so that 0 means none. If topic 7 jumps to topic 2
    // three times, the first sets counted_[2] to 8 and the others stop here.
    if (counted == id + 1) continue;
    counted = id + 1;
    ++inlinks_[static_cast<std::size_t>(to)];
  }
  // Lines count from 1 because 0 stands for the name and title.
  std::uint32_t line = 1;
  const auto add = [&](const HelpLine& shown) {
    text_.clear();
    // The spans are joined before the words are taken, so a word whose parts are in different
    // spans is found whole.
    for (const HelpSpan& span : topic.Spans(shown)) text_.append(topic.Text(span));
    AddWords(text_, id, line);
    AddLine(id, line++, text_);
  };
  if (topic.has_subtitle && topic.subtitle.count > 0) add(topic.subtitle);
  for (const HelpLine& body : topic.body) add(body);
}

// Call once, after the last Add: it empties the word tables as it goes.
void SearchIndex::Finish(std::vector<std::string>* paths) {
  FlushLines();
  const std::vector<CatalogTopic>& topics = catalog_.topics();

  // Names, a fixed number of topics to a file.
  for (std::size_t first = 0; first < topics.size(); first += kNamesPerFile) {
    // Topic i is in file i / kNamesPerFile, so no list of first names is needed.
    std::string out = "wrenbicSearchData(\"n\"," + Number(first / kNamesPerFile) + ",[";
    for (std::size_t i = first; i < std::min(topics.size(), first + kNamesPerFile); ++i) {
      if (i > first) out.push_back(',');
      out.append(Number(topics[i].number)).push_back(',');
      AppendQuoted(&out, topics[i].citation.name);
    }
    out.append("]);\n");
    Emit("search/n" + Number(first / kNamesPerFile) + ".js", out);
  }

  // Words, in byte order, cut into files of about kWordsFileSize.
  std::vector<std::pair<std::string_view, const Word*>> sorted;
  sorted.reserve(words_.size());
  // These views and pointers lead into words_text_ and words_, so neither may change until the
  // word files are written.
  for (const Word& word : words_) sorted.emplace_back(TextOf(word), &word);
  std::sort(sorted.begin(), sorted.end());
  // Swapping with an empty vector gives the memory back, which clear() would not promise.
  std::vector<std::uint32_t>().swap(slots_);
  std::string first_words;
  std::string out;
  std::size_t files = 0;
  const auto flush_words = [&] {
    if (out.empty()) return;
    Emit("search/w" + Number(files) + ".js",
         "wrenbicSearchData(\"w\"," + Number(files) + ",[" + out + "]);\n");
    ++files;
    out.clear();
  };
  for (const auto& [text, word] : sorted) {
    if (out.empty()) {
      // The first word of each file goes into the index; as the words are sorted, that is enough
      // to tell which file could hold a given word.
      if (files > 0) first_words.push_back(',');
      AppendQuoted(&first_words, text);
    } else {
      out.push_back(',');
    }
    AppendQuoted(&out, text);
    out.push_back(',');
    AppendQuoted(&out, word->topics);
    if (out.size() >= kWordsFileSize) flush_words();
  }
  flush_words();
  std::vector<std::pair<std::string_view, const Word*>>().swap(sorted);
  std::vector<Word>().swap(words_);
  std::string().swap(words_text_);

  // Citations as looked up, in byte order, the pages of interrupts before the entries.
  std::vector<std::tuple<std::string_view, bool, std::size_t>> keys;
  for (std::size_t i = 0; i < topics.size(); ++i) {
    // False sorts before true, which puts an interrupt's page ahead of entries with the same
    // lookup text; after that, catalog order decides.
    const Citation& c = topics[i].citation;
    if (!c.lookup.empty()) keys.emplace_back(c.lookup, c.kind != TopicKind::kInterruptIndex, i);
  }
  std::sort(keys.begin(), keys.end());
  std::string first_keys;
  std::size_t key_files = 0;
  for (std::size_t k = 0; k < keys.size();) {
    if (key_files > 0) first_keys.push_back(',');
    AppendQuoted(&first_keys, std::get<0>(keys[k]));
    std::string part;
    // Takes at least one citation, so the outer loop always moves on.
    while (k < keys.size() && (part.empty() || part.size() < kKeysFileSize)) {
      if (!part.empty()) part.push_back(',');
      AppendQuoted(&part, std::get<0>(keys[k]));
      part.append(",").append(Number(std::get<2>(keys[k])));
      ++k;
    }
    Emit("search/k" + Number(key_files) + ".js",
         "wrenbicSearchData(\"k\"," + Number(key_files) + ",[" + part + "]);\n");
    ++key_files;
  }

  // The index: what every query needs first.
  std::string kinds, ranks;
  kinds.reserve(topics.size());
  ranks.reserve(topics.size());
  for (std::size_t i = 0; i < topics.size(); ++i) {
    // One character for each topic, so the value of a kind must stay below 64.
    kinds.push_back(kAlphabet[static_cast<std::size_t>(topics[i].citation.kind)]);
    // Grows with the logarithm of the references: none gives 0, one gives 4, three give 8, a
    // hundred give 27. The cap at 31 keeps it within the first half of the alphabet.
    const double rank = std::round(std::log2(1.0 + inlinks_[i]) * 4.0);
    ranks.push_back(kAlphabet[static_cast<std::size_t>(std::min(31.0, rank))]);
  }
  std::string index = "wrenbicSearchData(\"index\",0,{\"topics\":" + Number(topics.size()) +
                      ",\"names\":" + Number(kNamesPerFile) + ",\"kinds\":\"" + kinds +
                      "\",\"ranks\":\"" + ranks + "\",\"lines\":\"" + line_starts_ +
                      "\",\"words\":[" + first_words + "],\"keys\":[" + first_keys + "]});\n";
  // Written last, since it holds the starts of all the other files.
  Emit("search/index.js", index);
  paths->insert(paths->end(), files_.begin(), files_.end());
}

}  // namespace wrenbic
