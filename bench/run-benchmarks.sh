#!/usr/bin/env bash
# Prints the converter's speed and memory figures:
#   - release 61 converted in a temporary copy of its folder, in turns round after round, in
#     these settings: WRENBIC_THREADS=0, the same held to one processor, the default run held
#     to one processor, to two and free, and the cat copy of the same input files into one
#     file; the median wall time, processor time (user and system), peak resident memory and
#     bytes taken in by read calls of each, and whether intwin.rtf, incomplt.log, the console
#     output and the exit code are byte-identical in every setting;
#   - the same list tripled (every input file three times over), WRENBIC_THREADS=0 and
#     default in turns with its cat copy: the cost per input byte and the bytes read per input
#     byte, each beside the list's;
#   - beside cat, the least a conversion can cost (bench/copy_floor): the inputs read in
#     128 KiB blocks, their lines found with memchr and copied out to the document's size,
#     once into a new file and once replaced as the converter replaces its outputs (written
#     under a temporary name, flushed, renamed over the old file);
#   - the pathological inputs, through bench/conversion_bench.
# The targets are printed next to the figures; nothing here fails when one is missed.
#
# Usage: bench/run-benchmarks.sh [build-folder] [lists-folder]
#   build-folder  default build-bench in the repository, configured with the "bench" preset
#                 when it does not exist yet (CXX and CXXFLAGS are honoured then)
#   lists-folder  default ../shared/lists beside the repository; must hold release-61
# Environment: RUNS (timed rounds per input, default 7); WRENBIC, a wrenbic program to time
# instead of the one built (another build, for a before and after; nothing is built then and
# the pathological inputs and the site renderer are not timed).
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

wrenbic="${WRENBIC:-}"
if [ -z "$wrenbic" ]; then
  # Build the converter and the benchmark program; show the log only when that fails.
  log="$(mktemp "${TMPDIR:-/tmp}/wrenbic-build.XXXXXX")"
  if ! { [ -f "$build/CMakeCache.txt" ] || (cd "$repo" && cmake --preset bench -B "$build"); } \
    > "$log" 2>&1 || ! cmake --build "$build" --target wrenbic conversion_bench copy_floor >> "$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "building in $build failed (log: $log)" >&2
    exit 1
  fi
  rm -f "$log"
  wrenbic="$build/wrenbic"
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/wrenbic-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The two folders: the release as it is, and tripled (every file three times over).
mkdir "$scratch/release-61" "$scratch/tripled"
cp "$release"/* "$scratch/release-61/"
for f in "$release"/*; do
  cat "$f" "$f" "$f" > "$scratch/tripled/$(basename "$f")"
done
chmod -R u+w "$scratch"

floor="$build/bench/copy_floor"
[ -x "$floor" ] || floor=""

python3 - "$wrenbic" "$scratch" "$runs" "$floor" <<'PYTHON'
import hashlib
import os
import statistics
import subprocess
import sys
import time

wrenbic, scratch, runs, floor = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
if runs < 1:
    sys.exit("RUNS must be at least 1")

# The default runs leave WRENBIC_THREADS unset; the single-threaded ones set it to 0.
default_env = {k: v for k, v in os.environ.items() if k != "WRENBIC_THREADS"}
single_env = dict(default_env, WRENBIC_THREADS="0")
allowed = sorted(os.sched_getaffinity(0))


def inputs(folder):
    # Every file in the folder is an input of the file plan; the run writes only these.
    outputs = {"intwin.rtf", "incomplt.log", "topics.swp", "copy_floor.out"}
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n not in outputs)


def bytes_read_so_far():
    """The bytes this process and the children it has reaped took in by read calls (the
    kernel adds a reaped child's figures to its parent's)."""
    with open("/proc/self/io") as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


def timed(args, cwd, stdout, env=None, processors=None):
    """Runs a program: its wall time, CPU time (user and system), peak resident memory in KB,
    bytes read and exit code. `processors` pins it to those processors, as taskset -c does."""
    pin = (lambda: os.sched_setaffinity(0, processors)) if processors else None
    before = bytes_read_so_far()
    start = time.perf_counter()
    child = subprocess.Popen(args, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL,
                             env=env if env is not None else default_env, preexec_fn=pin)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    read = bytes_read_so_far() - before
    return {"wall": seconds, "cpu": usage.ru_utime + usage.ru_stime, "read": read,
            "code": os.waitstatus_to_exitcode(status)}


def peak_rss_kb(args, cwd, env=None, processors=None):
    """The peak resident memory of a run, from /usr/bin/time (the child of a fork of this
    process would count this process's memory as its own until it runs the program)."""
    pinned = ["taskset", "-c", cpu_list(processors)] if processors else []
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *pinned, *args], cwd=cwd,
                          env=env if env is not None else default_env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1])


def digest(path):
    if not os.path.exists(path):
        return "(missing)"
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def median(values):
    return statistics.median(values) if values else float("nan")


def cpu_list(processors):
    return ",".join(str(p) for p in processors)


def measure(name, settings):
    """Every setting and the cat copy in turns, round after round; what each run wrote is
    compared with the first run's."""
    folder = os.path.join(scratch, name)
    files = inputs(folder)
    size = sum(os.path.getsize(f) for f in files)
    copy = os.path.join(scratch, name + ".cat")
    floors = [("floor", [floor]), ("floor-replace", [floor, "--replace"])] if floor else []
    figures = {key: [] for key, *_ in settings + [("cat",)] + floors}
    reference, differences = None, []
    for i in range(runs + 1):  # the first round warms the caches and is not counted
        for key, label, env, processors in settings:
            # The first round keeps the console output to compare it; the timed ones drop it.
            console = os.path.join(scratch, f"{name}.{key}.console")
            with open(console if i == 0 else os.devnull, "wb") as out:
                run = timed([wrenbic], folder, out, env, processors)
            got = {"exit code": run["code"],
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
                figures[key].append(run)
        with open(copy, "wb") as out:
            run = timed(["cat", *files], folder, out)
        if i > 0:
            figures["cat"].append(run)
        document = str(os.path.getsize(os.path.join(folder, "intwin.rtf")))
        for key, program in floors:
            run = timed([*program, document, *files], folder, subprocess.DEVNULL)
            if i > 0:
                figures[key].append(run)
    # Peak memory, measured apart in one more round.
    for key, label, env, processors in settings:
        rss = peak_rss_kb([wrenbic], folder, env, processors)
        for run in figures[key]:
            run["rss"] = rss
    with open(copy, "wb") as out:
        rss = peak_rss_kb(["cat", *files], folder)
    for run in figures["cat"]:
        run["rss"] = rss
    for key, program in floors:
        rss = peak_rss_kb([*program, document, *files], folder)
        for run in figures[key]:
            run["rss"] = rss
    os.remove(copy)
    if floors:
        os.remove(os.path.join(folder, "copy_floor.out"))
    return {"figures": figures, "differences": differences, "bytes": size, "files": len(files),
            "exit code": reference["exit code"]}


def med(result, key, what):
    return median([run[what] for run in result["figures"][key]])


def ratio(result, a, b, what="wall"):
    """The median of the rounds' ratios a / b, so that a drift of the machine's speed cancels
    out; nothing when either setting was not run."""
    f = result["figures"]
    if a not in f or b not in f:
        return None
    return median([x[what] / y[what] for x, y in zip(f[a], f[b])])


def show(title, result, settings):
    print(f"{title}: {result['files']} input files, {result['bytes'] / 1e6:.2f} MB, "
          f"medians of {runs} rounds (exit code {result['exit code']}):")
    print(f"  {'':40} {'wall ms':>8} {'CPU ms':>8} {'/ cat':>6} {'peak MB':>8} {'read/in':>8}")
    rows = settings + [("cat", "cat copy of the same inputs")]
    if "floor" in result["figures"]:
        rows += [("floor", "least copy to the document's size"),
                 ("floor-replace", "the same, flushed and renamed over")]
    for key, label, *_ in rows:
        print(f"  {label:40} {med(result, key, 'wall') * 1e3:8.1f} "
              f"{med(result, key, 'cpu') * 1e3:8.1f} {ratio(result, key, 'cat'):6.2f} "
              f"{med(result, key, 'rss') / 1024:8.1f} "
              f"{med(result, key, 'read') / result['bytes']:8.2f}")
    if result["differences"]:
        print("  !!! OUTPUTS DIFFER between the settings (intwin.rtf, incomplt.log, console "
              "output, exit code, each against the first run's):")
        for d in result["differences"]:
            print(f"  !!!   {d}")
    else:
        print("  intwin.rtf, incomplt.log, console output and exit code: byte-identical in "
              "every setting")
    print()


single = ("single", "WRENBIC_THREADS=0", single_env, None)
settings = [single,
            ("single-1", f"WRENBIC_THREADS=0, taskset -c {allowed[0]}", single_env, allowed[:1]),
            ("pinned-1", f"default, taskset -c {allowed[0]}", default_env, allowed[:1])]
if len(allowed) >= 2:
    settings.append(("pinned-2", f"default, taskset -c {cpu_list(allowed[:2])}", default_env,
                     allowed[:2]))
settings.append(("default", "default", default_env, None))
tripled_settings = [single, ("default", "default", default_env, None)]

processors = os.cpu_count() or 1
print(f"{processors} processors, {len(allowed)} allowed to these runs")
print()
r61 = measure("release-61", settings)
show("release 61", r61, settings)
tripled = measure("tripled", tripled_settings)
show("release 61 tripled", tripled, tripled_settings)


def per_byte(result, key, what):
    return med(result, key, what) / result["bytes"]


def target(text, value, limit, aim=None, unit="x"):
    if value is None:
        print(f"  {text:58} not measured")
        return
    shown = f"{value:.2f} x" if unit == "x" else f"{value:.1f} {unit}"
    verdict = "met" if value <= limit else "MISSED"
    if aim is not None and value <= limit:
        verdict += " (aim met)" if value <= aim else " (aim missed)"
    print(f"  {text:58} {shown:>8}  {verdict}")


keys = [key for key, *_ in settings]
slowest = max(ratio(r61, key, "cat") for key in keys if key != "single-1")
peak = max(med(r61, key, "rss") for key in keys) / 1024
print("targets on release 61 (reported, not enforced):")
target("single-threaded wall <= 3.5 x the cat copy (aim 3):", ratio(r61, "single", "cat"), 3.5, 3)
target("slowest of single, default, pinned to 1 and 2 <= 4 x cat:", slowest, 4)
target("default run's CPU <= 1.2 x the single-threaded run's:",
       ratio(r61, "default", "single", "cpu"), 1.2)
target("peak resident, every setting <= 12 MB (aim 8):", peak, 12, 8, "MB")
for key, label in (("single", "single-threaded"), ("default", "default")):
    target(f"tripled, {label}: cost per byte <= 1.15 x the list's:",
           per_byte(tripled, key, "wall") / per_byte(r61, key, "wall"), 1.15)
    target(f"tripled, {label}: bytes read per byte <= 1.2 x the list's:",
           per_byte(tripled, key, "read") / max(per_byte(r61, key, "read"), 1e-9), 1.2)
same = not r61["differences"] and not tripled["differences"]
print(f"  {'outputs byte-identical in every setting:':58} {'yes' if same else 'NO':>8}  "
      f"{'met' if same else 'MISSED'}")
PYTHON

[ -z "${WRENBIC:-}" ] || exit 0
echo
echo "pathological inputs, whole conversion in memory (bench/conversion_bench):"
"$build/bench/conversion_bench" --benchmark_filter='BM_Pathological' 2> /dev/null

# wrenbic-html on release 61 (bench/html-benchmarks.sh prints its own figures).
"$repo/bench/html-benchmarks.sh" "$build" "$lists"
