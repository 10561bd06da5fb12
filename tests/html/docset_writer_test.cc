/*
 * Builds a docset from a six-topic help source in an in-memory folder tree and checks what lands
 * there: the pages, the search database, the property list, the metadata and the state after a
 * failed run. The fixture puts the source into the tree, Build runs BuildDocset on it, and the
 * tests read the resulting files back by path. Pages are compared with those BuildSite makes from
 * the same source, and the database is opened with SQLite instead of being compared by bytes. The
 * failure test arranges its faults in the tree itself, so it has to restore the tree between
 * cases.
 */
#include "html/docset_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "html/site_builder.h"
#include "platform/run_stop.h"
#include "support/help_source.h"
#include "support/memory_folder_tree.h"
#include "text/marks.h"

namespace wrenbic {
namespace {

using testing::HelpSource;
using testing::WrittenTopic;

// Ends with a slash so that a page's path can be appended directly; FilesBelow is given the same
// path with the slash cut off.
constexpr std::string_view kDocuments = "intwin.docset/Contents/Resources/Documents/";

// The same mark opens and closes a link. The text carries no target: the n-th link of a topic
// takes the n-th number of that topic's target list.
std::string Link(std::string_view text) {
  return std::string(1, kLinkMark) + std::string(text) + kLinkMark;
}

// The start page links to the interrupts' list (2), the list to the interrupt's page (3),
// that page to its two functions (4, 5), and the second function to a table (6) twice. The
// start page's heading holds what a plist must escape.
std::vector<WrittenTopic> Topics() {
  // A topic's number is its place in this list, counted from 1, and its page is named by it, so
  // inserting a topic shifts the targets here and the paths expected below. The first heading also
  // supplies the list's name and version: the metadata test expects the words before the first run
  // of spaces, and the 7 after Release.
  return {
      {" INTERRUPT LIST INDEX ",
       "Sample & <list>      Release 7      Last change 01mar25",
       "",
       {" " + Link("Interrupts")},
       {2}},
      {"Interrupts", "", "", {" " + Link("INT 21")}, {3}},
      {"INT 21",
       "",
       "",
       {" " + Link("AH=00h") + " TERMINATE", " " + Link("AH=4Ch") + " EXIT"},
       {4, 5}},
      {"2100D", "2100D - DOS 1+ - TERMINATE PROGRAM", "", {" INT 21 - DOS 1+", " AH = 00h"}, {}},
      {"214CD",
       "214CD - DOS 2+ - \"EXIT\" - TERMINATE WITH RETURN CODE",
       "",
       {" AH = 4Ch", " see " + Link("#0001") + " and again " + Link("#0001")},
       {6, 6}},
      {"#0001", "Values for return code:", "", {" 00h  done"}, {}},
  };
}

// The database's rows, read back through SQLite from the file's bytes.
using Row = std::tuple<std::string, std::string, std::string>;  // name, type, path
// The schema holds the SQL text of the table and its index, one statement after the other with
// ";\n" added to each, so that a single comparison covers both.
struct Database {
  std::string schema;
  std::vector<Row> rows;
};

// Opens an empty in-memory database, puts a copy of the file's bytes in place of its main schema
// and queries that. SQLite thus judges whether the bytes form a database, with no file on disk.
Database ReadIndex(const std::string& bytes) {
  Database db;
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The buffer has to come from SQLite's allocator, because the FREEONCLOSE flag below hands it
  // over and SQLite releases it with its own free function.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), copy);
  // The size is passed twice, as the length of the database and as that of the buffer: there is no
  // spare room, and the read-only flag means none is needed.
  EXPECT_EQ(sqlite3_deserialize(handle, "main", copy, static_cast<sqlite3_int64>(bytes.size()),
                                static_cast<sqlite3_int64>(bytes.size()),
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY),
            SQLITE_OK);
  // ASSERT_EQ returns from the lambda alone, so after a failed prepare the function goes on with
  // the other query and returns what it has.
  const auto rows = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& each) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(handle);
    while (sqlite3_step(statement) == SQLITE_ROW) each(statement);
    sqlite3_finalize(statement);
  };
  // The pointer from SQLite is good just until the next step or finalize, so the text is copied
  // into a string at once. The column must not be NULL, which would give a null pointer.
  const auto text = [](sqlite3_stmt* s, int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
  };
  rows("SELECT sql FROM sqlite_master ORDER BY name",
       [&](sqlite3_stmt* s) { db.schema += text(s, 0) + ";\n"; });
  rows("SELECT name, type, path FROM searchIndex ORDER BY id",
       [&](sqlite3_stmt* s) { db.rows.emplace_back(text(s, 0), text(s, 1), text(s, 2)); });
  // Frees the copied bytes as well. Both statements are finalized by now; an open one would make
  // the close fail and keep them.
  sqlite3_close(handle);
  return db;
}

class DocsetWriterTest : public ::testing::Test {
 protected:
  DocsetWriterTest() { tree.files["intwin.rtf"] = HelpSource(Topics()); }

  // The output is named here because the checks below rely on that name for paths and for the
  // temporary folder.
  static SiteOptions Options() {
    SiteOptions options;
    options.docset = true;
    options.output = "intwin.docset";
    return options;
  }
  SiteReport Build() { return BuildDocset(Options(), tree); }
  // A missing file makes at() throw, which ends the test as failed instead of adding an empty
  // entry to the tree.
  const std::string& File(const std::string& path) {
    return tree.files.at("intwin.docset/" + path);
  }
  void ExpectNoTemporaryFolder() {
    for (const std::string& folder : tree.folders) {
      // The pattern starts with a dot, so the finished intwin.docset and the folders in it do not
      // match, while a hidden sibling named after it does.
      EXPECT_EQ(folder.find(".intwin.docset."), std::string::npos) << folder;
    }
  }

  MemoryFolderTree tree;
};

TEST_F(DocsetWriterTest, HoldsTheSitesFilesWithAnchorsOnlyInTheLongPages) {
  const SiteReport report = Build();
  EXPECT_EQ(report.lines, std::vector<std::string>{"6 topics: intwin.docset"});
  ExpectNoTemporaryFolder();
  for (const std::string path : {"Contents/Info.plist", "Contents/Resources/docSet.dsidx",
                                 "meta.json", "icon.png", "icon@2x.png", ".wrenbic-html"}) {
    EXPECT_TRUE(tree.files.count("intwin.docset/" + path)) << path;
  }
  EXPECT_TRUE(File("icon.png").starts_with("\x89PNG\r\n\x1a\n"));

  // The same files as the site; the pages differ only by the anchors, and only the pages of
  // links (the interrupt's, the start page) carry any.
  struct NoRunner : ProgramRunner {
    // BuildSite needs a runner, but the default options ask for no compiled help file, so refusing
    // everything is enough.
    bool Find(std::string_view) override { return false; }
    bool Run(const std::vector<std::string>&, const std::string&, ChildResult*, int*) override {
      return false;
    }
  } runner;
  BuildSite(SiteOptions{}, tree, runner);
  std::map<std::string, std::string> site = tree.FilesBelow("intwin-html");
  // The docset has this marker at its top and not under Documents, so the site's copy would be a
  // difference that means nothing.
  site.erase(".wrenbic-html");
  std::map<std::string, std::string> documents =
      tree.FilesBelow(std::string(kDocuments.substr(0, kDocuments.size() - 1)));
  // The name inside the anchor is percent-encoded and thus free of quotes, so "anything but a
  // quote" ends exactly at its end.
  const std::regex anchor("<a name=\"//apple_ref/cpp/[A-Za-z]+/[^\"]+\" class=\"dashAnchor\"></a>");
  std::set<std::string> anchored;
  for (auto& [path, contents] : documents) {
    // A page counts as anchored when removing the anchors changes it. The stripped text then
    // replaces the contents in this local map, and the comparison with the site shows that nothing
    // else differs.
    std::string plain = std::regex_replace(contents, anchor, "");
    if (plain != contents) anchored.insert(path);
    contents = plain;
  }
  EXPECT_EQ(documents, site);
  EXPECT_EQ(anchored, (std::set<std::string>{"index.html", "topics/1.html", "topics/2.html",
                                             "topics/3.html"}));
  const std::string& list = tree.files.at(std::string(kDocuments) + "topics/3.html");
  // The name is INT 21/AH=00h with the space as %20, the slash as %2F and the equals sign as %3D;
  // a bare slash would read as one more part of the anchor's path.
  EXPECT_NE(list.find("<pre>\n<a name=\"//apple_ref/cpp/Function/INT%2021%2FAH%3D00h\" "
                      "class=\"dashAnchor\"></a><a href=\"4.html\">AH=00h</a>"),
            std::string::npos)
      << list;
  // A function's page is no page of links.
  const std::string& function = tree.files.at(std::string(kDocuments) + "topics/5.html");
  EXPECT_EQ(function.find("dashAnchor"), std::string::npos);
}

TEST_F(DocsetWriterTest, TheIndexNamesEveryTopicAndOpensItsPage) {
  Build();
  const Database db = ReadIndex(File("Contents/Resources/docSet.dsidx"));
  EXPECT_EQ(db.schema,
            "CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path);\n"
            "CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT);\n");
  std::set<std::string> pages;
  // Repeats the rule of the UNIQUE index on the rows themselves: the same name may occur again,
  // but not with the same type and path.
  std::set<Row> unique;
  for (const Row& row : db.rows) {
    const auto& [name, type, path] = row;
    EXPECT_FALSE(name.empty());
    // The path is looked up as a file name, so it cannot carry a fragment: a row opens a page, not
    // a place within it.
    EXPECT_TRUE(tree.files.count(std::string(kDocuments) + path)) << path;
    pages.insert(path);
    EXPECT_TRUE(unique.insert(row).second) << name;
  }
  EXPECT_EQ(pages, (std::set<std::string>{"topics/1.html", "topics/2.html", "topics/3.html",
                                          "topics/4.html", "topics/5.html", "topics/6.html"}));
  // Citations open their topics' pages, each under its kind's type; the names with the
  // heading's words do as well, and the keywords as keyword entries.
  const auto find = [&](const std::string& name) {
    // Collects all rows of the name, so comparing with a list of one row also proves that there is
    // no second. INT 21 is both a citation and a keyword, yet has its Module row alone.
    std::vector<Row> found;
    for (const Row& row : db.rows) {
      if (std::get<0>(row) == name) found.push_back(row);
    }
    return found;
  };
  const std::vector<Row> expected = {
      {"INT 21/AH=4Ch", "Function", "topics/5.html"},
      {"INT 21/AH=4Ch - DOS 2+ - \"EXIT\" - TERMINATE WITH RETURN CODE", "Function",
       "topics/5.html"},
      {"INT 21/AH=00h", "Function", "topics/4.html"},
      {"INT 21", "Module", "topics/3.html"},
      {"Interrupts", "Category", "topics/2.html"},
      {"#0001", "Type", "topics/6.html"},
      {"INTERRUPT LIST INDEX", "Keyword", "topics/1.html"},
      {"214CD", "Keyword", "topics/5.html"},
  };
  for (const Row& row : expected) {
    EXPECT_EQ(find(std::get<0>(row)), std::vector<Row>{row}) << std::get<0>(row);
  }
}

TEST_F(DocsetWriterTest, InfoAndMetaEscapeTheListsName) {
  Build();
  const std::string& plist = File("Contents/Info.plist");
  for (const std::string part :
       {"<key>CFBundleIdentifier</key>\n\t<string>intwin</string>",
        "<key>CFBundleName</key>\n\t<string>Sample &amp; &lt;list&gt;</string>",
        "<key>DocSetPlatformFamily</key>\n\t<string>int</string>",
        "<key>isDashDocset</key>\n\t<true/>",
        "<key>dashIndexFilePath</key>\n\t<string>index.html</string>",
        "<key>DashDocSetFamily</key>\n\t<string>dashtoc</string>",
        "<key>isJavaScriptEnabled</key>\n\t<true/>"}) {
    EXPECT_NE(plist.find(part), std::string::npos) << part << "\n" << plist;
  }
  EXPECT_EQ(File("meta.json"),
            "{\n  \"name\": \"intwin\",\n  \"title\": \"Sample & \\u003Clist>\",\n"
            "  \"version\": \"7\"\n}\n");
}

TEST_F(DocsetWriterTest, FailuresLeaveTheOldDocsetWhole) {
  Build();
  // A copy by value, so the failed runs below cannot change what they are compared with.
  const std::map<std::string, std::string> before = tree.FilesBelow("intwin.docset");
  struct Case {
    std::string what;
    // Run inside the loop, after the tree has been saved, so that one case's fault does not reach
    // the next.
    std::function<void()> arrange;
    int code;
  };
  const std::vector<Case> cases = {
      // Full before the pages are written, and after: with only the index left to write.
      {"full disk at the start", [this] { tree.full_after = tree.written + 100; }, ENOSPC},
      {"full disk at the index",
       [this, &before] {
         // The same source gives the same files again, so the sum of all old files but the
         // database is the exact room that lets the run get as far as the index and no further.
         std::size_t site = 0;
         for (const auto& [path, contents] : before) {
           if (path.find("docSet.dsidx") == std::string::npos) site += contents.size();
         }
         tree.full_after = tree.written + site;
       },
       ENOSPC},
      {"no permission", [this] { tree.read_only.insert(""); }, EACCES},
      {"the swap fails", [this] { tree.exchange_error = EIO; }, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Holds the files, the write budget and the injected errors together; assigning it back undoes
    // the whole case.
    MemoryFolderTree saved = tree;
    c.arrange();
    try {
      Build();
      ADD_FAILURE() << "the run did not stop";
    } catch (const RunStop& stop) {
      // The exit code is the error number of the failed call, so a caller can tell a full disk
      // from a missing permission.
      EXPECT_EQ(stop.exit_code, c.code) << stop.message;
      EXPECT_TRUE(stop.message.starts_with("wrenbic-html: ")) << stop.message;
    }
    EXPECT_EQ(tree.FilesBelow("intwin.docset"), before);
    tree.read_only.clear();
    ExpectNoTemporaryFolder();
    tree = saved;
  }
}

}  // namespace
}  // namespace wrenbic
