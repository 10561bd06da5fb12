#!/usr/bin/env bash
# The two commands of the README, with the set-up they need on a Debian machine:
#
#   ./dev.sh sample   builds wrenbic and wrenbic-html, converts a copy of samples/list and
#                     renders its site (build/sample/intwin.rtf, build/sample/intwin-html/)
#   ./dev.sh test     builds everything and runs every test
#
# Debian packages that are missing are installed first when this runs as root; otherwise the
# one apt-get command that installs them is printed and nothing else is done. CI runs the same
# script (.ci/run).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  echo "usage: $0 sample|test" >&2
  exit 2
}
[ $# -eq 1 ] || usage

# What building needs (the default preset builds the tests, so GoogleTest too).
build_packages=(cmake ninja-build g++ libgtest-dev libsqlite3-dev)
# What the tests use besides: an RTF reader, and for the sites the browser and its driver,
# the HTML checker and the HTML Help compiler; for the docset Zeal on a virtual display,
# typed into with xdotool and photographed with imagemagick.
test_packages=(unrtf python3 python3-selenium chromium chromium-driver tidy fp-utils
               zeal xvfb xauth xdotool imagemagick fonts-dejavu-core)

case "$1" in
  sample) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) usage ;;
esac

if command -v dpkg-query >/dev/null; then
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages; install them as root, then run this again:"
      echo "  apt-get install -y ${missing[*]}"
      exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
else
  echo "No dpkg here: not checking for packages (needed: ${packages[*]})"
fi

case "$1" in
  sample) cmake --workflow --preset sample ;;
  test) cmake --workflow --preset test ;;
esac
