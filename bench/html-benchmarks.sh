#!/usr/bin/env bash
# Prints wrenbic-html's speed and memory figures on release 61:
#   - its intwin.rtf rendered into a new folder, and side by side in the same rounds
#     (render, copy, render, copy, ...) `cp -r` of the finished site to a new place, the cost
#     of creating those files at all: medians and the median of the rounds' ratios; also the
#     render over the site of the round before, which it replaces;
#   - the peak resident memory of a render (from /usr/bin/time -v);
#   - --docset beside the site in the same rounds (site, docset, site, docset, ...), each into
#     a new folder: medians and the median of the rounds' ratios, and its peak memory;
#   - chmcmd compiling the site's HTML Help project (when chmcmd is installed);
#   - the search in headless chromium (when chromium, chromedriver and python3-selenium are
#     installed): per query, the time from typing it on a page opened afresh from disk to its
#     results in the page (the search data loading on the way), the data it loaded, and the
#     slowest keystroke when it is typed again key by key with the data there.
# The targets are printed next to the figures; nothing here fails when one is missed.
#
# Usage: bench/html-benchmarks.sh [build-folder] [lists-folder]
#   build-folder  default build-bench in the repository, configured with the "bench" preset
#                 when it does not exist yet
#   lists-folder  default ../shared/lists beside the repository; must hold release-61
# Environment: RUNS (timed rounds, default 7), CHM_RUNS (chmcmd runs, default 1).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build-bench}"
lists="${2:-$repo/../shared/lists}"
runs="${RUNS:-7}"
chm_runs="${CHM_RUNS:-1}"

case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
case "$lists" in /*) ;; *) lists="$PWD/$lists" ;; esac

release="$lists/release-61"
if [ ! -d "$release" ]; then
  echo "no release 61 at $release; give the lists folder as the second argument" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is needed for the peak resident memory (Debian package: time)" >&2
  exit 2
fi

log="$(mktemp "${TMPDIR:-/tmp}/wrenbic-build.XXXXXX")"
if ! { [ -f "$build/CMakeCache.txt" ] || (cd "$repo" && cmake --preset bench -B "$build"); } \
  > "$log" 2>&1 || ! cmake --build "$build" --target wrenbic wrenbic-html >> "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "building in $build failed (log: $log)" >&2
  exit 1
fi
rm -f "$log"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/wrenbic-html-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/list"
cp "$release"/* "$scratch/list/"
chmod -R u+w "$scratch/list"
(cd "$scratch/list" && "$build/wrenbic" > /dev/null)

echo
echo "wrenbic-html, release 61:"
# The system's Python, which has Debian's python3-selenium.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" - "$build/wrenbic-html" "$scratch" "$runs" "$chm_runs" <<'PYTHON'
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

html, scratch, runs, chm_runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rtf = os.path.join(scratch, "list", "intwin.rtf")


def wall(args, cwd=scratch):
    start = time.perf_counter()
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{args[0]} ended with exit code {done.returncode}: {done.stderr}")
    return seconds


def peak_kb(args):
    """The peak resident memory of a run, from /usr/bin/time -v."""
    timed = subprocess.run(["/usr/bin/time", "-v", *args], cwd=scratch,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", timed.stderr)
    return int(match.group(1)) if match else -1


def verdict(met):
    return "met" if met else "MISSED"


# Rounds of: a render into a new folder, the copy of that site to a new place, a render over
# the site before. The first round warms the caches and is not counted.
render, copy, again = [], [], []
for i in range(runs + 1):
    site, copied = os.path.join(scratch, "site"), os.path.join(scratch, "copy")
    r = wall([html, "-o", site, rtf])
    c = wall(["cp", "-r", site, copied])
    a = wall([html, "-o", site, rtf])
    shutil.rmtree(site)
    shutil.rmtree(copied)
    if i > 0:
        render.append(r)
        copy.append(c)
        again.append(a)
ratios = [r / c for r, c in zip(render, copy)]
wall([html, "-o", os.path.join(scratch, "site"), rtf])
site = os.path.join(scratch, "site")
pages = len(os.listdir(os.path.join(site, "topics")))
size = sum(os.path.getsize(os.path.join(root, f)) for root, _, files in os.walk(site)
           for f in files)
print(f"  {pages} topic pages, {size / 1e6:.1f} MB in all, from {os.path.getsize(rtf) / 1e6:.1f}"
      f" MB of intwin.rtf")
print(f"  render             median {statistics.median(render) * 1e3:8.1f} ms  "
      f"(min {min(render) * 1e3:.1f}, max {max(render) * 1e3:.1f}; {runs} runs)")
print(f"  cp -r of the site  median {statistics.median(copy) * 1e3:8.1f} ms")
print(f"  render / cp -r            {statistics.median(ratios):8.2f}  (median of the rounds' ratios)")
print(f"  render over the site before  median {statistics.median(again) * 1e3:8.1f} ms")

rss_kb = peak_kb([html, "-o", os.path.join(scratch, "rss"), rtf])
print(f"  peak resident             {rss_kb / 1024:8.1f} MB")

# The docset beside the site, in rounds of one each; the first round is not counted.
site_times, docset_times = [], []
for i in range(runs + 1):
    site_dir, docset_dir = os.path.join(scratch, "s"), os.path.join(scratch, "d.docset")
    s = wall([html, "-o", site_dir, rtf])
    d = wall([html, "--docset", "-o", docset_dir, rtf])
    shutil.rmtree(site_dir)
    if i > 0:
        site_times.append(s)
        docset_times.append(d)
    if i < runs:
        shutil.rmtree(docset_dir)
docset_ratio = statistics.median(d / s for s, d in zip(site_times, docset_times))
index = os.path.join(docset_dir, "Contents", "Resources", "docSet.dsidx")
print(f"  --docset           median {statistics.median(docset_times) * 1e3:8.1f} ms  "
      f"(the site in the same rounds {statistics.median(site_times) * 1e3:.1f} ms); "
      f"docSet.dsidx {os.path.getsize(index) / 1e6:.1f} MB")
print(f"  --docset / site           {docset_ratio:8.2f}  (median of the rounds' ratios)")
docset_rss_kb = peak_kb([html, "--docset", "-o", os.path.join(scratch, "rss.docset"), rtf])
print(f"  --docset peak resident    {docset_rss_kb / 1024:8.1f} MB")

if shutil.which("chmcmd"):
    # The whole run with --chm; the compile is what it takes beyond the render.
    with_chm = os.path.join(scratch, "chm")
    times = [wall([html, "--chm", "-o", with_chm, rtf]) for _ in range(chm_runs)]
    chm = statistics.median(times) - statistics.median(render)
    print(f"  with --chm                {statistics.median(times):8.1f} s  ({chm_runs} run(s)): "
          f"the compile about {chm:.1f} s; intwin.chm "
          f"{os.path.getsize(os.path.join(with_chm, 'intwin.chm')) / 1e6:.1f} MB")
else:
    print("  chmcmd not installed: the compile is not timed")

# The search in the browser: a query typed on a page opened afresh from disk, from the input
# event to its results in the page (the first results, with the data loading); the data it
# loaded; then the same query typed again key by key, once the data is there.
TYPE_AND_WAIT = """
    var done = arguments[1], box = document.getElementById('search');
    var list = document.getElementById('results'), start;
    var seen = new MutationObserver(function () {
      if (list.querySelector('[role=option]') || /No topic/.test(list.textContent)) {
        seen.disconnect();
        done(performance.now() - start);
      }
    });
    box.value = arguments[0];
    list.innerHTML = '';
    seen.observe(list, {childList: true, subtree: true});
    start = performance.now();
    box.dispatchEvent(new Event('input'));"""
first = keystroke = None
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    browser = shutil.which("chromium") and shutil.which("chromedriver")
except ImportError:
    browser = None
if browser:
    profile = tempfile.mkdtemp(prefix="wrenbic-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.set_script_timeout(30)
    try:
        queries = ["INT 21/AH=4Ch", "int 21 4c", "INT 10/AH=12h/BL=10h", "port 0x60",
                   "terminate with return code", "DPMI", "PMCCFG", "CAS before RAS", "video",
                   "vesa set mode", "a"]
        firsts, keys, sizes = [], [], []
        print("  search in chromium: first results from disk / data loaded / per keystroke after")
        for query in queries:
            driver.get("file://" + os.path.join(site, "topics", "1.html"))
            ms = driver.execute_async_script(TYPE_AND_WAIT, query)
            loaded = driver.execute_script("return wrenbicSearch.loaded()")
            size = sum(os.path.getsize(u[len("file://"):]) for u in loaded)
            # Key by key, the data now loaded: the slowest keystroke.
            worst = max(driver.execute_async_script(TYPE_AND_WAIT, query[:n])
                        for n in range(1, len(query) + 1))
            firsts.append(ms)
            keys.append(worst)
            sizes.append(size)
            shown = driver.execute_script(
                "return document.querySelectorAll('#results [role=option]').length")
            print(f"  {query!r:30} {ms:6.1f} ms  {size / 1024:6.0f} KB in {len(loaded):2} files"
                  f"  {worst:5.1f} ms  ({shown} shown)")
        first, keystroke, data = max(firsts), max(keys), max(sizes)
        print(f"  data per query: median {statistics.median(sizes) / 1024:.0f} KB, "
              f"most {data / 1024:.0f} KB")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
else:
    print("  chromium, chromedriver or python3-selenium not installed: the search is not timed")

print()
print("targets (reported, not enforced):")
print(f"  render within 1.0 x cp -r of the site: {statistics.median(ratios):.2f} x  "
      f"{verdict(statistics.median(ratios) <= 1.0)}")
print(f"  peak resident <= 48 MB:                {rss_kb / 1024:.1f} MB  "
      f"{verdict(0 <= rss_kb <= 48 * 1024)}")
print(f"  --docset within 1.3 x the site:        {docset_ratio:.2f} x  "
      f"{verdict(docset_ratio <= 1.3)}")
print(f"  --docset peak resident <= 48 MB:       {docset_rss_kb / 1024:.1f} MB  "
      f"{verdict(0 <= docset_rss_kb <= 48 * 1024)}")
if first is not None:
    print(f"  first results from disk <= 150 ms:     {first:.1f} ms (slowest query)  "
          f"{verdict(first <= 150)}")
    print(f"  per keystroke, data there <= 50 ms:    {keystroke:.1f} ms (slowest key)  "
          f"{verdict(keystroke <= 50)}")
    print(f"  data per query <= 300 KB:              {data / 1024:.0f} KB (most)  "
          f"{verdict(data <= 300 * 1024)}")
PYTHON
