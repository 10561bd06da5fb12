/*
 * Turns one help source into a complete site folder and swaps it in only once everything is
 * written. BuildSite reads the source into a HelpDocument, opens a SiteFolder beside the output,
 * has WriteSiteFiles fill it, compiles the help file if asked, and commits last. The document is
 * read twice: once for the catalog, then topic by topic for the pages, which need the finished
 * catalog to resolve jumps. Failures throw RunStop, and unwinding past the uncommitted SiteFolder
 * removes the half-made tree.
 */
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
#include "html/site_writer.h"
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
  // The catalog is read from document->text, so the text has to be in place first. An unreadable
  // file ends the run with the system's error number, a malformed one with kExitFailed.
  if (!document->catalog.Read(document->text, &fault)) {
    Stop(kExitFailed, options.input + ": " + fault);
  }
}

void WriteSiteFiles(const SiteOptions& options, HelpDocument* document, SiteFolder& folder,
                    const std::string& prefix, const LinkMarks* marks, SiteReport* report) {
  const SiteCatalog& catalog = document->catalog;
  const std::vector<CatalogTopic>& topics = catalog.topics();
  folder.MakeFolder(prefix + "topics");
  folder.MakeFolder(prefix + "search");
  // The files of the help project, by their paths in the site.
  std::vector<std::string> files = {"index.html", "keywords.html"};
  files.reserve(topics.size() + 5);

  // The pages, in document order; the first topic is the start page as well.
  RtfReader reader(document->text);
  HelpTopic topic;
  std::string page;
  MissingJumps missing;
  SiteWriter writer(folder);
  const auto write = [&](const std::string& path, std::string contents) {
    writer.Write(prefix + path, std::move(contents));
  };
  // The search index hands over a view, so the data is copied into a string that the writer can
  // take over.
  SearchIndex search(catalog, [&](const std::string& path, std::string_view data) {
    write(path, std::string(data));
  });
  for (std::size_t i = 0; i < topics.size(); ++i) {
    // This second reading goes over the same text as the catalog's, so the topic that Next
    // delivers at step i is topics[i]. Rendering, the search and the catalog all rely on that
    // shared index.
    if (!reader.Next(&topic)) Stop(kExitFailed, options.input + ": " + reader.Describe());
    page.clear();
    RenderTopicPage(topic, catalog, i, kTopicPage, &page, &missing, marks);
    files.push_back(TopicPagePath(topic.number));
    write(files.back(), std::move(page));
    search.Add(i, topic);
    if (i == 0) {
      page.clear();
      // The first topic is rendered twice, as its own page and as index.html. Passing nullptr for
      // the missing jumps keeps its dead jumps from being counted twice.
      RenderTopicPage(topic, catalog, i, kTopPage, &page, nullptr, marks);
      write("index.html", std::move(page));
    }
  }
  // What is left to write needs the catalog only.
  std::string().swap(document->text);
  const std::vector<KeywordEntry> keywords = KeywordIndex(catalog);
  const std::vector<KeywordPage> keyword_pages = KeywordPages(catalog, keywords);
  for (std::size_t k = 0; k < keyword_pages.size(); ++k) {
    page.clear();
    RenderKeywordPage(catalog, keywords, keyword_pages, k, &page);
    write(keyword_pages[k].file, std::move(page));
    // The list started out with keywords.html, so the first keyword page is not added again.
    if (k > 0) files.push_back(keyword_pages[k].file);
  }
  // Finish adds the search files' paths to the list, so it has to run before RenderHelpProject,
  // which is given that list.
  search.Finish(&files);
  write("search.js", std::string(kSearchScript));
  write("style.css", std::string(kStyleSheet));
  for (const char* asset : {"search.js", "style.css"}) files.push_back(asset);

  page.clear();
  RenderHelpProject(catalog, files, &page);
  write("intwin.hhp", std::move(page));
  page.clear();
  RenderHelpContents(Contents(catalog), &page);
  write("intwin.hhc", std::move(page));
  page.clear();
  RenderHelpIndex(catalog, keywords, &page);
  write("intwin.hhk", std::move(page));
  writer.Finish();

  // One warning covers all dead jumps and points to the first: a count of 1 reads "1 jump leads",
  // 3 reads "3 jumps lead".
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
  // Checked before anything is read or written, so a missing compiler costs no work.
  if (options.chm && !runner.Find(kChmCompiler)) {
    Stop(ENOENT, "--chm needs " + std::string(kChmCompiler) +
                     " on the PATH; on Debian it comes with the package " +
                     std::string(kChmCompilerPackage) + " (apt-get install " +
                     std::string(kChmCompilerPackage) + ")");
  }
  HelpDocument document;
  ReadHelpDocument(options, tree, &document);
  // Made only after the source has been read in full, so a bad input never creates a temporary
  // folder.
  SiteFolder site(tree, options.output);
  WriteSiteFiles(options, &document, site, "", nullptr, &report);
  if (options.chm) {
    std::string failure;
    // The compiler works in the temporary folder before Commit, so the help file moves into place
    // together with the pages.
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
