#!/bin/sh
# Draws the docset's icons, icon.png (16x16) and icon@2x.png (32x32), with ImageMagick: a
# blue tile holding a list, three yellow bullets with white lines. Run it here after a change;
# the PNG files are committed and built into wrenbic-html.
set -eu
cd "$(dirname "$0")"
draw() { # size, scale (pixels of the 16-pixel design per unit), output
  s=$2
  convert -size "$1x$1" xc:none -fill '#1f4e8c' \
    -draw "roundrectangle 0,0 $(($1 - 1)),$(($1 - 1)) $((2 * s)),$((2 * s))" \
    -fill '#ffd23f' \
    -draw "rectangle $((3 * s)),$((3 * s)) $((5 * s - 1)),$((5 * s - 1))" \
    -draw "rectangle $((3 * s)),$((7 * s)) $((5 * s - 1)),$((9 * s - 1))" \
    -draw "rectangle $((3 * s)),$((11 * s)) $((5 * s - 1)),$((13 * s - 1))" \
    -fill white \
    -draw "rectangle $((7 * s)),$((3 * s)) $((13 * s - 1)),$((5 * s - 1))" \
    -draw "rectangle $((7 * s)),$((7 * s)) $((12 * s - 1)),$((9 * s - 1))" \
    -draw "rectangle $((7 * s)),$((11 * s)) $((13 * s - 1)),$((13 * s - 1))" \
    -strip -define png:exclude-chunks=date,time "PNG32:$3"
}
draw 16 1 icon.png
draw 32 2 icon@2x.png
