#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/citation.h"

namespace wrenbic {

// What the site needs to know of every topic before it writes any page.
struct CatalogTopic {
  std::uint32_t number = 0;
  std::size_t offset = 0;             // where it starts in the document
  std::string title;                  // the "$" footnote
  std::vector<std::string> keywords;  // the "K" footnote's keywords
  std::string heading;                // the heading line's text
  std::string browse;                 // the "+" footnote
  Citation citation;                  // how the site names it
  // The targets of its jumps in order, each once, for the pages of links the converter makes
  // (the start page, the interrupts' pages, the category and keyword pages); empty for the
  // others.
  std::vector<std::uint32_t> links;
};

// Every topic of a help source, read once through: their numbers, names, headings and
// citations, and the browse sequence. The first topic is the start page.
class SiteCatalog {
 public:
  // Reads the document; false with *fault set ("byte N: expected ...") when it is not a
  // help source as the writer writes it, holds no topic, or gives a number to two topics.
  bool Read(std::string_view document, std::string* fault);

  // In document order.
  const std::vector<CatalogTopic>& topics() const { return topics_; }
  // The index of the topic with that number, or -1.
  std::ptrdiff_t Find(std::uint32_t number) const {
    return number < by_number_.size() ? by_number_[number] : -1;
  }
  // The topics before and after topic i in the browse sequence, or -1.
  std::ptrdiff_t Previous(std::size_t i) const { return previous_[i]; }
  std::ptrdiff_t Next(std::size_t i) const { return next_[i]; }

 private:
  std::vector<CatalogTopic> topics_;
  std::vector<std::ptrdiff_t> by_number_;
  std::vector<std::ptrdiff_t> previous_, next_;
};

// The keywords of a "K" footnote: its parts between semicolons, without the spaces around
// them; empty parts are dropped.
std::vector<std::string> SplitKeywords(std::string_view footnote);

}  // namespace wrenbic
