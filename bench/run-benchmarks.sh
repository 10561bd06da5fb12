#!/usr/bin/env bash
# Prints the converter's speed and memory figures:
#   - release 61 converted in a temporary copy of its folder: median wall time over several
#     runs, peak resident memory (from /usr/bin/time -v), and side by side, in the same
#     rounds, the time of copying the same input files into one file with cat, and the ratio;
#   - the same for half the list (parts interrup.a to interrup.i only) and for the list doubled
#     (all its parts, twice over, in one interrup.lst), with the time per input byte and the
#     ratio doubled/half, which shows how the cost grows with the input;
#   - the pathological inputs, through bench/conversion_bench.
# The targets are printed next to the figures; nothing here fails when one is missed.
#
# Usage: bench/run-benchmarks.sh [build-folder] [lists-folder]
#   build-folder  default build-bench in the repository, configured with the "bench" preset
#                 when it does not exist yet (CXX and CXXFLAGS are honoured then)
#   lists-folder  default ../shared/lists beside the repository; must hold release-61
# Environment: RUNS (timed rounds per input, default 7).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build-bench}"
lists="${2:-$repo/../shared/lists}"
runs="${RUNS:-7}"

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

# Build the converter and the benchmark program; show the log only when that fails.
log="$(mktemp "${TMPDIR:-/tmp}/wrenbic-build.XXXXXX")"
if ! { [ -f "$build/CMakeCache.txt" ] || (cd "$repo" && cmake --preset bench -B "$build"); } \
  > "$log" 2>&1 || ! cmake --build "$build" --target wrenbic conversion_bench >> "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "building in $build failed (log: $log)" >&2
  exit 1
fi
rm -f "$log"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/wrenbic-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The three folders: the release as it is, half of it and double of it. Each keeps the
# companion files of the release; only the interrupt parts differ.
mkdir "$scratch/release-61" "$scratch/half" "$scratch/doubled"
cp "$release"/* "$scratch/release-61/"
cp "$release"/* "$scratch/half/"
rm -f "$scratch"/half/interrup.[j-z]
for f in "$release"/*; do
  case "$(basename "$f")" in interrup.? | interrup.lst) ;; *) cp "$f" "$scratch/doubled/" ;; esac
done
cat "$release"/interrup.? "$release"/interrup.? > "$scratch/doubled/interrup.lst"
chmod -R u+w "$scratch"

python3 - "$build/wrenbic" "$scratch" "$runs" <<'PYTHON'
import os
import re
import statistics
import subprocess
import sys
import time

wrenbic, scratch, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])


def inputs(folder):
    # Every file in the folder is an input of the file plan; the run writes only these.
    outputs = {"intwin.rtf", "incomplt.log", "topics.swp"}
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n not in outputs)


def wall(args, cwd, stdout):
    start = time.perf_counter()
    code = subprocess.run(args, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    if code != 0:
        sys.exit(f"{args[0]} ended with exit code {code} in {cwd}")
    return seconds


def peak_rss_kb(folder):
    done = subprocess.run(["/usr/bin/time", "-v", wrenbic], cwd=folder,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    return int(match.group(1)) if match else -1


def measure(name):
    folder = os.path.join(scratch, name)
    files = inputs(folder)
    size = sum(os.path.getsize(f) for f in files)
    copy = os.path.join(scratch, name + ".cat")
    convert, cat = [], []
    for i in range(runs + 1):  # the first round warms the caches and is not counted
        with open(copy, "wb") as out:
            c = wall(["cat", *files], folder, out)
        w = wall([wrenbic], folder, subprocess.DEVNULL)
        if i > 0:
            cat.append(c)
            convert.append(w)
    os.remove(copy)
    with open(os.path.join(folder, "intwin.rtf"), "rb") as rtf:
        topics = rtf.read().count(b"#{\\footnote{#} ")
    # The ratio of each round's pair, so that a drift of the machine's speed cancels out.
    ratios = [w / c for w, c in zip(convert, cat)]
    return {
        "name": name, "files": len(files), "bytes": size, "topics": topics,
        "convert": statistics.median(convert), "convert_min": min(convert),
        "convert_max": max(convert), "cat": statistics.median(cat),
        "ratio": statistics.median(ratios), "rss_kb": peak_rss_kb(folder),
    }


def show(r):
    print(f"{r['name']}: {r['files']} input files, {r['bytes'] / 1e6:.2f} MB, "
          f"{r['topics']} topics written")
    print(f"  conversion   median {r['convert'] * 1e3:8.1f} ms  (min {r['convert_min'] * 1e3:.1f},"
          f" max {r['convert_max'] * 1e3:.1f}; {runs} runs)")
    print(f"  cat copy     median {r['cat'] * 1e3:8.1f} ms")
    print(f"  conversion / cat    {r['ratio']:8.1f}  (median of the rounds' ratios)")
    print(f"  per input byte      {r['convert'] / r['bytes'] * 1e9:8.1f} ns")
    print(f"  peak resident       {r['rss_kb'] / 1024:8.1f} MB")


def verdict(met):
    return "met" if met else "MISSED"


processors = os.cpu_count() or 1
print(f"{processors} processors: the converter runs {min(processors - 1, 8)} worker threads")
print()
results = {name: measure(name) for name in ("release-61", "half", "doubled")}
for r in results.values():
    show(r)
    print()

r61, half, doubled = results["release-61"], results["half"], results["doubled"]
growth = (doubled["convert"] / doubled["bytes"]) / (half["convert"] / half["bytes"])
print(f"time per input byte, doubled / half: {growth:.2f}")
print()
print("targets (reported, not enforced):")
print(f"  release 61 within 10 x the cat copy: {r61['ratio']:.1f} x  {verdict(r61['ratio'] <= 10)}")
print(f"  release 61 peak resident <= 24 MB:   {r61['rss_kb'] / 1024:.1f} MB  "
      f"{verdict(0 <= r61['rss_kb'] <= 24 * 1024)}")
print(f"  per-byte time doubled / half <= 1.3: {growth:.2f}  {verdict(growth <= 1.3)}")
PYTHON

echo
echo "pathological inputs, whole conversion in memory (bench/conversion_bench):"
"$build/bench/conversion_bench" --benchmark_filter='BM_Pathological' 2> /dev/null

# wrenbic-html on release 61 (bench/html-benchmarks.sh prints its own figures).
"$repo/bench/html-benchmarks.sh" "$build" "$lists"
