#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes README's screenshot, docs/screenshot.png, with the headless game: a
# game started from the menu, a few pieces moved and dropped, the screen
# saved as the game shows it; and docs/screenshot-4x3.png, the same at
# 1600 x 1200 in the 4:3 shape of the window, each pixel 5 x 6 (ImageMagick's
# convert, apt-get install imagemagick), for the AppStream metainfo.
# And its animated picture, docs/demo.gif: the same game recorded and
# replayed as a video at 320 x 240.
# Usage: tools/sh/readme-screenshot.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
binary="$(cd "${1:-$here/build}" && pwd)/tumbrill"  # the runs below start in other folders
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/script.txt" <<'SCRIPT'
at 1.0 tap Enter
at 2.0 tap Left
at 2.2 tap Left
at 2.4 tap Left
at 2.6 down Down
at 4.0 up Down
at 5.0 tap Up
at 5.2 tap Right
at 5.4 tap Right
at 5.6 tap Right
at 5.8 down Down
at 7.5 up Down
at 8.0 tap Right
at 8.2 down Down
at 10.0 up Down
at 11.0 screenshot shot.png
at 11.5 close
SCRIPT
(cd "$scratch" && "$binary" --headless --clock 09:30:00.00 --script script.txt --record game.rec)
cp "$scratch/shot.png" "$here/docs/screenshot.png"
convert "$scratch/shot.png" -sample '1600x1200!' -strip "$here/docs/screenshot-4x3.png"
echo "wrote $here/docs/screenshot.png and docs/screenshot-4x3.png"
"$binary" --headless --demo "$scratch/game.rec" --video "$here/docs/demo.gif" --video-scale 1
echo "wrote $here/docs/demo.gif"
