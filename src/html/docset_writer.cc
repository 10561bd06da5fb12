/*
 * Builds a docset in one run: the help source is read into a document, the site's pages are
 * rendered from it under the Documents folder, and the index, property list, meta.json and icons
 * are added around them. All output goes through one SiteFolder. Its Commit has to come after the
 * last write, because that call completes the output.
 */
#include "html/docset_writer.h"

#include <string>

#include "html/docset_entries.h"
#include "html/docset_index.h"
#include "html/docset_info.h"
#include "html/site_assets.h"
#include "html/site_folder.h"

namespace wrenbic {

SiteReport BuildDocset(const SiteOptions& options, FolderTree& tree) {
  SiteReport report;
  HelpDocument document;
  ReadHelpDocument(options, tree, &document);
  const SiteCatalog& catalog = document.catalog;

  SiteFolder docset(tree, options.output);
  for (const char* folder : {"Contents", "Contents/Resources", "Contents/Resources/Documents"}) {
    docset.MakeFolder(folder);
  }
  const DocsetAnchors anchors(catalog);
  WriteSiteFiles(options, &document, docset, "Contents/Resources/Documents/", &anchors, &report);

  {
    DocsetIndex index;
    AddDocsetEntries(catalog, &index);
    docset.Write("Contents/Resources/docSet.dsidx", index.Finish());
  }
  // The first topic supplies name and release, so the catalog must hold at least one.
  const DocsetInfo info = DocsetInfoOf(catalog.topics().front().heading);
  std::string text;
  RenderInfoPlist(info, &text);
  docset.Write("Contents/Info.plist", text);
  text.clear();
  RenderDocsetMeta(info, &text);
  docset.Write("meta.json", text);
  docset.Write("icon.png", kDocsetIcon);
  docset.Write("icon@2x.png", kDocsetIcon2x);

  // A warning from Commit does not end the run.
  const std::string warning = docset.Commit();
  if (!warning.empty()) report.warnings.push_back(warning);
  report.lines.push_back(std::to_string(catalog.topics().size()) +
                         " topics: " + docset.destination());
  return report;
}

}  // namespace wrenbic
