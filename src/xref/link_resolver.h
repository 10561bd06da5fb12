#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/rtf_writer.h"
#include "help/topic_directory.h"
#include "platform/console.h"

namespace wrenbic {

// Resolves link keys to topic numbers over the final, numbered directory: whole key, key
// without its last character, then shorter prefixes; a quoted qualifier narrows candidates
// by title; interrupt and port keys fall back to their built-in topics. Links that resolve
// badly go to topic 1 and are reported on the console.
//
// A document holds many links with the same key, so the resolver works out each key once
// (the number, and which reports it gives) for as long as the directory stays in the same
// state, and repeats the reports for every link: they name the topic that holds the link,
// which differs from call to call. Prepare works out every link of the directory's topics
// before the first is written, so that writing a link looks its outcome up by position;
// the keys' table and the directory's prefix index are given back then.
class DirectoryLinkResolver : public LinkResolver {
 public:
  explicit DirectoryLinkResolver(Console& console) : console_(console) {}
  void Prepare(const TopicDirectory& directory) override;
  std::uint16_t Resolve(std::size_t k, const TopicDirectory& directory,
                        const TopicBody& body) override;

 private:
  enum class Report : std::uint8_t { kNone, kApproximate, kNotFound };
  enum class Fallback : std::uint8_t { kNone, kInterrupt, kPorts };
  static constexpr std::uint16_t kNoEntry = 0xFFFF;  // no directory position has it
  // What resolving one key gives, whichever topic holds the link.
  struct Outcome {
    std::uint16_t number = 1;
    std::uint16_t chosen = kNoEntry;  // the entry the report names
    Report report = Report::kNone;
    Fallback missed = Fallback::kNone;  // the fallback whose topic does not exist
    bool format_error = false;          // a quote inside the key, not at its end
    std::uint8_t key_length = 0;        // the key in report_keys_, for an outcome that
    std::uint32_t key_at = 0;           //   writes something
    bool Writes() const {
      return format_error || missed != Fallback::kNone || report != Report::kNone;
    }
  };
  static_assert(sizeof(Outcome) == 12);
  // A key as the outcome table looks at it: a key of up to sixteen bytes (nearly every key)
  // is compared and hashed by the two eight-byte words that cover it.
  struct Probe {
    explicit Probe(std::string_view key);
    std::string_view key;
    std::uint64_t head = 0;  // the first eight bytes, zero beyond the key
    std::uint64_t tail = 0;  // the last eight bytes when there are eight or more, else zero
    std::uint32_t hash = 0;
  };
  // The keys met so far with the index of their outcome, by open addressing; the size is a
  // power of two. Each slot keeps its key's hash, so that a probe compares the key's bytes
  // only where the hashes agree, and growing moves slots without hashing again.
  class OutcomeTable {
   public:
    OutcomeTable() { Clear(); }
    // The outcome index of the probed key, or null.
    const std::uint32_t* Find(const Probe& probe) const;
    // Adds a key that the table does not hold.
    void Add(const Probe& probe, std::uint32_t outcome);
    // Makes room for `keys` keys in all, up to kMostSlots slots, so that the table need not
    // grow while they come.
    void Reserve(std::size_t keys);
    // Forgets every key and gives the memory back, keeping the smallest table.
    void Clear();

   private:
    // One key: its hash, where its length byte and then its bytes are in keys_, and its
    // outcome's index. 12 bytes.
    struct Slot {
      std::uint32_t hash = 0;
      std::uint32_t key_at = kEmpty;
      std::uint32_t outcome = 0;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    static constexpr std::size_t kFirstSlots = 1024;
    static constexpr std::size_t kFirstKeyBytes = 4096;
    static constexpr std::size_t kMostSlots = 65536;  // what Reserve goes up to
    static_assert(sizeof(Slot) == 12);
    bool Holds(const Slot& slot, const Probe& probe) const;
    void Grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    // The keys back to back, each after its length byte, and eight zero bytes after the last
    // so that a short key can be read as a whole word.
    std::unique_ptr<char[]> keys_;
    std::size_t keys_size_ = 0;
    std::size_t keys_room_ = 0;
  };
  static Outcome Compute(std::string_view stored_key, const TopicDirectory& directory);
  void Write(const Outcome& outcome, const TopicDirectory& directory, const TopicBody& body);
  // Forgets everything worked out under another state of the directory.
  void Follow(const TopicDirectory& directory);
  // The index of the outcome of `stored_key`, worked out when the key is new.
  std::uint32_t Remembered(std::string_view stored_key, const TopicDirectory& directory);
  // Works out the outcome of a key the table does not hold, and adds it.
  std::uint32_t Learn(const Probe& probe, const TopicDirectory& directory);
  // The outcome indexes of the links of `body`, when Prepare worked them out: null when
  // it did not.
  const std::uint32_t* PreparedLinks(const TopicDirectory& directory, const TopicBody& body) {
    if (&body == last_body_ && prepared_ && directory.state() == state_) return last_links_;
    return FindPrepared(directory, body);
  }
  const std::uint32_t* FindPrepared(const TopicDirectory& directory, const TopicBody& body);
  // Resolve for all but a silent prepared link of the body asked about last; out of line, so
  // that the common case stays short.
  [[gnu::noinline]] std::uint16_t ResolveElsewhere(std::size_t k, const TopicDirectory& directory,
                                                   const TopicBody& body);

  Console& console_;
  std::uint64_t state_ = 0;  // the directory state the outcomes belong to
  OutcomeTable remembered_;  // the keys met so far
  std::vector<Outcome> outcomes_;
  std::string report_keys_;  // the keys of the outcomes that write something
  // What Prepare worked out: the outcome index of every link of the topics in directory
  // order, where the links of the topic at each position begin in it, and the position of
  // the topic asked about last.
  bool prepared_ = false;
  std::vector<std::uint32_t> link_outcomes_;
  std::vector<std::uint32_t> first_link_;
  std::size_t position_ = 0;
  // The body asked about last and its links' outcome indexes: a topic's links are written
  // one after the other.
  const TopicBody* last_body_ = nullptr;
  const std::uint32_t* last_links_ = nullptr;
};

}  // namespace wrenbic
