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
// A document holds many links with the same key, so the resolver remembers the outcome of
// each key (the number, and which reports it gives) for as long as the directory stays in
// the same state, and repeats the reports for every link: they name the topic that holds
// the link, which differs from call to call.
class DirectoryLinkResolver : public LinkResolver {
 public:
  explicit DirectoryLinkResolver(Console& console) : console_(console) {}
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
  };
  // Keys with their outcomes, by open addressing; the size is a power of two.
  class OutcomeTable {
   public:
    // The outcome of `key` (whose KeyHash is `hash`), or null.
    const Outcome* Find(std::string_view key, std::uint32_t hash) const;
    // Adds a key that the table does not hold.
    const Outcome& Add(std::string_view key, std::uint32_t hash, const Outcome& outcome);
    void Clear();
    bool empty() const { return used_ == 0; }

   private:
    // One key: where its bytes are in keys_, and its outcome. 16 bytes.
    struct Slot {
      std::uint32_t key_at = kEmpty;
      std::uint8_t key_length = 0;
      Outcome outcome;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    static_assert(sizeof(Slot) == 16);
    void Grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::string keys_;  // the keys, back to back
  };
  static Outcome Compute(std::string_view stored_key, const TopicDirectory& directory);
  void Write(const Outcome& outcome, std::string_view stored_key, const TopicDirectory& directory,
             const TopicBody& body);
  const Outcome& Remembered(std::string_view stored_key, const TopicDirectory& directory);

  Console& console_;
  std::uint64_t state_ = 0;  // the directory state the remembered outcomes belong to
  OutcomeTable remembered_;  // outcomes of the keys met so far
};

}  // namespace wrenbic
