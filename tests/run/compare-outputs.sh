#!/usr/bin/env bash
# Runs two wrenbic binaries over the same inputs and fails when their outputs differ: the
# console output (with the free-memory figure of the progress lines masked, as it is read
# from the system), intwin.rtf, incomplt.log and the exit code. The inputs:
#   - the sample list (samples/list);
#   - the list releases in the lists folder, under their own names and under upper-case ones;
#   - the pathological inputs, as tests/tools/write_pathological_inputs writes them;
#   - the conversion fuzzer's seeds: each sample list file as interrup.lst beside the
#     sample's interrup.1st, int_keys.txt and int_bold.txt.
#
# Usage: tests/run/compare-outputs.sh REFERENCE NEW [WRITER] [LISTS]
#   REFERENCE, NEW  the two wrenbic programs
#   WRITER          write_pathological_inputs (default: tests/ in NEW's build folder)
#   LISTS           the folder of the list releases (default ../shared/lists beside the
#                   repository; releases that are absent are skipped)
# Environment: CASES, a grep pattern that picks the cases to run by name.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[ $# -ge 2 ] || { sed -n '2,17p' "$0" >&2; exit 2; }
ref="$(realpath "$1")"
new="$(realpath "$2")"
writer="${3:-$(dirname "$new")/tests/write_pathological_inputs}"
lists="${4:-$repo/../shared/lists}"
pick="${CASES:-.}"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/wrenbic-compare.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/inputs"

# Each case is a folder of inputs in $scratch/inputs.
sample="$repo/samples/list"
cp -r "$sample" "$scratch/inputs/sample"
for release in "$lists"/release-*; do
  [ -d "$release" ] || continue
  name="$(basename "$release")"
  cp -r "$release" "$scratch/inputs/$name"
  mkdir "$scratch/inputs/$name-upper"
  for f in "$release"/*; do
    b="$(basename "$f")"
    cp "$f" "$scratch/inputs/$name-upper/${b^^}"
  done
done
if [ -x "$writer" ]; then
  mkdir "$scratch/pathological"
  "$writer" "$scratch/pathological"
  for d in "$scratch/pathological"/*; do mv "$d" "$scratch/inputs/pathological-$(basename "$d")"; done
else
  echo "no $writer: the pathological inputs are not compared" >&2
fi
for f in "$sample"/*; do
  case "$(basename "$f")" in int_keys.txt | int_bold.txt | interrup.1st) continue ;; esac
  d="$scratch/inputs/seed-$(basename "$f")"
  mkdir "$d"
  cp "$f" "$d/interrup.lst"
  cp "$sample/interrup.1st" "$sample/int_keys.txt" "$sample/int_bold.txt" "$d/"
done
chmod -R u+w "$scratch/inputs"

# Runs one program in a copy of a case's folder; what it gave goes to $out.
run() {
  local program="$1" input="$2" out="$3"
  mkdir -p "$out"
  cp -r "$input" "$out/folder"
  local code=0
  (cd "$out/folder" && "$program" > "$out/console.raw" 2> /dev/null) || code=$?
  echo "$code" > "$out/exit-code"
  sed -E 's/ mem - +[0-9-]+/ mem - N/g' "$out/console.raw" > "$out/console"
  for f in intwin.rtf incomplt.log; do
    if [ -e "$out/folder/$f" ]; then cp "$out/folder/$f" "$out/$f"; else echo "(missing)" > "$out/$f"; fi
  done
  [ ! -e "$out/folder/topics.swp" ] || echo "topics.swp left behind" >> "$out/exit-code"
  rm -rf "$out/folder"
}

failed=0
count=0
for input in "$scratch/inputs"/*; do
  name="$(basename "$input")"
  echo "$name" | grep -q -- "$pick" || continue
  count=$((count + 1))
  run "$ref" "$input" "$scratch/ref/$name" &
  run "$new" "$input" "$scratch/new/$name"
  wait
  different=()
  for f in console intwin.rtf incomplt.log exit-code; do
    cmp -s "$scratch/ref/$name/$f" "$scratch/new/$name/$f" || different+=("$f")
  done
  if [ ${#different[@]} -eq 0 ]; then
    echo "same       $name"
  else
    echo "DIFFERENT  $name: ${different[*]}"
    failed=1
  fi
  rm -rf "$scratch/ref/$name" "$scratch/new/$name"
done
if [ "$failed" -ne 0 ]; then
  echo "outputs differ"
  exit 1
fi
echo "all $count cases byte-identical"
