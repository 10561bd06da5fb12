#!/usr/bin/python3
"""Whole-site tests of wrenbic-html, run by CTest: each converts a list with wrenbic in a
fresh copy of its folder, renders the site and checks it from the outside.

  links     every link of the sample's site reaches a file; every topic has its page; the
            pages hold as many jumps as intwin.rtf; no page outside topics/ is over 512 KB. Also for the releases in
            $WRENBIC_LISTS_DIR (default ../shared/lists beside the sources), when present.
  tidy      `tidy -q -e` finds nothing in the sample's pages nor in a sample of release 61's.
  chm       --chm on the sample: chmcmd compiles, chmls lists every page, the contents and
            the index; the contents reach every topic once.
  browser   headless chromium through selenium: the start page from disk, a jump, Previous
            and Next, pages named by citation, the search box (typing, count, roles, /,
            Escape, Enter, Back), a table of queries on the sample and on release 61 (when
            present) with the topic each must find in its place and the data each loads,
            ?q= deep links, dark mode and the print view, the wrap button at phone width.

A test whose tool is missing skips (exit code 77), unless $WRENBIC_REQUIRE_HTML_TOOLS is set,
as CI sets it: then it fails.

Usage: site_test.py --wrenbic BIN --html BIN --source DIR --work DIR TEST
"""

import argparse
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

SKIP = 77


def require(tool, why):
    """Skips (or fails, when tools are required) if `tool` is not on the PATH."""
    if shutil.which(tool):
        return
    if os.environ.get("WRENBIC_REQUIRE_HTML_TOOLS"):
        sys.exit(f"{tool} is required ({why}) but not on the PATH")
    print(f"{tool} not found: skipped ({why})")
    sys.exit(SKIP)


class Site:
    """A list converted and rendered in a folder of its own below the work folder."""

    def __init__(self, args, name, list_folder, extra=()):
        self.folder = os.path.join(args.work, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.copytree(list_folder, self.folder)
        for root, dirs, files in os.walk(self.folder):
            for f in dirs + files:
                os.chmod(os.path.join(root, f), 0o755 if f in dirs else 0o644)
        subprocess.run([args.wrenbic], cwd=self.folder, check=True, stdout=subprocess.DEVNULL)
        self.rtf_path = os.path.join(self.folder, "intwin.rtf")
        self.run = subprocess.run([args.html, *extra], cwd=self.folder, capture_output=True,
                                  text=True)
        if self.run.returncode != 0:
            sys.exit(f"wrenbic-html failed ({self.run.returncode}): {self.run.stderr}")
        self.site = os.path.join(self.folder, "intwin-html")
        with open(self.rtf_path, "rb") as f:
            self.rtf = f.read()

    def topics(self):
        """Topic number -> heading line, read from intwin.rtf with plain patterns."""
        headings = {}
        for m in re.finditer(rb"#\{\\footnote\{#\} (\d+)\}\r\n.*?\{\\f0\\fs28\\keep (.*?)\r\n",
                             self.rtf, re.S):
            headings[int(m.group(1))] = visible(m.group(2))
        return headings


def visible(rtf):
    """The text a line of the help source shows."""
    text = re.sub(rb"\}\{\\v \d+\}", b"", rtf)
    text = re.sub(rb"\{\\(uldb|b) ", b"", text)
    text = re.sub(rb"\\([\\{}])|\}", lambda m: m.group(1) or b"", text)
    return text.decode("cp437")


class Links(html.parser.HTMLParser):
    """The links of a page: every href and src, and the <a> elements inside <main>."""

    def __init__(self):
        super().__init__()
        self.refs = []
        self.in_main = False
        self.main_links = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "main":
            self.in_main = True
        for name in ("href", "src"):
            if name in attrs:
                self.refs.append(attrs[name])
        if tag == "a" and self.in_main and "href" in attrs:
            self.main_links += 1

    def handle_endtag(self, tag):
        if tag == "main":
            self.in_main = False


def check_links(site):
    """Problems of a site: links that lead nowhere, pages missing or too many, jumps lost."""
    problems = []
    headings = site.topics()
    pages = set(os.listdir(os.path.join(site.site, "topics")))
    expected = {f"{n}.html" for n in headings}
    if pages != expected:
        problems.append(f"pages: {len(pages - expected)} extra, {len(expected - pages)} missing")
    jumps_in_pages = 0
    for root, _, files in os.walk(site.site):
        for name in files:
            if not name.endswith(".html"):
                continue
            path = os.path.join(root, name)
            if not root.endswith("topics") and os.path.getsize(path) > 512 * 1024:
                problems.append(f"{path}: {os.path.getsize(path)} bytes, over 512 KB")
            parser = Links()
            with open(path, encoding="utf-8") as f:
                parser.feed(f.read())
            if root.endswith("topics"):
                jumps_in_pages += parser.main_links
            for ref in parser.refs:
                if re.match(r"[a-z]+:", ref) or ref.startswith("//"):
                    problems.append(f"{path}: a link out of the site: {ref}")
                    continue
                target = os.path.normpath(os.path.join(root, ref.split("#")[0]))
                if not os.path.isfile(target):
                    problems.append(f"{path}: {ref} leads to no file")
    jumps_in_rtf = site.rtf.count(b"{\\uldb ")
    missing = re.search(r"warning: (\d+) jumps? leads? to a topic number", site.run.stderr)
    kept_as_text = int(missing.group(1)) if missing else 0
    if jumps_in_pages + kept_as_text != jumps_in_rtf:
        problems.append(f"{jumps_in_pages} jumps in the pages (and {kept_as_text} kept as text), "
                        f"{jumps_in_rtf} in intwin.rtf")
    print(f"{site.folder}: {len(pages)} pages, {jumps_in_pages} jumps, "
          f"{len(problems)} problems")
    return problems


def lists_folder(args):
    return os.environ.get("WRENBIC_LISTS_DIR") or os.path.join(args.source, "..", "shared",
                                                               "lists")


def test_links(args):
    problems = check_links(Site(args, "links-sample", os.path.join(args.source, "samples",
                                                                    "list")))
    for release in ("release-58", "release-61"):
        folder = os.path.join(lists_folder(args), release)
        if os.path.isdir(folder):
            problems += check_links(Site(args, "links-" + release, folder))
        else:
            print(f"no {folder}: its site is not checked")
    return problems


def tidy(paths):
    problems = []
    for path in paths:
        run = subprocess.run(["tidy", "-q", "-e", path], capture_output=True, text=True)
        if run.returncode != 0 or run.stderr.strip():
            problems.append(f"{path}: {run.stderr.strip()}")
    return problems


def test_tidy(args):
    require("tidy", "checks the pages")
    site = Site(args, "tidy-sample", os.path.join(args.source, "samples", "list"))
    topics = sorted(os.listdir(os.path.join(site.site, "topics")))
    paths = [os.path.join(site.site, n) for n in ("index.html", "keywords.html")]
    paths += [os.path.join(site.site, "topics", n) for n in topics]
    problems = tidy(paths)
    release = os.path.join(lists_folder(args), "release-61")
    if os.path.isdir(release):
        site = Site(args, "tidy-release-61", release)
        topics = sorted(os.listdir(os.path.join(site.site, "topics")))
        sample = [os.path.join(site.site, "topics", n) for n in topics[::50]]
        sample += [os.path.join(site.site, n) for n in sorted(os.listdir(site.site))
                   if n.startswith("keywords")]
        problems += tidy(sample)
        paths += sample
    print(f"tidy: {len(paths)} pages, {len(problems)} with findings")
    return problems


def test_chm(args):
    require("chmcmd", "compiles the HTML Help project")
    require("chmls", "lists what the compiled file holds")
    site = Site(args, "chm-sample", os.path.join(args.source, "samples", "list"), ["--chm"])
    chm = os.path.join(site.site, "intwin.chm")
    if not os.path.isfile(chm) or os.path.getsize(chm) == 0:
        return [f"no {chm}, or an empty one"]
    listed = subprocess.run(["chmls", "-p", "-n", "list", chm], capture_output=True, text=True,
                            check=True).stdout.split()
    # $FIftiMain is the full-text index: the project's option for it is spelt as chmcmd
    # reads it (an option it does not know it ignores without a word).
    wanted = {"/index.html", "/keywords.html", "/intwin.hhc", "/intwin.hhk", "/search.js",
              "/search/index.js", "/style.css", "/$FIftiMain"}
    wanted |= {f"/topics/{n}" for n in os.listdir(os.path.join(site.site, "topics"))}
    problems = [f"{chm} lacks {name}" for name in sorted(wanted - set(listed))]
    # The contents reach every topic, each once.
    with open(os.path.join(site.site, "intwin.hhc"), encoding="ascii") as f:
        reached = re.findall(r'name="Local" value="(topics/\d+\.html)"', f.read())
    pages = {f"topics/{n}" for n in os.listdir(os.path.join(site.site, "topics"))}
    if sorted(reached) != sorted(pages):
        problems.append(f"the contents reach {len(set(reached))} of {len(pages)} pages, "
                        f"{len(reached) - len(set(reached))} twice")
    twice = {name for name in listed if listed.count(name) > 1}
    problems += [f"{chm} holds {name} twice" for name in sorted(twice)]
    print(f"{chm}: {len(listed)} names listed, {len(problems)} problems")
    return problems


# Queries of the sample's site: the text, and the start of the name of the topic that must
# come first.
SAMPLE_QUERIES = [
    ("icebp", "OPCODE ICEBP"),
    ("terminate with return code", "INT 21/AH=4Ch - DOS 2+"),
    ("INT 21/AH=4Ch", "INT 21/AH=4Ch - DOS 2+"),
    ("int 21 4c", "INT 21/AH=4Ch - DOS 2+"),
    ("INT 21/AX=4C00h", "INT 21/AH=4Ch - DOS 2+"),  # no AX=4C00h entry: the AH=4Ch one
    ("int 0x21 ah=0x4c", "INT 21/AH=4Ch - DOS 2+"),
    ("21/4C", "INT 21/AH=4Ch - DOS 2+"),
    ("INT 10/AH=12h/BL=10h", "INT 10/AH=12h/BL=10h - VIDEO"),
    ("INT 15/AH=C7h/BX=5752h", "INT 15/AH=C7h/BX=5752h - WRENBIC POWER BIOS"),
    ("port 60", "PORT 0060h - KEYBOARD"),
    ("port 0x60", "PORT 0060h - KEYBOARD"),
    ("PORT 0060h", "PORT 0060h - KEYBOARD"),
    ("CMOS 10h", "CMOS 10h - AT-CLASS"),
    ("MSR 1Bh", "MSR 0000001Bh - 686+"),
    ("MEM 0040h:0017h", "MEM 0040h:0017h - KEYBOARD"),
    ("#01680", "#01680 - Format of SVGA"),
    ("#1680", "#01680 - Format of SVGA"),
    ("table 1680", "#01680 - Format of SVGA"),
    ("int 10 4f0", "INT 10/AX=4F00h"),  # typing 4F00: not AX=04F0h
    ("INT 21", "INT 21"),
    ("parent reads", "INT 21/AX=4B00h"),  # words only in a body
]

# Release 61: the text, the start of the name of the topic wanted, and the place it must
# have at least (1: first).
RELEASE_QUERIES = [
    ("INT 21/AH=4Ch", "INT 21/AH=4Ch - DOS 2+ - \"EXIT\"", 1),
    ("int 21 4c", "INT 21/AH=4Ch - DOS 2+ - \"EXIT\"", 1),
    ("INT 21/AX=4C00h", "INT 21/AH=4Ch - DOS 2+ - \"EXIT\"", 1),
    ("int 0x21 ah=0x4c", "INT 21/AH=4Ch - DOS 2+ - \"EXIT\"", 1),
    ("21/4C", "INT 21/AH=4Ch - DOS 2+ - \"EXIT\"", 1),
    ("INT 10/AH=12h/BL=10h", "INT 10/AH=12h/BL=10h - VIDEO", 1),
    ("INT 33/AX=0000h", "INT 33/AX=0000h - MS MOUSE", 1),
    ("int 33 0", "INT 33/AX=0000h - MS MOUSE", 1),
    ("PORT 0060h", "PORT 0060h-006Fh - KEYBOARD CONTROLLER", 1),
    ("port 60", "PORT 0060h-006Fh - KEYBOARD CONTROLLER", 1),
    ("port 0x60", "PORT 0060h-006Fh - KEYBOARD CONTROLLER", 1),
    ("CMOS 10h", "CMOS 10h - IBM - FLOPPY", 1),
    ("MSR 1Bh", "MSR 0000001Bh - Pentium Pro", 1),
    ("MEM 0040h:0017h", "MEM 0040h:0017h - KEYBOARD", 1),
    ("#01234", "#01234 - Bitfields for Intel 82441FX", 1),
    ("#1234", "#01234 - Bitfields for Intel 82441FX", 1),
    ("table 1234", "#01234 - Bitfields for Intel 82441FX", 1),
    ("int 10 4f0", "INT 10/AX=4F00h - VESA", 1),
    ("int 10 4f02", "INT 10/AX=4F02h - VESA", 1),
    ("terminate with return code", "INT 21/AH=4Ch - DOS 2+", 1),
    ("vesa set mode", "INT 10/AX=4F02h - VESA", 1),
    ("DPMI", "INT 2F/AX=1687h - DOS Protected-Mode Interface", 3),
    ("XMS", "INT 2F/AX=4300h - EXTENDED MEMORY", 3),
    ("8259", "PORT 0020h-003Fh - PIC 1", 5),
    ("PMCCFG", "#01234 - Bitfields for Intel 82441FX", 1),  # only in a table's body
    ("CAS before RAS", "#01234 - Bitfields for Intel 82441FX", 8),
]
MOST_DATA_PER_QUERY = 300 * 1024


class Browser:
    """Headless chromium through selenium, with a profile of its own."""

    def __init__(self, width=1000, height=800):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.mkdtemp(prefix="wrenbic-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--window-size={width},{height}",
                     f"--user-data-dir={self.profile}"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
        self.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")),
                                       options=options)
        self.driver.set_script_timeout(30)

    def find(self, site, query):
        """The ranked results of a query typed on a freshly opened start page, its count
        line, and the bytes of search data it loaded."""
        self.driver.get("file://" + os.path.join(site, "index.html"))
        results, count, loaded = self.driver.execute_async_script(
            "var done = arguments[1];"
            "wrenbicSearch.find(arguments[0], function (r, c) {"
            "  done([r, c, wrenbicSearch.loaded()]); });", query)
        size = sum(os.path.getsize(re.sub(r"^file://", "", url)) for url in loaded)
        return results, count, size

    def media(self, feature, value):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "media": value if feature == "type" else "",
            "features": [] if feature == "type" else [{"name": feature, "value": value}]})

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


def check_queries(browser, site, table, problems, report):
    """Runs each query; a problem for each wanted topic not in its place, and for data over
    the limit. `report` gets a line per query."""
    for query, wanted, place in table:
        results, count, size = browser.find(site, query)
        names = [r["name"] for r in results]
        at = next((i + 1 for i, n in enumerate(names) if n.startswith(wanted)), None)
        report.append(f"  {query!r:32} {'#' + str(at) if at else 'missing':8} {size / 1024:6.0f} KB"
                      f"  {count}; first: {names[0][:60] if names else '(none)'}")
        if at is None or at > place:
            problems.append(f"search {query!r}: {wanted!r} is {at and '#' + str(at) or 'missing'}"
                            f", not within the first {place}: {names[:place + 2]}")
        if size > MOST_DATA_PER_QUERY:
            problems.append(f"search {query!r} loaded {size} bytes of data")


def test_browser(args):
    require("chromium", "the browser")
    require("chromedriver", "drives the browser")
    try:
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        from selenium.webdriver.support.ui import WebDriverWait
    except ImportError:
        if os.environ.get("WRENBIC_REQUIRE_HTML_TOOLS"):
            sys.exit("python3-selenium is required but cannot be imported")
        print("selenium not found: skipped")
        sys.exit(SKIP)

    site = Site(args, "browser-sample", os.path.join(args.source, "samples", "list"))
    headings = site.topics()
    browser = Browser()
    driver = browser.driver
    problems = []
    report = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    def page_number():
        m = re.search(r"/topics/(\d+)\.html(\?.*)?$", driver.current_url)
        return int(m.group(1)) if m else None

    def heading():
        return " ".join(driver.find_element(By.TAG_NAME, "h1").text.split())

    def open_start(query=None):
        url = "file://" + os.path.join(site.site, "index.html")
        driver.get(url + ("?q=" + urllib.parse.quote(query) if query else ""))

    def results_open():
        return driver.find_element(By.ID, "results").is_displayed()

    try:
        open_start()
        expect(driver.title == " ".join(headings[1].split()), f"start page title {driver.title!r}")
        expect(not driver.find_elements(By.CSS_SELECTOR, 'script[src*="search/"]'),
               "search data is loaded before the box is used")
        # A jump of the start page leads to its target's page (one that has a next).
        last = max(headings)
        for jump in driver.find_elements(By.CSS_SELECTOR, "main pre a"):
            target = int(re.search(r"(\d+)\.html$", jump.get_attribute("href")).group(1))
            if 1 < target < last:
                break
        jump.click()
        expect(page_number() == target, f"the jump led to {driver.current_url}")
        # Pages are named by citation: the title is the heading, and no entry's key shows.
        expect(driver.title == heading(), f"title {driver.title!r}, heading {heading()!r}")
        driver.find_element(By.LINK_TEXT, "Next").click()
        expect(page_number() == target + 1, f"Next led to {driver.current_url}")
        driver.find_element(By.LINK_TEXT, "Previous").click()
        expect(page_number() == target, f"Previous led to {driver.current_url}")
        int21 = next(n for n, h in headings.items() if h == "INT 21")
        driver.get("file://" + os.path.join(site.site, "topics", f"{int21}.html"))
        lines = driver.find_element(By.CSS_SELECTOR, "main pre").text
        expect("INT 21/AH=4Ch - DOS 2+ - TERMINATE WITH RETURN CODE" in lines and
               "214CD" not in lines, f"the INT 21 page shows keys: {lines!r}")

        # Typing: results as one types, a count, roles; Enter opens the first.
        open_start()
        box = driver.find_element(By.ID, "search")
        expect(box.get_attribute("role") == "combobox", "the box is no combobox")
        expect(box.value_of_css_property("font-size") == "16px",
               f"the box's font is {box.value_of_css_property('font-size')}")
        body = driver.find_element(By.TAG_NAME, "body")
        body.send_keys("/")
        expect(driver.switch_to.active_element == box, "/ does not put the cursor in the box")
        box.send_keys("terminate with ret")
        WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR,
                                                                  "#results [role=option]"))
        expect(driver.find_elements(By.CSS_SELECTOR, "#results [role=listbox]"), "no listbox")
        expect(box.get_attribute("aria-expanded") == "true", "aria-expanded is not true")
        count = driver.find_element(By.CSS_SELECTOR, "#results .count").text
        expect(re.match(r"\d+ topics?", count), f"no count: {count!r}")
        box.send_keys(Keys.ESCAPE)
        expect(not results_open(), "Escape does not close the results")
        box.send_keys("urn")
        first = WebDriverWait(driver, 10).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, "#results [role=option]"))[0].text
        box.send_keys(Keys.ENTER)
        WebDriverWait(driver, 10).until(lambda d: page_number() is not None)
        expect(heading().startswith("INT 21/AH=4Ch"), f"Enter on {first!r} led to {heading()!r}")
        driver.back()
        WebDriverWait(driver, 10).until(lambda d: page_number() is None)
        expect(not results_open(), "the results are open after Back")

        # More on demand.
        open_start()
        box = driver.find_element(By.ID, "search")
        box.send_keys("int ")
        shown = WebDriverWait(driver, 10).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, "#results [role=option]"))
        driver.find_element(By.CSS_SELECTOR, "#results button.more").click()
        more = WebDriverWait(driver, 10).until(
            lambda d: len(d.find_elements(By.CSS_SELECTOR, "#results [role=option]")) > len(shown)
            and d.find_elements(By.CSS_SELECTOR, "#results [role=option]"))
        expect(len(shown) == 12 and len(more) > 12, f"{len(shown)} shown, then {len(more)}")

        # The queries of the table: each topic first.
        report.append("sample:")
        check_queries(browser, site.site, [(q, w, 1) for q, w in SAMPLE_QUERIES], problems,
                      report)
        cites = driver.execute_script(
            "return ['int 10 4f0', 'INT', 'INT 21/AH=XYZ', 'INTERRUPT 21', 'port 60']"
            ".map(function (q) { return wrenbicSearch.citations(q); });")
        expect(cites[0][0] == {"key": "104F0", "how": "prefix"} and cites[1:4] == [None] * 3 and
               cites[4][0] == {"key": "P0060", "how": "exact"}, f"citations {cites}")

        # Deep links: a citation opens its page, words open the search with them.
        open_start("INT 21/AH=4Ch")
        WebDriverWait(driver, 10).until(lambda d: page_number() is not None)
        expect(heading().startswith("INT 21/AH=4Ch"), f"?q=INT 21/AH=4Ch led to {heading()!r}")
        driver.get("file://" + os.path.join(site.site, "topics", "2.html") + "?q=keyboard")
        WebDriverWait(driver, 10).until(lambda d: results_open())
        expect(driver.find_element(By.ID, "search").get_attribute("value") == "keyboard",
               "?q= does not fill the box")
        expect(page_number() == 2, "?q=keyboard left the page")

        # Dark mode and the print view.
        browser.media("prefers-color-scheme", "dark")
        background = driver.execute_script(
            "return getComputedStyle(document.body).backgroundColor")
        expect(background == "rgb(22, 24, 28)", f"dark mode's background: {background}")
        browser.media("prefers-color-scheme", "light")
        expect(driver.execute_script("return getComputedStyle(document.body).backgroundColor")
               == "rgb(255, 255, 255)", "light mode's background")
        browser.media("type", "print")
        bar = driver.execute_script(
            "return getComputedStyle(document.querySelector('.bar')).display")
        expect(bar == "none", f"the bar prints ({bar})")
        browser.media("type", "")

        # At phone width a page with lines wider than the window offers to wrap them.
        driver.set_window_size(390, 800)
        def widest(number):
            with open(os.path.join(site.site, "topics", f"{number}.html"), encoding="utf-8") as f:
                return max(len(line) for line in f.read().split("\n"))
        wide = max(headings, key=widest)
        driver.get("file://" + os.path.join(site.site, "topics", f"{wide}.html"))
        toggle = driver.find_element(By.CSS_SELECTOR, "button.wrap")
        if driver.execute_script("var p = document.querySelector('main pre');"
                                 "return p.scrollWidth > p.clientWidth;"):
            expect(toggle.is_displayed(), "no wrap button for wide lines")
            toggle.click()
            expect(driver.execute_script("var p = document.querySelector('main pre');"
                                         "return p.scrollWidth <= p.clientWidth + 1;"),
                   "Wrap lines does not wrap them")
            toggle.click()
        driver.set_window_size(1000, 800)

        release = os.path.join(lists_folder(args), "release-61")
        if os.path.isdir(release):
            big = Site(args, "browser-release-61", release)
            report.append("release 61:")
            check_queries(browser, big.site, RELEASE_QUERIES, problems, report)
        else:
            print(f"no {release}: its queries are not run")
    finally:
        browser.quit()
    print("\n".join(report))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wrenbic", required=True)
    parser.add_argument("--html", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("test", choices=["links", "tidy", "chm", "browser"])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    problems = globals()["test_" + args.test](args)
    for problem in problems[:50]:
        print("PROBLEM:", problem)
    if problems:
        sys.exit(f"{len(problems)} problems")


if __name__ == "__main__":
    main()
