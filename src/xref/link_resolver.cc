#include "xref/link_resolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/run_stop.h"
#include "text/short_copy.h"
#include "text/text_hash.h"
#include "text/upper_case.h"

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

// For every code that is its own upper-case form, the other code whose upper-case form it is
// (a-z for A-Z, the lower-case Cyrillic letters for their capitals); itself when there is none.
constexpr std::array<unsigned char, 256> MakeLowerPartner() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 0; c < 256; ++c) {
    if (UpperTable[c] != c) t[UpperTable[c]] = static_cast<unsigned char>(c);
  }
  return t;
}
constexpr std::array<unsigned char, 256> LowerPartner = MakeLowerPartner();

// True when the upper-case form of `text` holds `upper` (itself upper case, not empty).
// Qualified keys look at many titles, most of which hold the qualifier's first character in
// few places: those places are found sixteen bytes at a time (the character or its lower-case
// partner), and only they are compared in full.
bool HoldsUpper(std::string_view text, std::string_view upper) {
  if (upper.size() > text.size()) return false;
  const auto first = static_cast<unsigned char>(upper[0]);
  const std::size_t last = text.size() - upper.size();
  const auto holds_at = [&](std::size_t i) {
    std::size_t j = 1;
    while (j < upper.size() && UpperChar(text[i + j]) == upper[j]) ++j;
    return j == upper.size();
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i same = _mm_set1_epi8(static_cast<char>(first));
  const __m128i partner = _mm_set1_epi8(static_cast<char>(LowerPartner[first]));
  // Every block starts at most 15 bytes before `last`, so it lies within the text.
  for (; i + 15 <= last; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, same), _mm_cmpeq_epi8(block, partner))));
    while (hits != 0) {
      if (holds_at(i + static_cast<std::size_t>(std::countr_zero(hits)))) return true;
      hits &= hits - 1;
    }
  }
#endif
  for (; i <= last; ++i) {
    if (UpperTable[static_cast<unsigned char>(text[i])] == first && holds_at(i)) return true;
  }
  return false;
}

// True when a byte of the word is a quote.
bool HasQuote(std::uint64_t w) {
  const std::uint64_t x = w ^ 0x2222222222222222ull;
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Eight bytes from `p` as a word, the first byte lowest.
std::uint64_t Word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace

inline DirectoryLinkResolver::Probe::Probe(std::string_view k) : key(k) {
  if (k.size() > 16) {
    hash = TextHash(k);
    return;
  }
  const TextWords words = WordsOf(k);
  head = words.head;
  tail = words.tail;
  hash = WordsHash(words, k.size());
}

bool DirectoryLinkResolver::OutcomeTable::Holds(const Slot& slot, const Probe& probe) const {
  const char* held = keys_.get() + slot.key_at;
  const std::size_t n = probe.key.size();
  if (static_cast<unsigned char>(held[0]) != n) return false;
  if (n > 16) return std::memcmp(held + 1, probe.key.data(), n) == 0;
  if (n >= 8) return Word(held + 1) == probe.head && Word(held + 1 + n - 8) == probe.tail;
  // The word read may run into the next key or the zero bytes after the last.
  const std::uint64_t mask = n == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * n);
  return (Word(held + 1) & mask) == probe.head;
}

inline const std::uint32_t* DirectoryLinkResolver::OutcomeTable::Find(const Probe& probe) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = probe.hash & mask; slots_[i].key_at != kEmpty; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == probe.hash && Holds(slot, probe)) return &slot.outcome;
  }
  return nullptr;
}

void DirectoryLinkResolver::OutcomeTable::Add(const Probe& probe, std::uint32_t outcome) {
  // Linear probing stays short below three quarters full.
  if (4 * (used_ + 1) > 3 * slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = probe.hash & mask;
  while (slots_[i].key_at != kEmpty) i = (i + 1) & mask;
  const std::size_t at = keys_size_ - 8;
  slots_[i] = Slot{probe.hash, static_cast<std::uint32_t>(at), outcome};
  // The eight zero bytes after the last key become this key's, and eight more follow it.
  const std::size_t n = probe.key.size();
  keys_size_ = at + 1 + n + 8;
  if (keys_size_ > keys_room_) {
    const std::size_t room = std::max(2 * keys_room_, keys_size_);
    auto keys = std::make_unique_for_overwrite<char[]>(room);
    std::memcpy(keys.get(), keys_.get(), at);
    keys_ = std::move(keys);
    keys_room_ = room;
  }
  char* held = keys_.get() + at;
  held[0] = static_cast<char>(n);
  CopyShort(held + 1, probe.key.data(), n);
  const std::uint64_t zero = 0;
  std::memcpy(held + 1 + n, &zero, 8);
  ++used_;
}

void DirectoryLinkResolver::OutcomeTable::Reserve(std::size_t keys) {
  while (4 * keys > 3 * slots_.size() && slots_.size() < kMostSlots) Grow();
}

void DirectoryLinkResolver::OutcomeTable::Clear() {
  std::vector<Slot>(kFirstSlots).swap(slots_);
  used_ = 0;
  keys_room_ = kFirstKeyBytes;
  keys_ = std::make_unique<char[]>(keys_room_);  // zero bytes: the eight after no key
  keys_size_ = 8;
}

void DirectoryLinkResolver::OutcomeTable::Grow() {
  std::vector<Slot> old(2 * slots_.size());
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key_at == kEmpty) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].key_at != kEmpty) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void DirectoryLinkResolver::Prepare(const TopicDirectory& directory) {
  Follow(directory);
  const std::size_t count = directory.count();
  std::size_t links = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TopicBody* body = directory.at(i).Body.get();
    if (body != nullptr) links += body->LinkTargets.size();
  }
  // About one link in four has a key of its own.
  remembered_.Reserve(links / 4);
  outcomes_.reserve(outcomes_.size() + links / 4);
  link_outcomes_.resize(links);
  first_link_.assign(count + 1, 0);
  std::uint32_t* out = link_outcomes_.data();
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    directory.PrefetchEntry(i + TopicDirectory::kEntriesAhead);
    first_link_[i] = static_cast<std::uint32_t>(at);
    const TopicBody* body = directory.at(i).Body.get();
    if (body == nullptr) continue;
    const LinkTargetList& targets = body->LinkTargets;
    // Most links repeat a key met before: their outcome is a probe of the table away.
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const Probe probe(targets[k]);
      const std::uint32_t* known = remembered_.Find(probe);
      out[at++] = known != nullptr ? *known : Learn(probe, directory);
    }
  }
  first_link_[count] = static_cast<std::uint32_t>(at);
  prepared_ = true;
  position_ = 0;
  last_body_ = nullptr;
  // Only the outcomes are wanted from here on.
  remembered_.Clear();
  directory.ReleasePrefixIndex();
}

// Topics are written in directory order, so the topic asked about stands at the position of
// the one asked about last or after it: the walk over the directory is made once in all.
const std::uint32_t* DirectoryLinkResolver::FindPrepared(const TopicDirectory& directory,
                                                         const TopicBody& body) {
  if (!prepared_ || directory.state() != state_) return nullptr;
  for (std::size_t pos = position_; pos < directory.count(); ++pos) {
    if (directory.at(pos).Body.get() == &body) {
      position_ = pos;
      last_body_ = &body;
      last_links_ = link_outcomes_.data() + first_link_[pos];
      return last_links_;
    }
  }
  return nullptr;
}

// The link of the topic asked about last, prepared and silent, is an array lookup; every
// other case takes the longer way.
std::uint16_t DirectoryLinkResolver::Resolve(std::size_t k, const TopicDirectory& directory,
                                             const TopicBody& body) {
  if (&body == last_body_ && k < body.LinkTargets.size() && prepared_ &&
      directory.state() == state_) {
    const Outcome& outcome = outcomes_[last_links_[k]];
    if (!outcome.Writes()) return outcome.number;
  }
  return ResolveElsewhere(k, directory, body);
}

std::uint16_t DirectoryLinkResolver::ResolveElsewhere(std::size_t k,
                                                      const TopicDirectory& directory,
                                                      const TopicBody& body) {
  if (k >= body.LinkTargets.size()) OrderlyStop("Internal error - invalid keyword number");
  const std::uint32_t* prepared = PreparedLinks(directory, body);
  const Outcome& outcome =
      outcomes_[prepared != nullptr ? prepared[k] : Remembered(body.LinkTargets[k], directory)];
  if (outcome.Writes()) Write(outcome, directory, body);
  return outcome.number;
}

void DirectoryLinkResolver::Follow(const TopicDirectory& directory) {
  if (directory.state() == state_) return;
  remembered_.Clear();
  outcomes_.clear();
  report_keys_.clear();
  prepared_ = false;
  last_body_ = nullptr;
  state_ = directory.state();
}

// Outcomes are worked out only after the directory has settled its order (Compute asks for
// its prefix index first), and the order changes only with the entries, which changes the
// state: so outcomes kept under one state stay true for it.
std::uint32_t DirectoryLinkResolver::Remembered(std::string_view stored_key,
                                                const TopicDirectory& directory) {
  Follow(directory);
  const Probe probe(stored_key);
  if (const std::uint32_t* known = remembered_.Find(probe)) return *known;
  return Learn(probe, directory);
}

std::uint32_t DirectoryLinkResolver::Learn(const Probe& probe, const TopicDirectory& directory) {
  const std::string_view stored_key = probe.key;
  Outcome outcome = Compute(stored_key, directory);
  if (outcome.Writes()) {
    outcome.key_at = static_cast<std::uint32_t>(report_keys_.size());
    outcome.key_length = static_cast<std::uint8_t>(stored_key.size());
    report_keys_.append(stored_key);
  }
  const auto index = static_cast<std::uint32_t>(outcomes_.size());
  outcomes_.push_back(outcome);
  remembered_.Add(probe, index);
  return index;
}

// Writes the reports of an outcome for a link of `body`, in the order the resolution meets
// them: the malformed key, the fallback that found no topic, then the verdict.
void DirectoryLinkResolver::Write(const Outcome& outcome, const TopicDirectory& directory,
                                  const TopicBody& body) {
  const std::string_view stored_key =
      std::string_view(report_keys_).substr(outcome.key_at, outcome.key_length);
  if (outcome.format_error) console_.Line("error in keyword format - " + UpperCopy(stored_key));
  if (outcome.missed == Fallback::kInterrupt) {
    console_.Line("error searching for - INT " + UpperCopy(stored_key.substr(0, 2)));
  } else if (outcome.missed == Fallback::kPorts) {
    console_.Line("error searching for - PORTS");
  }
  if (outcome.report == Report::kNone) return;
  const std::string_view chosen_name =
      outcome.chosen != kNoEntry ? directory.at(outcome.chosen).Name.view() : std::string_view();
  console_.Line(body.Title.view());
  if (outcome.report == Report::kApproximate) {
    console_.Line("approximate match to - " + std::string(stored_key));
    console_.Line("is                   - " + std::string(chosen_name));
  } else {
    console_.Line("error searching for - " + std::string(stored_key));
    console_.Line("found match         - " + std::string(chosen_name));
  }
}

DirectoryLinkResolver::Outcome DirectoryLinkResolver::Compute(std::string_view stored_key,
                                                              const TopicDirectory& directory) {
  Outcome outcome;
  const NamePrefixIndex& index = directory.PrefixIndex();
  // Most keys are short, plain, hold no quote and name a topic exactly: their upper-case
  // form, made and hashed by the two words that cover them, finds that name, the leftmost of
  // its equals, and nothing further applies.
  std::array<char, 16> upper;
  if (TextWords words; UpperShortPlain(stored_key, upper.data(), &words) && !HasQuote(words.head) &&
                       !HasQuote(words.tail)) {
    const std::size_t n = stored_key.size();
    const std::size_t j = index.FirstEqual(std::string_view(upper.data(), n), WordsHash(words, n));
    if (j != NamePrefixIndex::kNone) {
      outcome.chosen = static_cast<std::uint16_t>(j);
      outcome.number = directory.at(j).Number;
      return outcome;
    }
  }
  // The upper-case form on the stack (stored keys hold at most 255 characters); the passes
  // below look at ever shorter views of it.
  std::array<char, Text255::kMax> stack;
  std::string heap;
  char* upper_key = stack.data();
  if (stored_key.size() > stack.size()) {
    heap.resize(stored_key.size());
    upper_key = heap.data();
  }
  for (std::size_t i = 0; i < stored_key.size(); ++i) upper_key[i] = UpperChar(stored_key[i]);
  std::string_view s(upper_key, stored_key.size());

  // A key ending in "text" carries a qualifier: only topics whose title holds the text
  // qualify. A quote anywhere else is a malformed key, searched for as it stands.
  std::string_view qualifier;
  if (const std::size_t q = s.find('"'); q != std::string_view::npos) {
    if (s.back() == '"') {
      // Between the first quote and the closing one; empty when the only quote closes.
      const std::size_t last = s.size() - 1;
      if (q < last) qualifier = s.substr(q + 1, last - (q + 1));
      s = s.substr(0, q);
    } else {
      outcome.format_error = true;
    }
  }
  const std::string_view key = s;  // the key as the fallbacks look at it

  // Other keys without a qualifier look for their name exactly here.
  if (qualifier.empty() && !outcome.format_error) {
    if (const std::size_t j = index.FirstEqual(s); j != NamePrefixIndex::kNone) {
      outcome.chosen = static_cast<std::uint16_t>(j);
      outcome.number = directory.at(j).Number;
      return outcome;
    }
  }

  // Prefix passes: the whole key and the key without its last character end the search as
  // soon as either has a candidate; after that every shorter prefix down to two characters
  // is tried and the smallest extra length over all of them wins, the earliest on ties.
  int best = kNoCandidate;
  std::size_t best_length = 0;
  std::size_t chosen = 0;
  bool chosen_set = false;
  bool found = false;
  // The names that begin with a prefix include those that begin with the longer prefix of
  // the pass before, which were looked at then with an extra length one smaller; they cannot
  // do better now, so a qualified walk looks only at the names the shorter prefix adds.
  NamePrefixIndex::Range range{};
  NamePrefixIndex::Range before{};
  for (int pass = 0;; ++pass) {
    range = pass == 0 ? index.NamesBeginningWith(s) : index.Widen(s, before);
    if (pass == 0) before = {range.first, range.first};
    if (range.first < range.end) {
      const auto consider = [&](std::size_t j) {
        const int d = static_cast<int>(index.Length(j) - s.size());
        if (d < best) {
          best = d;
          best_length = s.size();
          chosen = j;
          chosen_set = true;
        }
      };
      if (qualifier.empty()) {
        consider(index.Shortest(range));
      } else {
        // A name too long to do better than the best so far needs no look at its title.
        const auto holds_qualifier = [&](std::size_t j) {
          if (static_cast<int>(index.Length(j) - s.size()) >= best) return false;
          const TopicBody* candidate = directory.at(j).Body.get();
          return HoldsUpper(candidate != nullptr ? candidate->Title.view() : std::string_view(),
                            qualifier);
        };
        for (std::size_t j = range.first; j < before.first; ++j) {
          if (holds_qualifier(j)) consider(j);
        }
        for (std::size_t j = before.end; j < range.end; ++j) {
          if (holds_qualifier(j)) consider(j);
        }
      }
    }
    before = range;
    if (pass < 2 && best < kNoCandidate) found = true;
    if (!s.empty()) s.remove_suffix(1);
    if (found || s.size() < 2) break;
  }

  // A candidate that carries the qualifier in its title counts as exact.
  if (!qualifier.empty() && best < kNoCandidate) best = 0;
  if (!found) found = best < kNoCandidate;

  // Interrupt keys fall back to the built-in topic of their interrupt, port keys to the
  // ports category topic, when no candidate is close enough.
  const bool unqualified_or_none = qualifier.empty() || best == kNoCandidate;
  Fallback fallback = Fallback::kNone;
  if (unqualified_or_none && (best > 1 || (best == 1 && best_length < 4)) && HexAt(key, 0) &&
      HexAt(key, 1)) {
    fallback = Fallback::kInterrupt;
  } else if (unqualified_or_none && (best > 1 || (best == 1 && best_length < 5)) &&
             key.size() >= 1 && key[0] == 'P' && HexOrXAt(key, 1) && HexOrXAt(key, 2) &&
             HexOrXAt(key, 3) && HexOrXAt(key, 4)) {
    fallback = Fallback::kPorts;
  }
  if (fallback != Fallback::kNone) {
    bool exists = false;
    chosen = directory.Search(fallback == Fallback::kInterrupt
                                  ? std::string("INT ").append(key.substr(0, 2))
                                  : std::string("PORTS"),
                              &exists);
    chosen_set = true;
    if (exists) {
      best = 0;
      found = true;
    } else {
      outcome.missed = fallback;
    }
  }

  // After a failed fallback search the position may lie past the last entry: then no entry
  // is determined, and the reports name none.
  const bool determined = chosen_set && chosen < directory.count();
  outcome.chosen = determined ? static_cast<std::uint16_t>(chosen) : kNoEntry;
  if (found && best <= 1) {
    outcome.number = determined ? directory.at(chosen).Number : 1;
  } else {
    outcome.number = 1;
    outcome.report = found ? Report::kApproximate : Report::kNotFound;
  }
  return outcome;
}

}  // namespace wrenbic
