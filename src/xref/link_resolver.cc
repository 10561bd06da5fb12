#include "xref/link_resolver.h"

#include <string>

#include "help/upper_case.h"
#include "platform/run_stop.h"

namespace wrenbic {

namespace {

constexpr int kNoCandidate = 32767;

// Character tests on 0-based positions of an upper-case key; a position past the end fails.
bool HexAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return false;
  const char c = s[i];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
bool HexOrXAt(std::string_view s, std::size_t i) {
  return HexAt(s, i) || (i < s.size() && s[i] == 'X');
}

// True when the upper-case form of `text` holds `upper` (itself upper case).
bool HoldsUpper(std::string_view text, std::string_view upper) {
  if (upper.size() > text.size()) return false;
  for (std::size_t i = 0; i + upper.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < upper.size() && UpperChar(text[i + j]) == upper[j]) ++j;
    if (j == upper.size()) return true;
  }
  return false;
}

}  // namespace

std::uint16_t DirectoryLinkResolver::Resolve(std::size_t k, const TopicDirectory& directory,
                                             const TopicBody& body) {
  if (k >= body.LinkTargets.size()) OrderlyStop("Internal error - invalid keyword number");
  const NamePrefixIndex& index = directory.PrefixIndex();

  const std::string_view stored_key = body.LinkTargets[k];
  std::string s = UpperCopy(stored_key);

  // A key ending in "text" carries a qualifier: only topics whose title holds the text
  // qualify. A quote anywhere else is a malformed key, searched for as it stands.
  std::string qualifier;
  if (const std::size_t q = s.find('"'); q != std::string::npos) {
    if (s.back() == '"') {
      // Between the first quote and the closing one; empty when the only quote closes.
      const std::size_t last = s.size() - 1;
      if (q < last) qualifier = s.substr(q + 1, last - (q + 1));
      s.resize(q);
    } else {
      console_.Line("error in keyword format - " + s);
    }
  }
  const std::string key = s;  // the key as the fallbacks look at it

  // Prefix passes: the whole key and the key without its last character end the search as
  // soon as either has a candidate; after that every shorter prefix down to two characters
  // is tried and the smallest extra length over all of them wins, the earliest on ties.
  int best = kNoCandidate;
  std::size_t best_length = 0;
  std::size_t chosen = 0;
  bool chosen_set = false;
  bool found = false;
  for (int pass = 0;; ++pass) {
    const NamePrefixIndex::Range range = index.NamesBeginningWith(s);
    if (range.first < range.end) {
      if (qualifier.empty()) {
        const std::size_t j = index.Shortest(range);
        const int d = static_cast<int>(index.Length(j) - s.size());
        if (d < best) {
          best = d;
          best_length = s.size();
          chosen = j;
          chosen_set = true;
        }
      } else {
        for (std::size_t j = range.first; j < range.end; ++j) {
          const TopicBody* candidate = directory.at(j).Body.get();
          const std::string_view title =
              candidate != nullptr ? candidate->Title.view() : std::string_view();
          if (!HoldsUpper(title, qualifier)) continue;
          const int d = static_cast<int>(index.Length(j) - s.size());
          if (d < best) {
            best = d;
            best_length = s.size();
            chosen = j;
            chosen_set = true;
          }
        }
      }
    }
    if (pass < 2 && best < kNoCandidate) found = true;
    if (!s.empty()) s.pop_back();
    if (found || s.size() < 2) break;
  }

  // A candidate that carries the qualifier in its title counts as exact.
  if (!qualifier.empty() && best < kNoCandidate) best = 0;
  if (!found) found = best < kNoCandidate;

  // Interrupt keys fall back to the built-in topic of their interrupt, port keys to the
  // ports category topic, when no candidate is close enough.
  const bool unqualified_or_none = qualifier.empty() || best == kNoCandidate;
  std::string fallback;
  if (unqualified_or_none && (best > 1 || (best == 1 && best_length < 4)) && HexAt(key, 0) &&
      HexAt(key, 1)) {
    fallback = "INT " + key.substr(0, 2);
  } else if (unqualified_or_none && (best > 1 || (best == 1 && best_length < 5)) &&
             key.size() >= 1 && key[0] == 'P' && HexOrXAt(key, 1) && HexOrXAt(key, 2) &&
             HexOrXAt(key, 3) && HexOrXAt(key, 4)) {
    fallback = "PORTS";
  }
  if (!fallback.empty()) {
    bool exists = false;
    chosen = directory.Search(fallback, &exists);
    chosen_set = true;
    if (exists) {
      best = 0;
      found = true;
    } else {
      console_.Line("error searching for - " + fallback);
    }
  }

  // After a failed fallback search the position may lie past the last entry: then no entry
  // is determined, and the reports name none.
  const bool determined = chosen_set && chosen < directory.count();
  const std::string_view chosen_name =
      determined ? directory.at(chosen).Name.view() : std::string_view();
  if (found && best <= 1) return determined ? directory.at(chosen).Number : 1;
  console_.Line(body.Title.view());
  if (found) {
    console_.Line("approximate match to - " + std::string(stored_key));
    console_.Line("is                   - " + std::string(chosen_name));
  } else {
    console_.Line("error searching for - " + std::string(stored_key));
    console_.Line("found match         - " + std::string(chosen_name));
  }
  return 1;
}

}  // namespace wrenbic
