#!/usr/bin/env bash
# Runs a wrenbic binary through the faults a user may meet, on the sample list and on a real
# release, and prints one line per case: what the run did, and what it left in the folder.
#
#   tests/run/fault-cases.sh [--check] WRENBIC [LISTS]
#
# LISTS is the folder of the list releases (default ../shared/lists beside the checkout);
# release 61 is used when it is there, the sample list always. Each case runs in a fresh copy
# of the list that holds an older intwin.rtf and incomplt.log. A case is "ok" when the run
# left those whole or replaced them with the complete new ones (a run with exit code 0),
# left no scratch or temporary file of its own, followed no link, did not hang, and ended
# with its own report rather than killed by the system; a killed run (the kill cases) counts
# as ok when it left the folder so. With --check the script fails unless every case is ok.
#
# Cases: kill (SIGTERM, SIGINT, SIGHUP during the run), a closed pipe (| head -c1), a full
# disk (a small tmpfs; run as root only, skipped otherwise), the file size limit (ulimit -f),
# links planted at topics.swp, intwin.rtf and incomplt.log (before and during the run), two
# runs at once, a list file cut short while it is read, a stale scratch file and temporary
# files left by a killed run, standard output closed, and a list file that is a named pipe.
set -uo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--check] WRENBIC [LISTS]" >&2; exit 2; }
wrenbic=$(realpath "$1")
here=$(cd "$(dirname "$0")/../.." && pwd)
lists=${2:-$here/../shared/lists}
[ -x "$wrenbic" ] || { echo "no program $wrenbic" >&2; exit 2; }

work=$(mktemp -d /tmp/wrenbic-fault-cases-XXXXXX)
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

old_doc="an older document"
old_log="an older log"
failures=0
printf '%-8s %-30s %-4s %s\n' list case ok outcome

# The lists: the sample always, release 61 where it is.
declare -A sources=([sample]="$here/samples/list")
names=(sample)
if [ -d "$lists/release-61" ]; then
  sources[release-61]="$lists/release-61"
  names+=(release-61)
else
  echo "(no $lists/release-61: the sample only)"
fi

# A fresh copy of list $1 in $2, with the older outputs in place.
fresh() {
  rm -rf "$2" && mkdir -p "$2" && cp -r "${sources[$1]}"/. "$2"/
  printf '%s' "$old_doc" > "$2/intwin.rtf"
  printf '%s\n' "$old_log" > "$2/incomplt.log"
}

# How the last run ended: "exit N" or "killed by SIG".
how() {
  if [ "$1" -gt 128 ] && [ "$1" -lt 160 ]; then
    echo "killed by SIG$(kill -l $(($1 - 128)))"
  else
    echo "exit $1"
  fi
}

# What the folder $2 of list $1 holds after a run that ended with status $3: the verdict in
# $verdict and a description in $state.
judge() {
  local list=$1 dir=$2 status=$3
  local doc log left=() bad=""
  if [ ! -e "$dir/intwin.rtf" ]; then doc="missing"
  elif [ "$(cat "$dir/intwin.rtf")" = "$old_doc" ]; then doc="old"
  elif cmp -s "$dir/intwin.rtf" "$work/normal-$list/intwin.rtf"; then doc="new"
  elif [ "$status" -eq 0 ] && [ "$(tail -c1 "$dir/intwin.rtf")" = "}" ]; then doc="complete, other input"
  else doc="partial ($(stat -c %s "$dir/intwin.rtf") bytes)"; fi
  if [ ! -e "$dir/incomplt.log" ]; then log="missing"
  elif [ "$(cat "$dir/incomplt.log")" = "$old_log" ]; then log="old"
  elif cmp -s "$dir/incomplt.log" "$work/normal-$list/incomplt.log"; then log="new"
  else log="other"; fi
  for f in "$dir"/topics.swp "$dir"/intwin.rtf.*.tmp "$dir"/incomplt.log.*.tmp; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    case " ${keep:-} " in *" $(basename "$f") "*) continue ;; esac
    left+=("$(basename "$f")")
  done
  if [ "$status" -eq 0 ]; then
    [[ "$doc" = new || "$doc" = complete* ]] && [ "$log" != old ] && [ "$log" != missing ] ||
      bad="exit 0 without complete outputs"
  elif ! { [ "$doc" = old ] && [ "$log" = old ]; }; then
    bad="old outputs lost"
  fi
  [ ${#left[@]} -eq 0 ] || bad="${bad:+$bad, }files left behind"
  if [ -e "$work/victim" ] && [ "$(cat "$work/victim")" != "precious" ]; then
    bad="${bad:+$bad, }victim written"
  fi
  state="doc $doc, log $log"
  [ ${#left[@]} -eq 0 ] || state="$state, left ${left[*]}"
  verdict=ok
  [ -z "$bad" ] || { verdict=FAIL; state="$state; $bad"; }
}

# One line of the table; `extra` adds to the outcome, `expect_report` fails a case whose run
# was killed by the system instead of reporting.
row() {
  local list=$1 name=$2 status=$3 outcome
  outcome="$(how "$status"); $state${extra:+; $extra}"
  if [ "${expect_report:-0}" = 1 ] && [ "$status" -gt 128 ]; then
    verdict=FAIL
    outcome="$outcome; no report"
  fi
  [ "$verdict" = ok ] || failures=$((failures + 1))
  printf '%-8s %-30s %-4s %s\n' "${list#release-}" "$name" "$verdict" "$outcome"
  extra="" expect_report=0 keep=""
}

# Runs the program in $1 with a time limit, output to $2; status in $status.
run_in() {
  (cd "$1" && timeout -k 5 120 "$wrenbic" > "${2:-/dev/null}" 2>&1)
  status=$?
}

# The last line the run printed (its report), without progress text.
last_line() { tr '\r' '\n' < "$1" | grep -v '^ *$' | tail -n 1; }

# Runs the program in $1 with its standard output into a pipe of one page, partly filled,
# that is not read at first: once the pipe is full the run waits there (a release fills it while it reads the
# list, the sample when it prints its last lines, after the document is written but before it
# takes the old one's place). Then runs the shell command $2 (with $PID set), reads the pipe
# to its end and sets $status as the shell would.
held_run() {
  status=$(python3 - "$1" "$wrenbic" "$2" <<'PYTHON'
import fcntl, glob, os, subprocess, sys, time
folder, program, action = sys.argv[1:4]
read_end, write_end = os.pipe()
F_SETPIPE_SZ = 1031
fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
# An eighth of the pipe taken already: the sample's 4 KB of output then do not fit.
os.write(write_end, b"\n" * 512)
run = subprocess.Popen([program], cwd=folder, stdout=write_end, stderr=subprocess.DEVNULL)
os.close(write_end)
deadline = time.time() + 20
while run.poll() is None and time.time() < deadline:
    waits = []
    for path in glob.glob(f"/proc/{run.pid}/task/*/wchan"):
        try:
            waits.append(open(path).read())
        except OSError:
            pass
    if "pipe_write" in waits:
        break
    time.sleep(0.01)
subprocess.run(["bash", "-c", action], env=dict(os.environ, PID=str(run.pid)), cwd=folder)
while os.read(read_end, 65536):
    pass
code = run.wait()
print(128 - code if code < 0 else code)
PYTHON
)
}

for list in "${names[@]}"; do
  # The complete outputs a normal run gives, to tell complete from partial.
  mkdir -p "$work/normal-$list"
  cp -r "${sources[$list]}"/. "$work/normal-$list"/
  run_in "$work/normal-$list" "$work/normal-$list.out"
  d=$work/case
  rm -f "$work/victim"

  fresh "$list" "$d"; run_in "$d"
  judge "$list" "$d" "$status"; row "$list" "normal run" "$status"

  for sig in TERM INT HUP; do
    fresh "$list" "$d"
    held_run "$d" "kill -$sig \$PID"
    [ "$status" -eq 0 ] && extra="ended before the signal came"
    judge "$list" "$d" "$status"; row "$list" "kill -$sig during the run" "$status"
  done

  fresh "$list" "$d"
  status=$(cd "$d" && { timeout -k 5 120 "$wrenbic" 2>/dev/null | head -c1 > /dev/null; echo "${PIPESTATUS[0]}"; })
  judge "$list" "$d" "$status"; row "$list" "| head -c1 (closed pipe)" "$status"

  if [ "$(id -u)" -eq 0 ]; then
    # Room for the list (a page or more a file), not for the document.
    size=$(du -sk --apparent-size "${sources[$list]}" | awk '{print $1}')
    files=$(find "${sources[$list]}" -type f | wc -l)
    room=$((size + files * 4 + 24))
    [ "$list" = sample ] || room=$((size + files * 4 + 4096))
    rm -rf "$d" && mkdir -p "$d"
    if mount -t tmpfs -o size=${room}k tmpfs "$d" 2>/dev/null; then
      mounted+=("$d")
      cp -r "${sources[$list]}"/. "$d"/
      printf '%s' "$old_doc" > "$d/intwin.rtf"
      printf '%s\n' "$old_log" > "$d/incomplt.log"
      run_in "$d" "$work/out"
      judge "$list" "$d" "$status"
      extra="\"$(last_line "$work/out")\"" expect_report=1
      row "$list" "full disk (tmpfs ${room}k)" "$status"
      umount "$d"
      unset 'mounted[-1]'
    else
      printf '%-8s %-30s %-4s %s\n' "${list#release-}" "full disk" "-" "skipped: no tmpfs here"
    fi
  else
    printf '%-8s %-30s %-4s %s\n' "${list#release-}" "full disk" "-" "skipped: not root"
  fi

  fresh "$list" "$d"
  # The limit holds for the program alone, not for the file its output goes to.
  status=$(cd "$d" && { (ulimit -f 64 && exec timeout -k 5 120 "$wrenbic" 2>&1) | cat > "$work/out"
    echo "${PIPESTATUS[0]}"; })
  judge "$list" "$d" "$status"
  extra="\"$(last_line "$work/out")\"" expect_report=1
  row "$list" "ulimit -f 64" "$status"

  for name in topics.swp intwin.rtf incomplt.log; do
    fresh "$list" "$d"
    printf precious > "$work/victim"
    rm -f "$d/$name" && ln -s "$work/victim" "$d/$name"
    run_in "$d"
    # The link itself may stay (no run replaced it) or be replaced; the victim must be whole.
    [ -L "$d/$name" ] && extra="link stays"
    if [ "$name" != topics.swp ] && [ -L "$d/$name" ]; then
      # An output that is still the link counts as the old one.
      rm "$d/$name"
      if [ "$name" = intwin.rtf ]; then printf '%s' "$old_doc" > "$d/$name"; else printf '%s\n' "$old_log" > "$d/$name"; fi
    fi
    [ "$name" = topics.swp ] && [ -L "$d/$name" ] && rm "$d/$name"
    judge "$list" "$d" "$status"; row "$list" "ln -s victim $name" "$status"
    rm -f "$work/victim"
  done

  if [ "$list" != sample ]; then
    # Links planted while the run is under way, where it will write.
    fresh "$list" "$d"
    printf precious > "$work/victim"
    held_run "$d" "for name in topics.swp intwin.rtf incomplt.log; do
      rm -f \$name && ln -s '$work/victim' \$name; done"
    for name in intwin.rtf incomplt.log; do
      if [ -L "$d/$name" ]; then
        rm "$d/$name"
        if [ "$name" = intwin.rtf ]; then printf '%s' "$old_doc" > "$d/$name"; else printf '%s\n' "$old_log" > "$d/$name"; fi
      fi
    done
    [ -L "$d/topics.swp" ] && rm "$d/topics.swp" && extra="link at topics.swp stays"
    judge "$list" "$d" "$status"; row "$list" "links planted during the run" "$status"
    rm -f "$work/victim"

    # The list file that the run has mapped, cut short while the run reads it.
    fresh "$list" "$d"
    held_run "$d" "f=\$(awk -v d='$d/' 'index(\$6, d) == 1 {print \$6; exit}' /proc/\$PID/maps)
      [ -n \"\$f\" ] && : > \"\$f\""
    judge "$list" "$d" "$status"
    row "$list" "list file cut short" "$status"
  fi

  # Two runs at once in one folder.
  fresh "$list" "$d"
  (cd "$d" && timeout -k 5 120 "$wrenbic" > "$work/out1" 2>&1) &
  first=$!
  (cd "$d" && timeout -k 5 120 "$wrenbic" > "$work/out2" 2>&1)
  second=$?
  wait "$first"
  first=$?
  status=$((first > second ? first : second))
  judge "$list" "$d" "$status"
  if [ "$status" -ne 0 ] && [ "$(cat "$d/intwin.rtf" 2>/dev/null)" != "$old_doc" ]; then
    # One run may succeed and the other fail: the folder then holds the complete outputs.
    cmp -s "$d/intwin.rtf" "$work/normal-$list/intwin.rtf" && [ "$verdict" = FAIL ] &&
      [[ "$state" != *left* ]] && verdict=ok
  fi
  extra="exits $first and $second"
  row "$list" "two runs at once" "$status"

  # Leftovers of a killed run: a stale scratch file, temporary outputs of a process that is
  # gone, and one of a process that lives (kept).
  fresh "$list" "$d"
  sh -c 'exit 0' & gone=$!; wait "$gone"
  printf stale > "$d/topics.swp"
  printf stale > "$d/intwin.rtf.$gone.tmp"
  printf stale > "$d/incomplt.log.$gone.tmp"
  printf live > "$d/intwin.rtf.$$.tmp"
  keep="intwin.rtf.$$.tmp"
  run_in "$d"
  judge "$list" "$d" "$status"
  [ -e "$d/intwin.rtf.$$.tmp" ] || { verdict=FAIL; state="$state, a live run's file removed"; }
  row "$list" "leftovers of a killed run" "$status"

  fresh "$list" "$d"
  (cd "$d" && timeout -k 5 120 "$wrenbic" >&-)
  status=$?
  judge "$list" "$d" "$status"; row "$list" "standard output closed" "$status"

  fresh "$list" "$d"
  for f in "$d"/ports.lst "$d"/PORTS.LST; do [ -e "$f" ] && rm "$f"; done
  mkfifo "$d/ports.lst"
  (cd "$d" && timeout -k 5 20 "$wrenbic" > "$work/out" 2>&1)
  status=$?
  rm -f "$d/ports.lst"
  judge "$list" "$d" "$status"
  [ "$status" -eq 124 ] || [ "$status" -eq 137 ] && extra="hangs (stopped after 20 s)"
  grep -q 'ports.lst is not a regular file' "$work/out" && extra="\"ports.lst is not a regular file - skipped\""
  row "$list" "ports.lst a named pipe" "$status"
done

echo "cases that failed: $failures"
[ "$check" -eq 0 ] || [ "$failures" -eq 0 ]
