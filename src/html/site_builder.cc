#include "html/site_builder.h"

#include <cerrno>
#include <cstring>

#include "help/help_topic.h"
#include "help/rtf_reader.h"
#include "html/chm_compiler.h"
#include "html/help_project.h"
#include "html/keyword_index.h"
#include "html/search_data.h"
#include "html/site_assets.h"
#include "html/site_catalog.h"
#include "html/topic_page.h"
#include "platform/run_stop.h"

namespace wrenbic {

namespace {

[[noreturn]] void Stop(int code, const std::string& message) {
  throw RunStop{code, "wrenbic-html: " + message};
}

}  // namespace

void ReadHelpDocument(const SiteOptions& options, FolderTree& tree, HelpDocument* document) {
  int error = 0;
  if (!tree.ReadFile(options.input, &document->text, &error)) {
    Stop(error, "cannot read " + options.input + ": " + std::strerror(error));
  }
  std::string fault;
  if (!document->catalog.Read(document->text, &fault)) {
    Stop(kExitFailed, options.input + ": " + fault);
  }
}

void WriteSiteFiles(const SiteOptions& options, const HelpDocument& document, SiteFolder& folder,
                    const std::string& prefix, const LinkMarks* marks, SiteReport* report) {
  const SiteCatalog& catalog = document.catalog;
  const std::vector<CatalogTopic>& topics = catalog.topics();
  folder.MakeFolder(prefix + "topics");
  // The files of the help project, by their paths in the site.
  std::vector<std::string> files = {"index.html", "keywords.html"};
  files.reserve(topics.size() + 5);

  // The pages, in document order; the first topic is the start page as well.
  RtfReader reader(document.text);
  HelpTopic topic;
  std::string page;
  MissingJumps missing;
  std::vector<ContentsEntry> contents;
  for (std::size_t i = 0; i < topics.size(); ++i) {
    if (!reader.Next(&topic)) Stop(kExitFailed, options.input + ": " + reader.Describe());
    page.clear();
    RenderTopicPage(topic, catalog, i, kTopicPage, &page, &missing, marks);
    files.push_back(TopicPagePath(topic.number));
    folder.Write(prefix + files.back(), page);
    if (i == 0) {
      page.clear();
      RenderTopicPage(topic, catalog, i, kTopPage, &page, nullptr, marks);
      folder.Write(prefix + "index.html", page);
      RtfReader again(document.text);
      HelpTopic target;
      contents = Contents(catalog, topic, [&](std::size_t at) -> const HelpTopic& {
        again.Seek(topics[at].offset);
        if (!again.Next(&target)) Stop(kExitFailed, options.input + ": " + again.Describe());
        return target;
      });
    }
  }
  const std::vector<KeywordEntry> keywords = KeywordIndex(catalog);
  page.clear();
  RenderKeywordPage(catalog, keywords, &page);
  folder.Write(prefix + "keywords.html", page);
  page.clear();
  RenderSearchData(catalog, &page);
  folder.Write(prefix + "search-data.js", page);
  folder.Write(prefix + "search.js", kSearchScript);
  folder.Write(prefix + "style.css", kStyleSheet);
  for (const char* asset : {"search-data.js", "search.js", "style.css"}) files.push_back(asset);

  page.clear();
  RenderHelpProject(catalog, files, &page);
  folder.Write(prefix + "intwin.hhp", page);
  page.clear();
  RenderHelpContents(contents, &page);
  folder.Write(prefix + "intwin.hhc", page);
  page.clear();
  RenderHelpIndex(catalog, keywords, &page);
  folder.Write(prefix + "intwin.hhk", page);

  if (missing.count > 0) {
    report->warnings.push_back(
        "wrenbic-html: warning: " + std::to_string(missing.count) + " jump" +
        (missing.count == 1 ? " leads" : "s lead") +
        " to a topic number that no topic has, kept as plain text; the first, in topic " +
        std::to_string(missing.topic) + ", to " + std::to_string(missing.target) + " at byte " +
        std::to_string(missing.offset) + " of " + options.input);
  }
}

SiteReport BuildSite(const SiteOptions& options, FolderTree& tree, ProgramRunner& runner) {
  SiteReport report;
  if (options.chm && !runner.Find(kChmCompiler)) {
    Stop(ENOENT, "--chm needs " + std::string(kChmCompiler) +
                     " on the PATH; on Debian it comes with the package " +
                     std::string(kChmCompilerPackage) + " (apt-get install " +
                     std::string(kChmCompilerPackage) + ")");
  }
  HelpDocument document;
  ReadHelpDocument(options, tree, &document);
  SiteFolder site(tree, options.output);
  WriteSiteFiles(options, document, site, "", nullptr, &report);
  if (options.chm) {
    std::string failure;
    if (!CompileChm(runner, tree, site.path(), &failure)) {
      Stop(kExitFailed, failure + " (" + site.destination() + " is left as it was)");
    }
  }
  const std::string warning = site.Commit();
  if (!warning.empty()) report.warnings.push_back(warning);
  report.lines.push_back(std::to_string(document.catalog.topics().size()) +
                         " topics: " + site.destination() + "/index.html");
  if (options.chm) report.lines.push_back("help file: " + site.destination() + "/intwin.chm");
  return report;
}

}  // namespace wrenbic
