#include "html/docset_info.h"

#include "html/html_text.h"

namespace wrenbic {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The words of `text`, one space between each two.
std::string Words(std::string_view text) {
  std::string words;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsSpace(text[i])) continue;
    if (!words.empty() && IsSpace(text[i - 1])) words.push_back(' ');
    words.push_back(text[i]);
  }
  return words;
}

void Key(std::string* out, std::string_view key, std::string_view value) {
  out->append("\t<key>").append(key).append("</key>\n\t<string>");
  AppendHtml(out, value);  // the references of markup are XML's too
  out->append("</string>\n");
}

void Flag(std::string* out, std::string_view key, bool value) {
  out->append("\t<key>").append(key).append("</key>\n\t<").append(value ? "true" : "false");
  out->append("/>\n");
}

}  // namespace

DocsetInfo DocsetInfoOf(std::string_view heading) {
  const std::string words = Words(heading);
  std::string_view name = words;
  std::string_view release;
  const std::size_t at = words.find("Release ");
  if (at != std::string::npos) {
    name = name.substr(0, at);
    release = std::string_view(words).substr(at + 8);
    release = release.substr(0, release.find(' '));
  }
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) name = "Interrupt List";
  return {std::string(name), std::string(release)};
}

void RenderInfoPlist(const DocsetInfo& info, std::string* out) {
  out->append(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n");
  Key(out, "CFBundleIdentifier", kDocsetIdentifier);
  Key(out, "CFBundleName", info.name);
  Key(out, "DocSetPlatformFamily", kDocsetKeyword);
  Flag(out, "isDashDocset", true);
  Key(out, "dashIndexFilePath", "index.html");
  // Dash shows a page's table of contents from its anchors in this family of docsets.
  Key(out, "DashDocSetFamily", "dashtoc");
  // The pages' search box is a script.
  Flag(out, "isJavaScriptEnabled", true);
  out->append("</dict>\n</plist>\n");
}

void RenderDocsetMeta(const DocsetInfo& info, std::string* out) {
  // A JavaScript string's escapes, as AppendJsString writes them, are JSON's too.
  out->append("{\n  \"name\": \"");
  AppendJsString(out, kDocsetIdentifier);
  out->append("\",\n  \"title\": \"");
  AppendJsString(out, info.name);
  out->append("\",\n  \"version\": \"");
  AppendJsString(out, info.release);
  out->append("\"\n}\n");
}

}  // namespace wrenbic
