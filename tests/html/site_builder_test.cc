/*
 * Builds whole sites from small help sources in an in-memory folder tree and checks the files that
 * result: pages, keyword index, search data and help project. BuildSite takes its input from
 * intwin.rtf in the tree and a FakeRunner in place of the real compiler, so the tests steer a run
 * by changing those two and the options. Further tests cover the replacing of an older site, runs
 * that stop halfway, and generated sources large enough to show how the output grows. Where a run
 * should stop, Stopped catches the RunStop so its code and message can be compared.
 */
#include "html/site_builder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "html/site_folder.h"
#include "platform/run_stop.h"
#include "support/help_source.h"
#include "support/memory_folder_tree.h"
#include "text/marks.h"

namespace wrenbic {
namespace {

using testing::HelpSource;
using testing::WrittenTopic;

// These are single characters, so a std::string has to stand on the left of a + with them; a
// character plus a literal would be pointer arithmetic. Text between kOn and kOff comes out in a b
// element.
constexpr char kL = kLinkMark;
constexpr char kOn = kBoldOn;
constexpr char kOff = kBoldOff;

// The link carries its visible text and no target. Targets stand in the topic's own list in the
// order of its links, so adding a link to a line means adding a number at the same place there.
std::string Link(std::string_view text) { return std::string(1, kL) + std::string(text) + kL; }

// Stands in for the HTML Help compiler: writes intwin.chm (unless told otherwise) and gives
// the output and status it is told to.
class FakeRunner : public ProgramRunner {
 public:
  // Keeps a reference to the test's tree, so the tree has to outlive the runner.
  explicit FakeRunner(MemoryFolderTree& tree) : tree_(tree) {}
  // Answers for this one program name, so a builder asking for another would be told that it is
  // not installed.
  bool Find(std::string_view program) override { return installed && program == "chmcmd"; }
  bool Run(const std::vector<std::string>& argv, const std::string& folder, ChildResult* result,
           int* error) override {
    static_cast<void>(error);
    runs.push_back(argv);
    folders.push_back(folder);
    // Written to the folder the run was started in, as a compiler given a relative project path
    // would do. The file therefore appears in the folder still being built, not in the finished
    // site.
    if (write_chm) tree_.files[folder + "/intwin.chm"] = chm;
    result->output = output;
    result->exit_code = exit_code;
    // Returns true even if the test has set an error text or status: the program did start, and
    // judging its result is left to the builder.
    return true;
  }

  bool installed = true;
  bool write_chm = true;
  std::string chm = "ITSF...";
  std::string output = "Writing CHM intwin.chm\n";
  int exit_code = 0;
  // Kept in the order of the calls, with the argument list and the folder of one run at the same
  // index in both vectors.
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> folders;

 private:
  MemoryFolderTree& tree_;
};

// Topic 1, the start, links to 2 and 3; 2 and 3 link to each other and to the start. Topic
// 3 is named and lined with text that must not become markup, and shares the keyword of
// topic 2 but for letter case.
std::vector<WrittenTopic> Topics() {
  // The position gives the topic number, and targets pair with links in order: topic 2 jumps to 3
  // and topic 3 to 1. The third link of topic 1 goes to 999, which no topic has, so a run on this
  // source gives one warning. The keys 2150D and 2150d both stand for INT 21/AH=50h, so those
  // pages differ in their names just by the heading.
  return {
      {" START INDEX ",
       "Sample list   Release 1",
       "a subtitle",
       {" " + Link("Interrupts") + " and " + Link("Tables"), " ", " " + Link("gone")},
       {2, 3, 999}},
      {"2150D",
       "2150D - DOS 2+ - \"SET PSP\" - TERMINATE",
       "",
       {" INT 21 - DOS 2+", "", " see " + Link("#0001") + ", " + kOn + "bold" + kOff},
       {3}},
      {"2150d",
       "<script>alert('&')</script> \"x\"",
       "",
       {" <b>&amp;</b> \xC9\xBB\xBA\xB0 " + Link("back <i>") + " 'q'"},
       {1}},
  };
}

class SiteBuilderTest : public ::testing::Test {
 protected:
  SiteBuilderTest() { tree.files["intwin.rtf"] = HelpSource(Topics()); }

  // The runner is handed over even when no help file is asked for. With default options the site
  // goes to intwin-html, the folder that Page reads from.
  SiteReport Build(SiteOptions options = {}) { return BuildSite(options, tree, runner); }
  // Runs and expects the run to stop; gives its code and message.
  RunStop Stopped(SiteOptions options = {}) {
    try {
      Build(options);
    } catch (const RunStop& stop) {
      return stop;
    }
    // The fatal assertions of the test library work only in functions returning void, so the
    // failure is recorded here and an empty RunStop returned.
    ADD_FAILURE() << "the run did not stop";
    return {};
  }
  const std::string& Page(const std::string& path) { return tree.files.at("intwin-html/" + path); }
  // Nothing is left beside the output but what was there.
  void ExpectNoTemporaryFolder() {
    for (const std::string& folder : tree.folders) {
      // The dot in front keeps the finished folder from matching. New and moved-aside folders both
      // begin with this text, so leftovers of either kind are found.
      EXPECT_EQ(folder.find(".intwin-html."), std::string::npos) << folder;
    }
  }

  MemoryFolderTree tree;
  // Declared after the tree because members are set up in this order and the runner takes a
  // reference to it.
  FakeRunner runner{tree};
};

TEST_F(SiteBuilderTest, WritesAPageForEveryTopicAndTheSiteFiles) {
  const SiteReport report = Build();
  EXPECT_EQ(report.lines, std::vector<std::string>{"3 topics: intwin-html/index.html"});
  std::set<std::string> files;
  for (const auto& [path, contents] : tree.FilesBelow("intwin-html")) files.insert(path);
  // Compared as a whole set, so an extra file fails as well as a missing one. The help project's
  // three files are there without the chm option, but intwin.chm is not.
  EXPECT_EQ(files, (std::set<std::string>{".wrenbic-html", "index.html", "keywords.html",
                                          "search/index.js", "search/w0.js", "search/k0.js",
                                          "search/n0.js", "search/l0.js", "search.js", "style.css",
                                          "intwin.hhp", "intwin.hhc", "intwin.hhk", "topics/1.html",
                                          "topics/2.html", "topics/3.html"}));
  ExpectNoTemporaryFolder();

  // The title and the heading name the topic by its citation and heading line; the lines
  // are one <pre>, line for line.
  const std::string& page = Page("topics/2.html");
  // The key 2150D gives INT 21/AH=50h, and the heading goes on after the key with its quotes
  // escaped.
  EXPECT_NE(page.find("<title>INT 21/AH=50h - DOS 2+ - &quot;SET PSP&quot; - TERMINATE</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>INT 21/AH=50h - DOS 2+ - &quot;SET PSP&quot; - TERMINATE</h1>"),
            std::string::npos);
  // The one space in front of each source line is gone, while the empty line between them is kept.
  // The link's href has no folder because both pages are in topics/.
  EXPECT_NE(
      page.find("<pre>\nINT 21 - DOS 2+\n\nsee <a href=\"3.html\">#0001</a>, <b>bold</b></pre>"),
      std::string::npos)
      << page;
  // The bar: the start page, the index, and the neighbours in the browse sequence.
  EXPECT_NE(page.find("<a href=\"../index.html\">Contents</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"../keywords.html\">Index</a>"), std::string::npos);
  // Neighbours are the topics before and after in the source, whatever the links say.
  EXPECT_NE(page.find("<a href=\"1.html\" rel=\"prev\">Previous</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"3.html\" rel=\"next\">Next</a>"), std::string::npos);
  // Without scripts the search box leads to the keyword index.
  EXPECT_NE(page.find("<form class=\"search\" role=\"search\" action=\"../keywords.html\">"
                      "<input type=\"search\""),
            std::string::npos);
  EXPECT_NE(page.find("<script src=\"../search.js\" defer></script>"), std::string::npos);
  // At the ends of the sequence the word stays in the bar without a link, in place of an href to a
  // page that does not exist.
  EXPECT_NE(Page("topics/1.html").find("<span class=\"off\">Previous</span>"), std::string::npos);
  EXPECT_NE(Page("topics/3.html").find("<span class=\"off\">Next</span>"), std::string::npos);

  // The start page is the first topic, its links into topics/.
  const std::string& start = Page("index.html");
  EXPECT_NE(start.find("<title>Sample list   Release 1</title>"), std::string::npos);
  EXPECT_NE(start.find("<p class=\"subtitle\">a subtitle</p>"), std::string::npos);
  // The start page lies one level above the topics, so the same target that is 2.html from another
  // topic is topics/2.html here.
  EXPECT_NE(start.find("<a href=\"topics/2.html\">Interrupts</a> and <a href=\"topics/3.html\">"),
            std::string::npos)
      << start;
  EXPECT_NE(start.find("<link rel=\"stylesheet\" href=\"style.css\">"), std::string::npos);
}

// Looks at the escaping from two sides: known hostile text in its expected form, then a scan of
// all pages for elements that the renderer does not write.
TEST_F(SiteBuilderTest, NoHelpTextBecomesMarkup) {
  Build();
  const std::string& page = Page("topics/3.html");
  // This heading does not begin with the topic's key, so the whole of it follows the citation and
  // its angle brackets come out escaped in the title.
  EXPECT_NE(page.find("<title>INT 21/AH=50h - &lt;script&gt;alert(&#39;&amp;&#39;)&lt;/script&gt; "
                      "&quot;x&quot;</title>"),
            std::string::npos)
      << page;
  // The source's "&amp;" is plain text, not an entity, so its ampersand is escaped once more. The
  // bytes C9 BB BA B0 become the box and shade characters of the code page.
  EXPECT_NE(page.find("&lt;b&gt;&amp;amp;&lt;/b&gt; ╔╗║░ <a href=\"1.html\">back &lt;i&gt;</a> "
                      "&#39;q&#39;"),
            std::string::npos)
      << page;
  // In every page the only elements are the ones the renderer writes.
  const std::regex tag("<\\s*/?\\s*([A-Za-z0-9!]+)");
  // A new element in the page templates has to be added here; until then this test fails on the
  // pages that use it.
  const std::set<std::string> allowed = {"!DOCTYPE", "html", "head",   "meta", "title", "link",
                                         "script",   "body", "nav",    "a",    "span",  "div",
                                         "input",    "main", "header", "h1",   "p",     "pre",
                                         "b",        "ul",   "li",     "form"};
  for (const auto& [path, contents] : tree.FilesBelow("intwin-html")) {
    // The contents and index sitemaps have other extensions and elements of their own, and are
    // checked separately below.
    if (!path.ends_with(".html")) continue;
    for (auto it = std::sregex_iterator(contents.begin(), contents.end(), tag);
         it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(allowed.count((*it)[1])) << path << ": " << it->str() << "|" << (*it)[1];
    }
    std::size_t scripts = 0;
    for (std::size_t at = contents.find("<script"); at != std::string::npos;
         at = contents.find("<script", at + 1)) {
      ++scripts;
    }
    // The one script is the reference to search.js. Closing tags are not counted, since they have
    // a slash after the bracket.
    EXPECT_EQ(scripts, 1u) << path;
  }
  // The search data is plain ASCII and holds no "<" at all.
  for (const auto& [path, contents] : tree.FilesBelow("intwin-html/search")) {
    for (const char c : contents) {
      EXPECT_LT(static_cast<unsigned char>(c), 0x80) << path;
      EXPECT_NE(c, '<') << path;
    }
  }
  for (const std::string name : {"intwin.hhc", "intwin.hhk"}) {
    const std::string& sitemap = Page(name);
    for (const char c : sitemap) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << name;
    EXPECT_EQ(sitemap.find("<script"), std::string::npos) << name;
  }
}

TEST_F(SiteBuilderTest, JumpsToNoTopicStayTextWithOneWarning) {
  const SiteReport report = Build();
  // The jump to 999 leaves its text where it was, after an empty line made from the source line
  // that held one space.
  EXPECT_NE(Page("index.html").find(" and <a href=\"topics/3.html\">Tables</a>\n\ngone</pre>"),
            std::string::npos)
      << Page("index.html");
  // Fatal, because the checks after it read the first warning.
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_NE(report.warnings[0].find("1 jump leads to a topic number that no topic has"),
            std::string::npos)
      << report.warnings[0];
  // The warning gives the topic, the number asked for and a byte position, so that the place can
  // be found in the source.
  EXPECT_NE(report.warnings[0].find("in topic 1, to 999 at byte "), std::string::npos);
}

TEST_F(SiteBuilderTest, KeywordIndexSearchDataAndHelpProject) {
  Build();
  // Sorted case-blind; keywords equal but for case are one entry listing both topics.
  const std::string& keywords = Page("keywords.html");
  // The shared entry is spelled as in the first of its topics and holds a nested list, while a
  // keyword of a single topic, such as START INDEX, is itself the link.
  const std::size_t shared =
      keywords.find("<li>2150D\n<ul>\n<li><a href=\"topics/2.html\">INT 21/AH=50h - DOS");
  const std::size_t start =
      keywords.find("<li><a href=\"topics/1.html\">START INDEX</a> <span>Sample");
  // Both have to be found before they are compared: a missing second entry would be npos, the
  // largest value, and the order check would pass.
  ASSERT_NE(shared, std::string::npos) << keywords;
  ASSERT_NE(start, std::string::npos) << keywords;
  EXPECT_LT(shared, start);
  EXPECT_NE(keywords.find("<li><a href=\"topics/3.html\">INT 21/AH=50h - &lt;script&gt;"),
            std::string::npos);

  // The search data: the index of what the other files hold; the names; the words in byte
  // order with their topics and first lines (0: the name); the citations with their topics.
  EXPECT_EQ(Page("search/index.js").find("wrenbicSearchData(\"index\",0,{\"topics\":3,"), 0u)
      << Page("search/index.js");
  // The names go by the page numbers from 1, while the word, citation and line data count the
  // topics from 0. The topic 2 of this list is therefore the topic 1 of the others.
  EXPECT_EQ(Page("search/n0.js"),
            "wrenbicSearchData(\"n\",0,[1,\"Sample list   Release 1\",2,\"INT 21/AH=50h - DOS 2+ "
            "- \\\"SET PSP\\\" - TERMINATE\",3,\"INT 21/AH=50h - \\u003Cscript>alert('&')"
            "\\u003C/script> \\\"x\\\"\"]);\n");
  // The entries come from the lookup keys, in which 2150D and 2150d are both 2150, so one search
  // finds both topics. The start page has no such key and is absent.
  EXPECT_EQ(Page("search/k0.js"), "wrenbicSearchData(\"k\",0,[\"2150\",1,\"2150\",2]);\n");
  const std::string& words = Page("search/w0.js");
  // "psp": topic 1 (the second), line 0; "bold": topic 1, line 3.
  EXPECT_NE(words.find("\"psp\",\"10\""), std::string::npos) << words;
  EXPECT_NE(words.find("\"bold\",\"13\""), std::string::npos) << words;
  EXPECT_LT(words.find("\"bold\""), words.find("\"psp\""));
  // The two leading numbers are the topic, from 0, and the line the block starts at, from 1. Link
  // and bold marks are gone from the text, so a word next to one is found whole.
  EXPECT_NE(Page("search/l0.js").find("[1,1,\"INT 21 - DOS 2+\",\"\",\"see #0001, bold\"]"),
            std::string::npos)
      << Page("search/l0.js");

  const std::string& project = Page("intwin.hhp");
  for (const std::string line :
       {"Compiled file=intwin.chm", "Contents file=intwin.hhc", "Index file=intwin.hhk",
        "Default topic=index.html", "Title=Sample list   Release 1", "Binary Index=No",
        "Full-text search=Yes"}) {
    // The line breaks on both sides make this a match of the whole line, so a value with something
    // added to it fails.
    EXPECT_NE(project.find("\n" + line + "\n"), std::string::npos) << line;
  }
  EXPECT_TRUE(
      project.ends_with("[FILES]\nindex.html\nkeywords.html\ntopics/1.html\ntopics/2.html\n"
                        "topics/3.html\nsearch/l0.js\nsearch/n0.js\nsearch/w0.js\nsearch/k0.js\n"
                        "search/index.js\nsearch.js\nstyle.css\n"))
      << project;

  // Contents: the start page, then its jumps' targets (not the one to no topic), each once.
  const std::string& contents = Page("intwin.hhc");
  // Opens one entry of a sitemap up to the start of its name. The name and page follow in each
  // expected text, so those show just what differs.
  const std::string item = "<LI><OBJECT type=\"text/sitemap\">\n<param name=\"Name\" value=\"";
  // The start page comes first at the top level, and the targets of its jumps follow in the order
  // of the links.
  EXPECT_NE(contents.find("<UL>\n" + item +
                          "Sample list   Release 1\">\n<param name=\"Local\" "
                          "value=\"topics/1.html\">\n</OBJECT>\n" +
                          item +
                          "INT 21/AH=50h - DOS 2+ - &quot;SET PSP&quot; - TERMINATE\">\n"
                          "<param name=\"Local\" value=\"topics/2.html\">\n</OBJECT>\n" +
                          item + "INT 21/AH=50h - &lt;script&gt;"),
            std::string::npos)
      << contents;
  EXPECT_EQ(contents.find("gone"), std::string::npos);
  const std::string& index = Page("intwin.hhk");
  // An index entry has two names: the keyword first, then the title of the topic it opens.
  EXPECT_NE(index.find(item + "2150D\">\n<param name=\"Name\" value=\"INT 21/AH=50h - DOS 2+"),
            std::string::npos)
      << index;
}

// Builds three times over the same folder. The new site has to replace the old one as a whole,
// since files merely written over it would leave pages of topics that are gone.
TEST_F(SiteBuilderTest, ReplacesASiteWrittenBefore) {
  Build();
  // Planted by hand, so no run knows of it; it can vanish only if the folder itself is replaced.
  tree.files["intwin-html/topics/99.html"] = "from an older list";
  tree.files["intwin.rtf"] = HelpSource({{"ONLY", "", "", {" one"}, {}}});
  Build();
  EXPECT_FALSE(tree.files.count("intwin-html/topics/99.html"));
  EXPECT_FALSE(tree.files.count("intwin-html/topics/2.html"));
  EXPECT_NE(Page("index.html").find("<h1>ONLY</h1>"), std::string::npos);
  ExpectNoTemporaryFolder();

  // Where the file system cannot swap two folders in one step, the old one is moved aside.
  tree.exchange_error = EINVAL;
  tree.files["intwin.rtf"] = HelpSource(Topics());
  // Unlike EIO, which stops a docset run, EINVAL from the swap leads to another way of replacing
  // the folder, so this run has to succeed.
  Build();
  EXPECT_TRUE(tree.files.count("intwin-html/topics/3.html"));
  for (const std::string& folder : tree.folders) {
    EXPECT_EQ(folder.find(".intwin-html.old-"), std::string::npos) << folder;
  }
  ExpectNoTemporaryFolder();
}

// All cases start from a finished site and compare it file by file after the run stopped, at
// points from the reading of the input to the compiler's output.
TEST_F(SiteBuilderTest, FailuresLeaveTheOutputAsItWas) {
  Build();
  const std::map<std::string, std::string> before = tree.FilesBelow("intwin-html");
  struct Case {
    std::string what;
    // Puts the fault in place once the tree is saved. The lambdas change the fixture's own tree
    // and runner, the objects that Build uses.
    std::function<void()> arrange;
    int code;
    std::string message;
  };
  // System failures give their error number as the exit code, while unreadable input and a failed
  // compilation give 1. The disk budget counts from the bytes written so far, so 3000 more run out
  // in the middle of the new site.
  const std::vector<Case> cases = {
      {"full disk", [this] { tree.full_after = tree.written + 3000; }, ENOSPC,
       "No space left on device"},
      {"no permission", [this] { tree.read_only.insert(""); }, EACCES, "Permission denied"},
      {"no input", [this] { tree.files.erase("intwin.rtf"); }, ENOENT, "cannot read intwin.rtf"},
      {"cut input",
       [this] {
         // Taking off the last ten bytes leaves a source that begins well and ends too early, so
         // the fault is met after reading has started.
         std::string& doc = tree.files["intwin.rtf"];
         doc.resize(doc.size() - 10);
       },
       1, "intwin.rtf: byte "},
      {"another RTF", [this] { tree.files["intwin.rtf"] = "{\\rtf1\\ansi x}"; }, 1,
       "intwin.rtf: byte 7: expected the header"},
      {"no chmcmd", [this] { runner.installed = false; }, ENOENT, "apt-get install fp-utils"},
      {"chmcmd errors",
       [this] { runner.output = "Error: Can't find TOC file x.hhc\nWriting CHM\n"; }, 1,
       "chmcmd failed: Error: Can't find TOC file x.hhc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFolderTree saved = tree;
    c.arrange();
    SiteOptions options;
    // Set for all cases so the two about chmcmd reach it. In the last of them the fake has written
    // its file and given status 0, yet the Error line in its output is enough to stop the run.
    options.chm = true;
    const RunStop stop = Stopped(options);
    EXPECT_EQ(stop.exit_code, c.code);
    EXPECT_NE(stop.message.find(c.message), std::string::npos) << stop.message << "|" << c.message;
    EXPECT_TRUE(stop.message.starts_with("wrenbic-html: ")) << stop.message;
    // The first build made no help file, so a finished intwin.chm left in the site would fail here
    // too.
    EXPECT_EQ(tree.FilesBelow("intwin-html"), before);
    tree.read_only.clear();
    ExpectNoTemporaryFolder();
    tree = saved;
    // The runner is not part of the saved tree, so the two things the cases change in it are put
    // back by hand.
    runner.installed = true;
    runner.output = "Writing CHM intwin.chm\n";
  }
}

// A folder that holds something else is not replaced, since replacing means losing its contents.
// The run stops with EEXIST and the file stays.
TEST_F(SiteBuilderTest, RefusesAFolderThatIsNoSite) {
  tree.folders.insert("mine");
  tree.files["mine/thesis.txt"] = "years of work";
  SiteOptions options;
  options.output = "mine";
  const RunStop stop = Stopped(options);
  EXPECT_EQ(stop.exit_code, EEXIST);
  EXPECT_EQ(tree.files.at("mine/thesis.txt"), "years of work");
  // An empty folder is taken.
  tree.files.erase("mine/thesis.txt");
  // The folder itself is still in the tree after its one file is erased, so this is an existing
  // empty output folder and not a missing one.
  Build(options);
  EXPECT_TRUE(tree.files.count("mine/index.html"));
  EXPECT_TRUE(tree.files.count("mine/.wrenbic-html"));
}

TEST_F(SiteBuilderTest, CompilesTheHelpFileInTheNewFolder) {
  SiteOptions options;
  options.chm = true;
  const SiteReport report = Build(options);
  ASSERT_EQ(runner.runs.size(), 1u);
  // The project is named without a folder, so the command depends on being started in the folder
  // checked next.
  EXPECT_EQ(runner.runs[0], (std::vector<std::string>{"chmcmd", "--no-html-scan", "intwin.hhp"}));
  // The compiler runs before the new folder takes the output's place, so a failed compilation
  // leaves the old site alone.
  EXPECT_TRUE(runner.folders[0].starts_with(".intwin-html.new-")) << runner.folders[0];
  EXPECT_EQ(Page("intwin.chm"), "ITSF...");
  // The report gives the place after the swap; the folder the compiler worked in has another name
  // and is gone by then.
  EXPECT_EQ(report.lines.back(), "help file: intwin-html/intwin.chm");
}

// A help source of `count` topics beside the start page, as `make` gives them (numbered from
// 2), with the start page's lines and targets.
std::string Generated(const WrittenTopic& start, std::size_t count,
                      const std::function<WrittenTopic(std::size_t)>& make) {
  // The start page is topic 1, so what make returns for i becomes topic i + 2. Callers have to use
  // that sum when they write targets.
  std::vector<WrittenTopic> topics = {start};
  for (std::size_t i = 0; i < count; ++i) topics.push_back(make(i));
  return HelpSource(topics);
}

// Gives two capital hex digits for 0 to 255, the high one first: 199 is 12 times 16 plus 7 and
// gives C7. Higher bits are dropped.
std::string Hex2(std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(n >> 4) & 15], kDigits[n & 15]};
}

// Pages of links that all list the same entries: the contents hold every topic once, and
// grow with the topics, not with the links.
TEST_F(SiteBuilderTest, ContentsHoldEveryTopicOnceWhenJumpsFanOut) {
  // These make 16 times 200, or 3200, jumps to entries but just 217 topics, so contents that
  // follow the jumps differ clearly from contents that follow the topics.
  constexpr std::size_t kPages = 16, kEntries = 200;
  WrittenTopic start{" INDEX ", "Index", "", {}, {}};
  for (std::size_t p = 0; p < kPages; ++p) {
    start.lines.push_back(" " + Link("INT " + Hex2(p)));
    // Link pages take the numbers 2 to 17 and the entries 18 to 217; the lambda below has to
    // return its topics in that same order.
    start.targets.push_back(static_cast<std::uint16_t>(2 + p));
  }
  tree.files["intwin.rtf"] = Generated(start, kPages + kEntries, [&](std::size_t i) {
    if (i < kPages) {
      WrittenTopic page{"INT " + Hex2(i), "", "", {}, {}};
      for (std::size_t e = 0; e < kEntries; ++e) {
        page.lines.push_back(" " + Link("21" + Hex2(e) + "D") + " - FUNCTION");
        page.targets.push_back(static_cast<std::uint16_t>(2 + kPages + e));
      }
      return page;
    }
    // The entries start at i = 16, which gives 2100D, and their numbers run up to C7 for the last
    // one.
    const std::string key = "21" + Hex2(i - kPages) + "D";
    return WrittenTopic{key, key + " - FUNCTION", "", {" INT 21 - FUNCTION"}, {}};
  });
  Build();
  const std::string& contents = Page("intwin.hhc");
  std::map<std::string, int> seen;
  const std::regex local("value=\"(topics/\\d+\\.html)\"");
  for (auto it = std::sregex_iterator(contents.begin(), contents.end(), local);
       it != std::sregex_iterator(); ++it) {
    ++seen[(*it)[1]];
  }
  // One start page, 16 link pages and 200 entries make 217 different pages, so none may be left
  // out to keep the count of each at one.
  EXPECT_EQ(seen.size(), 1 + kPages + kEntries);
  for (const auto& [page, count] : seen) EXPECT_EQ(count, 1) << page;
  // The entries are below the first page that lists them.
  EXPECT_NE(contents.find("value=\"INT 00\">\n<param name=\"Local\" value=\"topics/2.html\">\n"
                          "</OBJECT>\n<UL>\n<LI><OBJECT type=\"text/sitemap\">\n"
                          "<param name=\"Name\" value=\"INT 21/AH=00h - FUNCTION\">"),
            std::string::npos);
  // The bound is 217 times 200, or 43400 bytes. Listing the entries again under each page would
  // take 3200 items of more than 100 bytes, over 320000 in all.
  EXPECT_LT(contents.size(), (1 + kPages + kEntries) * 200);
}

// A jump that goes on over a long run of empty lines is one link, and the page grows with
// the lines.
TEST_F(SiteBuilderTest, AJumpOverManyEmptyLinesIsOneLink) {
  constexpr std::size_t kEmpty = 20000;
  // The opening mark is on this line and the closing one on the last, with 20000 empty lines
  // between them, so the renderer has to carry an open link from line to line.
  std::vector<std::string> lines = {std::string(" ") + kL + "ab"};
  lines.insert(lines.end(), kEmpty, "");
  lines.push_back(std::string(" cd") + kL + " end");
  tree.files["intwin.rtf"] =
      HelpSource({{" INDEX ", "Index", "", {" x"}, {}}, {"T", "T", "", lines, {1}}});
  Build();
  const std::string& page = Page("topics/2.html");
  std::size_t links = 0;
  // The bracket right after the quote matters: the bar's Previous link also goes to 1.html, but
  // has a rel attribute there and is not counted.
  for (std::size_t at = page.find("<a href=\"1.html\">"); at != std::string::npos;
       at = page.find("<a href=\"1.html\">", at + 1)) {
    ++links;
  }
  EXPECT_EQ(links, 1u);
  EXPECT_NE(page.find("<a href=\"1.html\">ab\n\n"), std::string::npos);
  // The bound is 42000 bytes, room for the line breaks. Closing and reopening the link on each
  // empty line would add 21 bytes a time, about 420000.
  EXPECT_LT(page.size(), 2000 + 2 * kEmpty);
}

// A keyword index too big for one page is cut by first characters; every page has the bar
// to all of them and none is far over the size.
TEST_F(SiteBuilderTest, ABigKeywordIndexIsInPages) {
  // The captions alone come to 600000 bytes, more than the 524288 allowed for a page below, so one
  // page cannot hold them.
  constexpr std::size_t kTopics = 3000;
  const std::string caption(200, 'x');
  tree.files["intwin.rtf"] =
      Generated({" INDEX ", "Index", "", {" x"}, {}}, kTopics, [&](std::size_t i) {
        // The keys run from #10000 to #12999 and share their first two characters, so a cut by the
        // first character or two would leave them all on one page.
        const std::string key = "#" + std::to_string(10000 + i);
        return WrittenTopic{key, caption, "", {" y"}, {}};
      });
  Build();
  std::vector<std::string> pages;
  for (const auto& [path, contents] : tree.FilesBelow("intwin-html")) {
    if (path.starts_with("keywords")) pages.push_back(path);
  }
  // With a single page the check of links between pages would have nothing to compare, so the test
  // stops here.
  ASSERT_GT(pages.size(), 1u);
  std::size_t entries = 0;
  for (const std::string& path : pages) {
    const std::string& page = Page(path);
    EXPECT_LT(page.size(), 512u * 1024) << path;
    for (const std::string& other : pages) {
      if (other != path) {
        EXPECT_NE(page.find("<a href=\"" + other + "\">"), std::string::npos) << path;
      }
    }
    // Going on one character after a match does not count a caption twice, since just 199 of its
    // 200 letters are left there.
    for (std::size_t at = page.find(caption); at != std::string::npos;
         at = page.find(caption, at + 1)) {
      ++entries;
    }
  }
  // The sum over all pages equals the number of topics, so the cuts neither lose an entry nor
  // repeat one on two pages.
  EXPECT_EQ(entries, kTopics);
}

}  // namespace
}  // namespace wrenbic
