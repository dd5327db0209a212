#!/usr/bin/env bash
# Draws the demo's pictures with ImageMagick into demo/pictures/. The files
# are committed; run this again only to change them. Dates and other text
# chunks are left out so that the same script gives the same bytes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../demo/pictures"
mkdir -p "$out"

png() { # png <file> <convert arguments...>
	local file="$1"
	shift
	convert "$@" -strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt "PNG32:$out/$file"
}

# The player: a round body whose feet swing over four frames.
for i in 0 1 2 3; do
	swing=$(((i % 2 == 0) ? 0 : ((i == 1) ? 3 : -3)))
	png "player_$i.png" -size 32x32 xc:none \
		-fill '#1d3557' -draw "rectangle $((9 + swing)),24 $((13 + swing)),31" \
		-draw "rectangle $((19 - swing)),24 $((23 - swing)),31" \
		-fill '#457b9d' -draw 'circle 16,15 16,3' \
		-fill white -draw 'circle 12,12 12,9' -draw 'circle 20,12 20,9' \
		-fill black -draw 'point 12,12' -draw 'point 20,12'
done

# The coin: a disc seen turning, narrower each frame.
widths=(7 5 2 5)
for i in 0 1 2 3; do
	w=${widths[$i]}
	png "coin_$i.png" -size 16x16 xc:none \
		-fill '#f4a261' -draw "ellipse 8,8 $w,7 0,360" \
		-fill '#ffd166' -draw "ellipse 8,8 $((w > 2 ? w - 2 : 1)),5 0,360"
done

# A rock that blocks the lamp's light (its occluder has the same outline).
png rock.png -size 48x48 xc:none \
	-fill '#6c757d' -draw 'polygon 4,44 10,8 30,2 44,14 46,44' \
	-fill '#adb5bd' -draw 'polygon 12,12 28,6 36,14 20,20'

# A star the level's animation turns.
png star.png -size 24x24 xc:none \
	-fill '#e63946' -draw 'polygon 12,0 15,8 24,9 17,14 19,23 12,18 5,23 7,14 0,9 9,8'

# The lamp's light: bright in the middle, fading to nothing at the rim.
png light.png -size 128x128 radial-gradient:white-black

# The level's ground: a 32x32 brick of the tile map.
png brick.png -size 32x32 xc:'#8d5524' \
	-fill '#c68642' -draw 'rectangle 1,1 14,14' -draw 'rectangle 17,1 30,14' \
	-draw 'rectangle 1,17 6,30' -draw 'rectangle 9,17 22,30' -draw 'rectangle 25,17 30,30'

# A wooden crate, 24x24 (the crates' boxes have the same size).
png crate.png -size 24x24 xc:'#a0522d' \
	-fill none -stroke '#5c2e0e' -strokewidth 2 -draw 'rectangle 1,1 22,22' \
	-draw 'line 2,2 21,21' -draw 'line 21,2 2,21'

# The door that opens once enough coins are picked up, 32x64.
png door.png -size 32x64 xc:'#495057' \
	-fill '#868e96' -draw 'rectangle 3,3 28,30' -draw 'rectangle 3,34 28,60' \
	-fill '#ffd166' -draw 'circle 24,34 24,31'
