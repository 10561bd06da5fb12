#!/usr/bin/env bash
# wrenbic-html under faults and hostile neighbours, on the sample list and on release 61:
# runs killed part way, a full disk (a small tmpfs; as root only), links planted in its way,
# and races with other runs and other programs. Prints one line per case and input with what
# happened and a verdict: "ok" where nothing was lost, followed or left behind and the run
# said what went wrong, "FAULT" otherwise.
#
# Usage: tests/html/fault-cases.sh [--html BIN] [--wrenbic BIN] [--lists DIR] [--report]
#   --html     the wrenbic-html to try (default build/wrenbic-html)
#   --wrenbic  the wrenbic that converts the lists (default build/wrenbic)
#   --lists    the folder holding release-61 (default ../shared/lists beside the repository);
#              release 61 is skipped when it is absent
#   --report   exit 0 even when a case shows a fault (to print the table of another build)
# Exits 1 when a case shows a fault (unless --report).
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
html="$repo/build/wrenbic-html"
wrenbic="$repo/build/wrenbic"
lists="$repo/../shared/lists"
report=0
while [ $# -gt 0 ]; do
  case "$1" in
    --html) html="$2"; shift 2 ;;
    --wrenbic) wrenbic="$2"; shift 2 ;;
    --lists) lists="$2"; shift 2 ;;
    --report) report=1; shift ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
html="$(realpath "$html")"
wrenbic="$(realpath "$wrenbic")"
[ -x "$html" ] && [ -x "$wrenbic" ] || { echo "no $html or $wrenbic" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/wrenbic-faults.XXXXXX")"
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"  # the unprivileged planter below must reach into it

faults=0
row() {  # case, input, what happened, ok (0/1)
  local verdict=ok
  if [ "$4" != 0 ]; then verdict=FAULT; faults=$((faults + 1)); fi
  printf '%-30s %-8s %-70s %s\n' "$1" "$2" "$3" "$verdict"
}

# The lists to try: the sample, and release 61 where it is.
inputs=(sample)
mkdir -p "$work/sample"
cp "$repo"/samples/list/* "$work/sample/"
if [ -d "$lists/release-61" ]; then
  inputs+=(r61)
  mkdir -p "$work/r61"
  cp "$lists"/release-61/* "$work/r61/"
else
  echo "(release 61 not found at $lists/release-61: skipped)"
fi
for input in "${inputs[@]}"; do
  chmod -R u+w "$work/$input"
  (cd "$work/$input" && "$wrenbic" > /dev/null) || { echo "wrenbic failed on $input" >&2; exit 2; }
done

printf '%-30s %-8s %-70s %s\n' "case" "input" "what happened" "verdict"

# Temporary folders beside a site named NAME in FOLDER (any naming these runs used).
leftovers() { find "$1" -maxdepth 1 -mindepth 1 -name ".$2.*" 2>/dev/null | wc -l; }
# Waits up to 5 s for the leftovers beside a site to go (their removal may run on after the
# run that started it); prints how many stay.
settle() {
  local n
  for _ in $(seq 50); do
    n="$(leftovers "$1" "$2")"
    [ "$n" = 0 ] && break
    sleep 0.1
  done
  echo "$n"
}
# A complete site: its last file is written.
complete() { [ -f "$1/intwin.hhk" ] && [ -f "$1/index.html" ]; }
# Runs wrenbic-html in FOLDER with the rest as arguments; sets rc, err.
render() {
  local folder="$1"; shift
  err="$(cd "$folder" && "$html" "$@" 2>&1 > /dev/null)"
  rc=$?
}
first_line() { printf '%s' "$1" | head -n 1 | cut -c 1-60; }

for input in "${inputs[@]}"; do
  src="$work/$input"
  rtf="$src/intwin.rtf"
  start=$(date +%s%N)
  render "$src" -o "$src/timing" "$rtf"
  span=$(( ($(date +%s%N) - start) / 1000000 ))  # ms a render takes
  rm -rf "$src/timing"

  # Killed part way through a render over an old site: the old site or the new one is there
  # whole, and the next run removes what the killed ones left.
  d="$work/kill-$input"; mkdir "$d"
  render "$d" -o site "$rtf"
  broken=0
  for tenth in 1 2 3 4 5 6 7 8 9; do
    (cd "$d" && exec "$html" -o site "$rtf" > /dev/null 2>&1) &
    pid=$!
    sleep "$(awk -v s="$span" -v t="$tenth" 'BEGIN { printf "%.3f", s * t / 10000 }')"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    complete "$d/site" || broken=$((broken + 1))
  done
  stayed="$(leftovers "$d" site)"
  render "$d" -o site "$rtf"
  after="$(settle "$d" site)"
  row "kill -9 during a render" "$input" \
    "9 kills: $broken broken sites; $stayed leftovers, $after after the next run" \
    $(( broken + after > 0 ))

  # The old site's removal killed part way (where it runs after the render, in a process of
  # the program tried here that has the old site open): the next run removes what it left.
  render "$d" -o site "$rtf"
  killed=0
  for folder in $(find "$d" -maxdepth 1 -mindepth 1 -name '.site.*'); do
    for proc in /proc/[0-9]*; do
      [ "$proc/exe" -ef "$html" ] || continue
      for fd in "$proc"/fd/*; do
        if [ "$fd" -ef "$folder" ]; then
          kill -KILL "${proc#/proc/}" 2>/dev/null && killed=$((killed + 1))
          break
        fi
      done
    done
  done
  sleep 0.1
  stayed="$(leftovers "$d" site)"
  render "$d" -o site "$rtf"
  after="$(settle "$d" site)"
  if [ "$killed" = 0 ]; then
    row "old site's removal killed" "$input" "no removal running after the render to kill; $after leftovers" \
      $(( after > 0 ))
  else
    row "old site's removal killed" "$input" "$killed killed: $stayed leftovers, $after after the next run" \
      $(( after > 0 ))
  fi

  # A full disk: a tmpfs with room for the old site and a part of the new one.
  if [ "$(id -u)" = 0 ]; then
    m="$work/full-$input"; mkdir "$m"
    kb=$(du -sk "$d/site" | cut -f1)
    if mount -t tmpfs -o size=$((kb * 3 / 2 + 64))k tmpfs "$m" 2>/dev/null; then
      mounts+=("$m")
      cp -r "$d/site" "$m/site"
      render "$m" -o site "$rtf"
      same=0; diff -r "$d/site" "$m/site" > /dev/null && same=1
      left="$(settle "$m" site)"
      row "full disk" "$input" \
        "exit $rc, old site $([ $same = 1 ] && echo intact || echo CHANGED), $left leftovers: $(first_line "${err##*: }")" \
        $(( rc != 28 || same == 0 || left > 0 ))
      umount "$m"; mounts=()
    else
      row "full disk" "$input" "skipped: tmpfs cannot be mounted here" 0
    fi
  else
    row "full disk" "$input" "skipped: not root (a tmpfs is needed)" 0
  fi

  # A link at the output: not followed, the folder it leads to untouched, said plainly.
  d="$work/link-$input"; mkdir -p "$d/real"
  ln -s real "$d/site"
  render "$d" -o site "$rtf"
  intact=0; [ -L "$d/site" ] && [ -z "$(ls -A "$d/real")" ] && intact=1
  said=0; [[ "$err" == *"symbolic link"* ]] && said=1
  row "output is a symbolic link" "$input" "exit $rc, link and target $([ $intact = 1 ] && echo intact || echo CHANGED): $(first_line "${err#wrenbic-html: }")" \
    $(( intact == 0 || rc == 0 || said == 0 ))

  # Under umask 000 another user plants keywords.html, a link to a file of the run's user,
  # in the temporary folder as soon as it appears; the file must stay as it was.
  d="$work/plant-$input"; mkdir "$d"; chmod 777 "$d"
  echo "precious" > "$d/victim"; chmod 644 "$d/victim"
  planter=(/usr/bin/python3 -c '
import os, sys, time
folder, deadline = sys.argv[1], time.time() + 20
while time.time() < deadline:
    for name in os.listdir(folder):
        if name.startswith(".site."):
            try:
                os.symlink(os.path.join(folder, "victim"), os.path.join(folder, name, "keywords.html"))
                print("planted"); sys.exit(0)
            except OSError as e:
                print(e.strerror); sys.exit(0)
print("none")' "$d")
  if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
    planter=(setpriv --reuid=65534 --regid=65534 --clear-groups "${planter[@]}")
  fi
  "${planter[@]}" > "$d/planted" 2>&1 &
  planter_pid=$!
  sleep 0.2
  err="$(cd "$d" && umask 000 && "$html" -o site "$rtf" 2>&1 > /dev/null)"; rc=$?
  wait "$planter_pid"
  safe=0; [ "$(cat "$d/victim")" = precious ] && safe=1
  row "link planted in the folder" "$input" "planter: $(head -c 30 "$d/planted" | tr '\n' ' '); exit $rc; victim $([ $safe = 1 ] && echo intact || echo OVERWRITTEN)" \
    $(( safe == 0 ))

  # A link in the old site, to a folder elsewhere: removed with the old site, not followed.
  d="$work/inner-$input"; mkdir -p "$d/outside"
  echo keep > "$d/outside/keep"
  render "$d" -o site "$rtf"
  ln -s ../../outside "$d/site/topics/out"
  render "$d" -o site "$rtf"
  settle "$d" site > /dev/null
  kept=0; [ -f "$d/outside/keep" ] && kept=1
  row "link inside the old site" "$input" "exit $rc, the folder it leads to $([ $kept = 1 ] && echo intact || echo EMPTIED)" \
    $(( kept == 0 || rc != 0 ))

  # Two first runs at once on an absent output: both end well.
  d="$work/pairs-$input"; mkdir "$d"
  pairs=$([ "$input" = sample ] && echo 100 || echo 10)
  failed=0; reasons=""
  for i in $(seq "$pairs"); do
    (cd "$d" && "$html" -o "site$i" "$rtf" > /dev/null 2> "$d/a$i") & a=$!
    (cd "$d" && "$html" -o "site$i" "$rtf" > /dev/null 2> "$d/b$i") & b=$!
    wait $a || { failed=$((failed + 1)); reasons="$(cat "$d/a$i")"; }
    wait $b || { failed=$((failed + 1)); reasons="$(cat "$d/b$i")"; }
  done
  whole=0; for i in $(seq "$pairs"); do complete "$d/site$i" && whole=$((whole + 1)); done
  row "two first runs at once" "$input" "$failed of $((2 * pairs)) runs failed, $whole of $pairs sites whole $([ -n "$reasons" ] && echo ": $(first_line "${reasons##*: }")")" \
    $(( failed > 0 || whole != pairs ))

  # A folder of the user's own files made at the output while a run renders: kept.
  d="$work/made-$input"; mkdir "$d"
  (cd "$d" && exec "$html" -o site "$rtf" > /dev/null 2> "$d/err") & pid=$!
  for _ in $(seq 2000); do
    [ -n "$(find "$d" -maxdepth 1 -name '.site.*' -print -quit)" ] && break
    sleep 0.001
  done
  mkdir "$d/site" && echo "years of work" > "$d/site/thesis.txt"
  wait $pid; rc=$?
  settle "$d" site > /dev/null
  kept=0; [ "$(cat "$d/site/thesis.txt" 2>/dev/null)" = "years of work" ] && kept=1
  row "folder made at the output" "$input" "exit $rc, the user's file $([ $kept = 1 ] && echo kept || echo DELETED)$([ $rc != 0 ] && echo ": $(first_line "$(cat "$d/err")")")" \
    $(( kept == 0 ))
done

# The small cases, on the sample.
src="$work/sample"
rtf="$src/intwin.rtf"

d="$work/long"; mkdir "$d"
name="$(printf 's%.0s' $(seq 250))"
render "$d" -o "$name" "$rtf"
row "output name of 250 bytes" sample "exit $rc $(first_line "${err##*: }")" $(( rc != 0 ))

if [ "$(id -u)" = 0 ]; then
  d="$work/mount"; mkdir -p "$d/site"
  if mount -t tmpfs -o size=64m tmpfs "$d/site" 2>/dev/null; then
    mounts+=("$d/site")
    # The largest list there is, where rendering first shows.
    start=$(date +%s%N)
    render "$d" -o site "$work/${inputs[-1]}/intwin.rtf"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    row "output is a mount point" "${inputs[-1]}" "exit $rc after $ms ms: $(first_line "${err#wrenbic-html: }")" \
      $(( rc == 0 || ms > span / 2 ))
    umount "$d/site"; mounts=()
  else
    row "output is a mount point" sample "skipped: tmpfs cannot be mounted here" 0
  fi
else
  row "output is a mount point" sample "skipped: not root (a tmpfs is needed)" 0
fi

d="$work/closed"; mkdir "$d"
err="$(cd "$d" && "$html" -o site "$rtf" 2>&1 >&-)"; rc=$?
row "standard output closed" sample "exit $rc, $([ -n "$err" ] && echo "said: $(first_line "${err#wrenbic-html: }")" || echo "nothing said")" \
  $(( rc != 0 && ${#err} == 0 ))

d="$work/fsize"; mkdir "$d"
err="$(cd "$d" && ulimit -f 8 && "$html" -o site "$rtf" 2>&1 > /dev/null)"; rc=$?
row "file size limit (ulimit -f 8)" sample "exit $rc, $([ -n "$err" ] && echo "said: $(first_line "${err##*: }")" || echo "nothing said")" \
  $(( ${#err} == 0 ))

start=$(date +%s%N)
err="$(cd "$work" && ulimit -v 3000000 && timeout 30 "$html" -o zero /dev/zero 2>&1 > /dev/null)"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
row "/dev/zero as the source" sample "exit $rc after $ms ms: $(first_line "${err#wrenbic-html: /dev/zero: }")" \
  $(( rc != 1 || ms > 2000 ))

echo
echo "$faults case(s) with a fault"
[ "$report" = 1 ] || [ "$faults" = 0 ]
