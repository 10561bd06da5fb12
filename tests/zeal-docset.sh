#!/usr/bin/env bash
# The docset in a real documentation browser: Debian's zeal on a virtual X display. Writes the
# sample's docset (or a release's, given its folder) into Zeal's docset folder below a
# temporary home, starts Zeal under xvfb-run, focuses its search (Ctrl+K), types a citation
# with xdotool, opens the first result (Enter) and checks that the window's title names the
# page opened; takes a screenshot of the screen.
#
# Usage: tests/zeal-docset.sh [build-folder] [list-folder] [screenshot.png] [query] [expected]
#   build-folder   default build (wrenbic and wrenbic-html in it)
#   list-folder    default samples/list
#   screenshot     default: a file in the temporary folder, printed at the end
#   query          default "INT 21/AH=4Ch"
#   expected       text the window's title must hold, default the page's title
# Needs zeal, xvfb and xauth (xvfb-run), xdotool and imagemagick (import). Exit code 77 when
# one is missing (unless $WRENBIC_REQUIRE_HTML_TOOLS is set, as CI sets it: then 1), 1 when
# the title is not the page's.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"
list="${2:-$repo/samples/list}"
query="${4:-INT 21/AH=4Ch}"
expected="${5:-INT 21/AH=4Ch - DOS 2+ - TERMINATE WITH RETURN CODE}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
case "$list" in /*) ;; *) list="$PWD/$list" ;; esac

for tool in zeal xvfb-run xauth xdotool import; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool not found (apt-get install zeal xvfb xauth xdotool imagemagick)"
    [ -z "${WRENBIC_REQUIRE_HTML_TOOLS:-}" ] || exit 1
    echo "skipped"
    exit 77
  fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/wrenbic-zeal.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
shot="${3:-$scratch/zeal.png}"
case "$shot" in /*) ;; *) shot="$PWD/$shot" ;; esac

# A home of its own, so that nothing of the user's Zeal is read or changed.
export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME/Zeal/Zeal/docsets" "$XDG_CONFIG_HOME/Zeal" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No update check (no network), no tray icon, one window.
cat > "$XDG_CONFIG_HOME/Zeal/Zeal.conf" << 'CONF'
[General]
check_for_update=false
start_minimized=false
show_systray_icon=false
hide_on_close=false
[docsets]
path=DOCSETS
CONF
sed -i "s|DOCSETS|$XDG_DATA_HOME/Zeal/Zeal/docsets|" "$XDG_CONFIG_HOME/Zeal/Zeal.conf"

cp -r "$list" "$scratch/list"
chmod -R u+w "$scratch/list"
(cd "$scratch/list" && "$build/wrenbic" > /dev/null)
"$build/wrenbic-html" --docset -o "$XDG_DATA_HOME/Zeal/Zeal/docsets/intwin.docset" \
  "$scratch/list/intwin.rtf"

# Zeal's web view runs no sandbox for root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb

cat > "$scratch/drive.sh" << 'DRIVE'
#!/usr/bin/env bash
set -u
query="$1" expected="$2" shot="$3" log="$4"
zeal > "$log" 2>&1 &
zeal_pid=$!
window=""
for _ in $(seq 1 60); do
  window="$(xdotool search --onlyvisible --class zeal 2>/dev/null | tail -n 1)" || true
  [ -n "$window" ] && break
  sleep 0.5
done
if [ -z "$window" ]; then
  echo "no Zeal window within 30 s"
  kill "$zeal_pid" 2>/dev/null
  exit 1
fi
xdotool windowmove "$window" 0 0 windowsize "$window" 1200 720 2>/dev/null || true
sleep 2  # the docsets are loaded after the window shows
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# A wider results list, for the screenshot: the splitter dragged to the right.
xdotool mousemove --window "$window" 152 400 mousedown 1 mousemove --window "$window" 430 400 \
  mouseup 1 2>/dev/null || true
xdotool key --window "$window" ctrl+k
sleep 0.5
xdotool type --delay 40 "$query"
sleep 1.5
xdotool key Return
title=""
for _ in $(seq 1 40); do
  title="$(xdotool getwindowname "$window")"
  case "$title" in *"$expected"*) break ;; esac
  sleep 0.5
done
sleep 1  # the page drawn
import -window "$window" "$shot"
kill "$zeal_pid" 2>/dev/null
wait "$zeal_pid" 2>/dev/null
echo "window title: $title"
case "$title" in *"$expected"*) exit 0 ;; esac
echo "the title does not name the page of $query (expected: $expected)"
exit 1
DRIVE
chmod +x "$scratch/drive.sh"

status=0
xvfb-run -a -s "-screen 0 1280x800x24" "$scratch/drive.sh" "$query" "$expected" "$shot" \
  "$scratch/zeal.log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "Zeal's output:"
  tail -n 20 "$scratch/zeal.log"
fi
if [ -z "${3:-}" ] && [ -f "$shot" ]; then
  # The temporary folder goes; the screenshot stays where it can be looked at.
  cp "$shot" "${TMPDIR:-/tmp}/wrenbic-zeal.png"
  shot="${TMPDIR:-/tmp}/wrenbic-zeal.png"
fi
echo "screenshot: $shot"
exit "$status"
