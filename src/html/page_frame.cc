/*
 * Writes the frame shared by the site's pages and the links between them. BeginPage opens the
 * document and the body, the caller adds its content, and EndPage closes both. A PagePlace
 * supplies the prefixes, so the same code gives links that work at the top and in topics/.
 */
#include "html/page_frame.h"

#include <charconv>

#include "html/html_text.h"

namespace wrenbic {

void AppendTopicHref(std::string* out, const PagePlace& place, unsigned number) {
  // A 32-bit number has at most ten digits, so the buffer cannot run short and the error code is
  // not looked at.
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out->append(place.topics);
  out->append(digits, static_cast<std::size_t>(end - digits));
  out->append(".html");
}

std::string TopicPagePath(unsigned number) {
  std::string path;
  AppendTopicHref(&path, kTopPage, number);
  return path;
}

namespace {

// The label and rel are written unescaped, so they must be fixed text, not help text.
void Button(std::string* out, const PagePlace& place, unsigned number, std::string_view rel,
            std::string_view label) {
  // The label stays visible as plain text, so the bar keeps its shape.
  if (number == 0) {
    out->append("<span class=\"off\">").append(label).append("</span>");
    return;
  }
  out->append("<a href=\"");
  AppendTopicHref(out, place, number);
  out->append("\" rel=\"").append(rel).append("\">").append(label).append("</a>");
}

}  // namespace

void BeginPage(std::string* out, std::string_view title, const PagePlace& place, unsigned previous,
               unsigned next) {
  out->append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  AppendHtml(out, title);
  // With root "../" this links to ../style.css, with an empty root to style.css.
  out->append("</title>\n<link rel=\"stylesheet\" href=\"")
      .append(place.root)
      .append("style.css\">\n<script src=\"")
      .append(place.root)
      .append("search.js\" defer></script>\n</head>\n<body>\n<nav class=\"bar\">\n<a href=\"")
      .append(place.root)
      .append("index.html\">Contents</a>\n<a href=\"")
      .append(place.root)
      .append("keywords.html\">Index</a>\n");
  Button(out, place, previous, "prev", "Previous");
  out->append("\n");
  Button(out, place, next, "next", "Next");
  // Without scripts the search box is a way into the keyword index.
  out->append("\n<form class=\"search\" role=\"search\" action=\"")
      .append(place.root)
      .append(
          "keywords.html\"><input type=\"search\" id=\"search\" name=\"q\" "
          "placeholder=\"Search: Enter opens the index\" aria-label=\"Search the topics\" "
          "role=\"combobox\" aria-autocomplete=\"list\" aria-expanded=\"false\" "
          "aria-controls=\"results\" autocomplete=\"off\" spellcheck=\"false\">"
          "<div id=\"results\" hidden></div></form>\n</nav>\n");
}

// Closes only body and html; the caller must have closed its own elements.
void EndPage(std::string* out) { out->append("</body>\n</html>\n"); }

}  // namespace wrenbic
