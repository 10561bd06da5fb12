#!/usr/bin/env bash
# Prints the converter's speed and memory figures:
#   - release 61 converted in a temporary copy of its folder, in turns round after round, in
#     these settings: without worker threads (WRENBIC_THREADS=0), the same held to one
#     processor, the default run held to one processor, to two, and free, and the cat copy of
#     the same input files into one file; the median wall time and processor time (user and
#     system) of each, and whether intwin.rtf, incomplt.log, the console output and the exit
#     code are byte-identical in every setting;
#   - for the default run: median wall time, peak resident memory (from /usr/bin/time -v),
#     the time of the cat copy and the ratio of the two;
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
import hashlib
import os
import re
import statistics
import subprocess
import sys
import time

wrenbic, scratch, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
if runs < 1:
    sys.exit("RUNS must be at least 1")

# The default runs take the converter's own choice of worker threads.
default_env = {k: v for k, v in os.environ.items() if k != "WRENBIC_THREADS"}
single_env = dict(default_env, WRENBIC_THREADS="0")
allowed = sorted(os.sched_getaffinity(0))


def inputs(folder):
    # Every file in the folder is an input of the file plan; the run writes only these.
    outputs = {"intwin.rtf", "incomplt.log", "topics.swp"}
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n not in outputs)


def timed(args, cwd, stdout, env=None, processors=None):
    """Runs a program; its wall time, its CPU time (user and system) and its exit code.
    `processors` pins it to those processors, as taskset -c does."""
    pin = (lambda: os.sched_setaffinity(0, processors)) if processors else None
    start = time.perf_counter()
    child = subprocess.Popen(args, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL,
                             env=env if env is not None else default_env, preexec_fn=pin)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_utime + usage.ru_stime, child.returncode


def wall(args, cwd, stdout):
    seconds, _, code = timed(args, cwd, stdout)
    if code != 0:
        sys.exit(f"{args[0]} ended with exit code {code} in {cwd}")
    return seconds


def peak_rss_kb(folder):
    done = subprocess.run(["/usr/bin/time", "-v", wrenbic], cwd=folder, env=default_env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    return int(match.group(1)) if match else -1


def digest(path):
    if not os.path.exists(path):
        return "(missing)"
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def topics_written(folder):
    with open(os.path.join(folder, "intwin.rtf"), "rb") as rtf:
        return rtf.read().count(b"#{\\footnote{#} ")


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
    # The ratio of each round's pair, so that a drift of the machine's speed cancels out.
    ratios = [w / c for w, c in zip(convert, cat)]
    return {
        "name": name, "files": len(files), "bytes": size, "topics": topics_written(folder),
        "convert": statistics.median(convert), "convert_min": min(convert),
        "convert_max": max(convert), "cat": statistics.median(cat),
        "ratio": statistics.median(ratios), "rss_kb": peak_rss_kb(folder),
    }


def cpu_list(processors):
    return ",".join(str(p) for p in processors)


# The settings compared on release 61, in turns: (label, environment, processors or None).
settings = [("single", "WRENBIC_THREADS=0", single_env, None),
            ("single-1", f"WRENBIC_THREADS=0, taskset -c {allowed[0]}", single_env, allowed[:1]),
            ("pinned-1", f"default, taskset -c {allowed[0]}", default_env, allowed[:1])]
if len(allowed) >= 2:
    settings.append(("pinned-2", f"default, taskset -c {cpu_list(allowed[:2])}", default_env,
                     allowed[:2]))
settings.append(("default", "default", default_env, None))


def measure_settings(name):
    """Every setting and the cat copy in turns, round after round; what each run wrote is
    compared with the first run's."""
    folder = os.path.join(scratch, name)
    files = inputs(folder)
    size = sum(os.path.getsize(f) for f in files)
    copy = os.path.join(scratch, name + ".cat")
    figures = {key: {"wall": [], "cpu": []} for key, *_ in settings + [("cat",)]}
    reference, differences = None, []
    for i in range(runs + 1):  # the first round warms the caches and is not counted
        for key, label, env, processors in settings:
            # The first round keeps the console output to compare it; the timed ones drop it.
            console = os.path.join(scratch, f"{name}.{key}.console")
            with open(console if i == 0 else os.devnull, "wb") as out:
                seconds, cpu, code = timed([wrenbic], folder, out, env, processors)
            got = {"exit code": code,
                   "intwin.rtf": digest(os.path.join(folder, "intwin.rtf")),
                   "incomplt.log": digest(os.path.join(folder, "incomplt.log"))}
            if i == 0:
                got["console"] = digest(console)
                os.remove(console)
            if reference is None:
                reference = got
            for what, value in got.items():
                if value != reference[what]:
                    differences.append(f"{label}, round {i}: {what}")
            if i > 0:
                figures[key]["wall"].append(seconds)
                figures[key]["cpu"].append(cpu)
        with open(copy, "wb") as out:
            seconds, cpu, _ = timed(["cat", *files], folder, out)
        if i > 0:
            figures["cat"]["wall"].append(seconds)
            figures["cat"]["cpu"].append(cpu)
    os.remove(copy)
    return figures, differences, size, len(files), reference["exit code"]


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(figures, a, b, what="wall"):
    """The median of the rounds' ratios a / b, so that a drift of the machine's speed cancels
    out; nothing when either setting was not run."""
    if a not in figures or b not in figures:
        return None
    return median([x / y for x, y in zip(figures[a][what], figures[b][what])])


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
print(f"{processors} processors, {len(allowed)} allowed to these runs: the default run takes "
      f"one fewer worker threads (at most the converter's cap, fewer under a cgroup CPU limit)")
print()

figures, differences, size, file_count, exit_code = measure_settings("release-61")
folder = os.path.join(scratch, "release-61")
print(f"release 61 in turns, medians of {runs} rounds (exit code {exit_code}):")
print(f"  {'':40} {'wall ms':>9} {'CPU ms':>9}")
for key, label, *_ in settings + [("cat", "cat copy of the same inputs")]:
    print(f"  {label:40} {median(figures[key]['wall']) * 1e3:9.1f} "
          f"{median(figures[key]['cpu']) * 1e3:9.1f}")
if differences:
    print("  !!! OUTPUTS DIFFER between the settings (intwin.rtf, incomplt.log, console output,")
    print("  !!! exit code, each against the first run's):")
    for d in differences:
        print(f"  !!!   {d}")
else:
    print("  intwin.rtf, incomplt.log, console output and exit code: byte-identical in every "
          "setting")
print()

wall_default = figures["default"]["wall"]
r61 = {
    "name": "release-61", "files": file_count, "bytes": size, "topics": topics_written(folder),
    "convert": median(wall_default), "convert_min": min(wall_default),
    "convert_max": max(wall_default), "cat": median(figures["cat"]["wall"]),
    "ratio": ratio(figures, "default", "cat"), "rss_kb": peak_rss_kb(folder),
}
results = {"release-61": r61}
results.update({name: measure(name) for name in ("half", "doubled")})
for r in results.values():
    show(r)
    print()

half, doubled = results["half"], results["doubled"]
growth = (doubled["convert"] / doubled["bytes"]) / (half["convert"] / half["bytes"])
print(f"time per input byte, doubled / half: {growth:.2f}")
print()


def target(text, value, limit, unit="x"):
    if value is None:
        print(f"  {text:52} not measured")
        return
    shown = f"{value:.2f} x" if unit == "x" else f"{value:.1f} {unit}"
    print(f"  {text:52} {shown:>8}  {verdict(value <= limit)}")


print("targets (reported, not enforced):")
target("release 61 within 10 x the cat copy:", r61["ratio"], 10)
target("release 61 peak resident <= 24 MB:",
       r61["rss_kb"] / 1024 if r61["rss_kb"] >= 0 else None, 24, "MB")
target("per-byte time doubled / half <= 1.3:", growth, 1.3)
target("1 processor: wall <= 1.10 x single-threaded on it:",
       ratio(figures, "pinned-1", "single-1"), 1.10)
target("2 processors: wall <= 0.90 x single-threaded:", ratio(figures, "pinned-2", "single"),
       0.90)
target("unpinned: CPU <= 1.6 x single-threaded CPU:",
       ratio(figures, "default", "single", "cpu"), 1.6)
target("unpinned: wall <= 5 x the cat copy:", ratio(figures, "default", "cat"), 5)
print(f"  {'outputs byte-identical in every setting:':52} "
      f"{'yes' if not differences else 'NO':>8}  {verdict(not differences)}")
PYTHON

echo
echo "pathological inputs, whole conversion in memory (bench/conversion_bench):"
"$build/bench/conversion_bench" --benchmark_filter='BM_Pathological' 2> /dev/null

# wrenbic-html on release 61 (bench/html-benchmarks.sh prints its own figures).
"$repo/bench/html-benchmarks.sh" "$build" "$lists"
