#include "html/site_builder.h"

#include <cerrno>
#include <cstring>

#include "help/help_topic.h"
#include "help/rtf_reader.h"
#include "html/chm_compiler.h"
#include "html/help_project.h"
#include "html/keyword_index.h"
#include "html/search_index.h"
#include "html/site_assets.h"
#include "html/site_catalog.h"
#include "html/site_folder.h"
#include "html/site_writer.h"
#include "html/topic_page.h"
#include "platform/run_stop.h"

namespace wrenbic {

namespace {

[[noreturn]] void Stop(int code, const std::string& message) {
  throw RunStop{code, "wrenbic-html: " + message};
}

std::string PagePath(std::uint32_t number) { return "topics/" + std::to_string(number) + ".html"; }

}  // namespace

SiteReport BuildSite(const SiteOptions& options, FolderTree& tree, ProgramRunner& runner) {
  SiteReport report;
  if (options.chm && !runner.Find(kChmCompiler)) {
    Stop(ENOENT, "--chm needs " + std::string(kChmCompiler) +
                     " on the PATH; on Debian it comes with the package " +
                     std::string(kChmCompilerPackage) + " (apt-get install " +
                     std::string(kChmCompilerPackage) + ")");
  }
  std::string document;
  int error = 0;
  if (!tree.ReadFile(options.input, &document, &error)) {
    Stop(error, "cannot read " + options.input + ": " + std::strerror(error));
  }
  SiteCatalog catalog;
  std::string fault;
  if (!catalog.Read(document, &fault)) Stop(kExitFailed, options.input + ": " + fault);
  const std::vector<CatalogTopic>& topics = catalog.topics();

  SiteFolder site(tree, options.output);
  site.MakeFolder("topics");
  site.MakeFolder("search");
  std::vector<std::string> files = {"index.html", "keywords.html"};
  files.reserve(topics.size() + 5);

  // The pages, in document order; the first topic is the start page as well.
  RtfReader reader(document);
  HelpTopic topic;
  std::string page;
  MissingJumps missing;
  SiteWriter writer(site);
  SearchIndex search(catalog, [&](const std::string& path, std::string_view data) {
    writer.Write(path, std::string(data));
  });
  for (std::size_t i = 0; i < topics.size(); ++i) {
    if (!reader.Next(&topic)) Stop(kExitFailed, options.input + ": " + reader.Describe());
    page.clear();
    RenderTopicPage(topic, catalog, i, kTopicPage, &page, &missing);
    files.push_back(PagePath(topic.number));
    writer.Write(files.back(), std::move(page));
    search.Add(i, topic);
    if (i == 0) {
      page.clear();
      RenderTopicPage(topic, catalog, i, kTopPage, &page, nullptr);
      writer.Write("index.html", std::move(page));
    }
  }
  // What is left to write needs the catalog only.
  std::string().swap(document);
  const std::vector<KeywordEntry> keywords = KeywordIndex(catalog);
  const std::vector<KeywordPage> keyword_pages = KeywordPages(catalog, keywords);
  for (std::size_t k = 0; k < keyword_pages.size(); ++k) {
    page.clear();
    RenderKeywordPage(catalog, keywords, keyword_pages, k, &page);
    writer.Write(keyword_pages[k].file, std::move(page));
    if (k > 0) files.push_back(keyword_pages[k].file);
  }
  search.Finish(&files);
  writer.Write("search.js", std::string(kSearchScript));
  writer.Write("style.css", std::string(kStyleSheet));
  for (const char* asset : {"search.js", "style.css"}) files.push_back(asset);

  page.clear();
  RenderHelpProject(catalog, files, &page);
  writer.Write("intwin.hhp", std::move(page));
  page.clear();
  RenderHelpContents(Contents(catalog), &page);
  writer.Write("intwin.hhc", std::move(page));
  page.clear();
  RenderHelpIndex(catalog, keywords, &page);
  writer.Write("intwin.hhk", std::move(page));

  writer.Finish();
  if (options.chm) {
    std::string failure;
    if (!CompileChm(runner, tree, site.path(), &failure)) {
      Stop(kExitFailed, failure + " (" + site.destination() + " is left as it was)");
    }
  }
  if (missing.count > 0) {
    report.warnings.push_back(
        "wrenbic-html: warning: " + std::to_string(missing.count) + " jump" +
        (missing.count == 1 ? " leads" : "s lead") +
        " to a topic number that no topic has, kept as plain text; the first, in topic " +
        std::to_string(missing.topic) + ", to " + std::to_string(missing.target) + " at byte " +
        std::to_string(missing.offset) + " of " + options.input);
  }
  const std::string warning = site.Commit();
  if (!warning.empty()) report.warnings.push_back(warning);
  report.lines.push_back(std::to_string(topics.size()) + " topics: " + site.destination() +
                         "/index.html");
  if (options.chm) report.lines.push_back("help file: " + site.destination() + "/intwin.chm");
  return report;
}

}  // namespace wrenbic
