#!/usr/bin/python3
"""Whole-site tests of wrenbic-html, run by CTest: each converts a list with wrenbic in a
fresh copy of its folder, renders the site and checks it from the outside.

  links     every link of the sample's site reaches a file; every topic has its page; the
            pages hold as many jumps as intwin.rtf. Also for the releases in
            $WRENBIC_LISTS_DIR (default ../shared/lists beside the sources), when present.
  tidy      `tidy -q -e` finds nothing in the sample's pages nor in a sample of release 61's.
  chm       --chm on the sample: chmcmd compiles, chmls lists every page, the contents and
            the index.
  browser   headless chromium through selenium: the start page from disk, a jump, Previous
            and Next, the search box with a keyword, a heading's words and a citation.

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
        sample.append(os.path.join(site.site, "keywords.html"))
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
              "/search-data.js", "/style.css", "/$FIftiMain"}
    wanted |= {f"/topics/{n}" for n in os.listdir(os.path.join(site.site, "topics"))}
    problems = [f"{chm} lacks {name}" for name in sorted(wanted - set(listed))]
    twice = {name for name in listed if listed.count(name) > 1}
    problems += [f"{chm} holds {name} twice" for name in sorted(twice)]
    print(f"{chm}: {len(listed)} names listed, {len(problems)} problems")
    return problems


def test_browser(args):
    require("chromium", "the browser")
    require("chromedriver", "drives the browser")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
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
    profile = tempfile.mkdtemp(prefix="wrenbic-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1000,800", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    def title(number):
        return " ".join(headings[number].split())  # as the browser shows a title

    def page_number():
        m = re.search(r"/topics/(\d+)\.html$", driver.current_url)
        return int(m.group(1)) if m else None

    def search(text):
        # From the start page, so that only the result can lead to a topic's page.
        driver.get("file://" + os.path.join(site.site, "index.html"))
        box = driver.find_element(By.ID, "search")
        box.clear()
        box.send_keys(text)
        WebDriverWait(driver, 10).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, "#results a, #results p"))
        expect(driver.find_elements(By.CSS_SELECTOR, 'script[src$="search-data.js"]'),
               "the search data was not loaded when the box was used")
        results = driver.find_elements(By.CSS_SELECTOR, "#results a")
        first = results[0].text if results else "(none)"
        if results:
            box.send_keys(Keys.ENTER)
            WebDriverWait(driver, 10).until(lambda d: page_number() is not None)
        return first

    try:
        driver.get("file://" + os.path.join(site.site, "index.html"))
        expect(driver.title == title(1), f"start page title {driver.title!r}")
        expect(not driver.find_elements(By.CSS_SELECTOR, 'script[src$="search-data.js"]'),
               "the search data is loaded before the box is used")
        # A jump of the start page leads to its target's page (one that has a next).
        last = max(headings)
        for jump in driver.find_elements(By.CSS_SELECTOR, "main pre a"):
            target = int(re.search(r"(\d+)\.html$", jump.get_attribute("href")).group(1))
            if 1 < target < last:
                break
        jump.click()
        expect(page_number() == target, f"the jump led to {driver.current_url}")
        expect(driver.title == title(target), f"target title {driver.title!r}")
        # Next and Previous walk the browse sequence.
        driver.find_element(By.LINK_TEXT, "Next").click()
        expect(page_number() == target + 1, f"Next led to {driver.current_url}")
        expect(driver.title == title(target + 1), f"Next's title {driver.title!r}")
        driver.find_element(By.LINK_TEXT, "Previous").click()
        expect(page_number() == target, f"Previous led to {driver.current_url}")
        # The search box: a keyword, a heading's words, citations of the list.
        for query, heading in (("icebp", "ICEBP"),
                               ("terminate with return code",
                                "214CD - DOS 2+ - TERMINATE WITH RETURN CODE"),
                               ("INT 21/AH=4Ch", "214CD - DOS 2+ - TERMINATE WITH RETURN CODE"),
                               ("int 21 4c", "214CD - DOS 2+ - TERMINATE WITH RETURN CODE")):
            wanted = next(n for n, h in headings.items() if h.startswith(heading))
            first = search(query)
            expect(page_number() == wanted,
                   f"search {query!r}: first result {first!r} led to {driver.current_url}")
        # The citations the search knows, and what is none.
        keys = driver.execute_script(
            "return ['INT 21/AH=4CH', 'INT 21 4C', 'INT 2F/AX=1600H', 'INT 10/AH=12H/BL=10H',"
            " 'INT 15/AH=C7H/BX=5752H', 'INT 21H 44 01', 'PORT 60H', 'CMOS 10H', 'MSR 10H',"
            " 'MEM 0040H:0017H', 'INT', 'INT 21/AH=XYZ', 'INTERRUPT 21']"
            ".map(function (q) { return wrenbicSearch.citedKey(q); });")
        expect(keys == ["214C", "214C", "2F1600", "1012--BL10", "15C7--BX5752", "214401",
                        "P0060", "R10", "S00000010", "M00400017", None, None, None],
               f"cited keys {keys}")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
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
