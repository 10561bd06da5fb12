#pragma once

#include <cstddef>
#include <cstdint>

#include "help/rtf_writer.h"
#include "help/topic_directory.h"
#include "platform/console.h"

namespace wrenbic {

// Resolves link keys to topic numbers over the final, numbered directory: whole key, key
// without its last character, then shorter prefixes; a quoted qualifier narrows candidates
// by title; interrupt and port keys fall back to their built-in topics. Links that resolve
// badly go to topic 1 and are reported on the console.
class DirectoryLinkResolver : public LinkResolver {
 public:
  explicit DirectoryLinkResolver(Console& console) : console_(console) {}
  std::uint16_t Resolve(std::size_t k, const TopicDirectory& directory,
                        const TopicBody& body) override;

 private:
  Console& console_;
};

}  // namespace wrenbic
