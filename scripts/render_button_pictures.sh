#!/usr/bin/env bash
# Renders the button page's pictures of the mouse into program/res/skins/buttons/
# with ImageMagick's convert. Run by hand after changing a shape; the PNGs are
# committed, the build does not run this.
#
#   mouse.png         the mouse seen from above (always shown)
#   positions.png     small numbered badges at the 16 positions (the neutral picture)
#   highlight_N.png   position N (1-16) lit in the accent colour, with its badge
#
# Positions: 1 left, 2 right, 3 wheel click, 4 forward, 5 backward, 6 DPI up,
# 7 DPI down, 8 third side button, 9 and 10 the front buttons beside the main
# ones, 11 and 12 the right-hand side buttons, 13 the top button, 14 the rear
# button, 15 wheel up, 16 wheel down. Drawn at twice the size and scaled down,
# so edges are smooth. Coordinates below are those of the 200x292 picture.
set -euo pipefail
cd "$(dirname "$0")/.."
out=program/res/skins/buttons
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

W=200 H=292 S=2
SW=$((W * S)) SH=$((H * S))
ACCENT='#3C7EDB'
FONT=DejaVu-Sans-Bold

BODY="M100,6 C142,6 166,30 170,80 C174,130 174,200 164,240 C154,276 130,286 100,286 \
C70,286 46,276 36,240 C26,200 26,130 30,80 C34,30 58,6 100,6 Z"

# The shape of each position, as MVG primitives.
declare -A PART=(
  [1]="path 'M100,6 C58,6 34,30 30,80 C29,92 29,104 30,116 Q64,126 99,128 L99,6 Z'"
  [2]="path 'M101,6 C142,6 166,30 170,80 C171,92 171,104 170,116 Q136,126 101,128 L101,6 Z'"
  [3]="roundrectangle 93,36 107,82 6,6"
  [4]="roundrectangle 23,126 33,158 5,5"
  [5]="roundrectangle 23,163 33,195 5,5"
  [6]="roundrectangle 92,92 108,102 3,3"
  [7]="roundrectangle 92,106 108,116 3,3"
  [8]="roundrectangle 25,201 34,225 4,4"
  [9]="roundrectangle 44,50 58,76 5,5"
  [10]="roundrectangle 142,50 156,76 5,5"
  [11]="roundrectangle 167,128 177,158 5,5"
  [12]="roundrectangle 167,164 177,194 5,5"
  [13]="roundrectangle 90,132 110,144 5,5"
  [14]="circle 100,244 100,252"
  [15]="roundrectangle 93,36 107,58 6,6"
  [16]="roundrectangle 93,60 107,82 6,6"
)
# Where each position's badge sits (beside its part, not on it).
declare -A BADGE=(
  [1]="60,100" [2]="140,100" [3]="78,59" [4]="11,142" [5]="11,179" [6]="122,93"
  [7]="122,113" [8]="13,213" [9]="51,38" [10]="149,38" [11]="189,143" [12]="189,179"
  [13]="124,138" [14]="122,244" [15]="122,42" [16]="122,76"
)

canvas() { convert -size "${SW}x${SH}" xc:none "$@"; }
mvg() { printf 'scale %s,%s %s' "$S" "$S" "$1"; }
finish() { convert "$1" -resize 50% -depth 8 -strip -define png:compression-level=9 "$2"; }
WELL="roundrectangle 89,31 111,87 9,9"

# ---- the mouse ----
canvas -fill white -draw "$(mvg "path '$BODY'")" "$work/body_mask.png"
# A soft shadow under the body.
convert "$work/body_mask.png" -fill '#000000' -colorize 100 -channel A -evaluate multiply 0.55 \
  +channel -blur 0x12 -page +0+8 -background none -flatten "$work/shadow.png"
convert -size "${SW}x${SH}" gradient:'#4A4F5B'-'#25272D' -alpha set "$work/body_mask.png" \
  -compose DstIn -composite "$work/body.png"
# The two main buttons, a shade lighter than the palm.
canvas -fill white -draw "$(mvg "${PART[1]}")" -draw "$(mvg "${PART[2]}")" "$work/buttons_mask.png"
convert -size "${SW}x${SH}" gradient:'#5A606D'-'#353943' -alpha set "$work/buttons_mask.png" \
  -compose DstIn -composite "$work/buttons.png"
canvas -stroke '#5D626E' -strokewidth 2 -fill none -draw "$(mvg "path '$BODY'")" \
  -stroke '#17181C' -strokewidth 2.4 \
  -draw "$(mvg "line 100,8 100,30")" \
  -draw "$(mvg "path 'M31,117 Q64,127 100,129 Q136,127 169,117'")" \
  -stroke '#5A5F6B' -strokewidth 1 \
  -draw "$(mvg "path 'M32,119.5 Q64,129.5 100,131.5 Q136,129.5 168,119.5'")" \
  -stroke none -fill '#17181C' -draw "$(mvg "$WELL")" \
  -fill '#2C2F36' -stroke '#0F1012' -strokewidth 1 -draw "$(mvg "${PART[3]}")" \
  -fill '#2C2F36' -stroke '#5A5F6B' -strokewidth 1 \
  -draw "$(mvg "${PART[6]}")" -draw "$(mvg "${PART[7]}")" \
  -draw "$(mvg "${PART[4]}")" -draw "$(mvg "${PART[5]}")" -draw "$(mvg "${PART[8]}")" \
  -draw "$(mvg "${PART[11]}")" -draw "$(mvg "${PART[12]}")" \
  -draw "$(mvg "${PART[13]}")" -draw "$(mvg "${PART[14]}")" \
  -fill '#3B3F49' -draw "$(mvg "${PART[9]}")" -draw "$(mvg "${PART[10]}")" \
  "$work/details.png"
# Ridges of the wheel, and a highlight along its top.
ridges=""
for y in $(seq 40 4 78); do ridges+="line 95,$y 105,$y "; done
canvas -stroke '#474B55' -strokewidth 1 -draw "$(mvg "$ridges")" "$work/ridges.png"
# The light strip at the back.
canvas -stroke "$ACCENT" -strokewidth 3 -fill none -draw "$(mvg "path 'M64,266 Q100,280 136,266'")" \
  "$work/strip.png"
convert "$work/strip.png" -blur 0x6 "$work/strip_glow.png"
convert "$work/shadow.png" "$work/body.png" -composite "$work/buttons.png" -composite \
  "$work/details.png" -composite "$work/ridges.png" -composite "$work/strip_glow.png" -composite \
  "$work/strip.png" -composite "$work/mouse.png"
finish "$work/mouse.png" "$out/mouse.png"

# ---- the badges ----
args=()
for n in $(seq 1 16); do
  IFS=, read -r x y <<<"${BADGE[$n]}"
  args+=(-fill '#1B1C20E0' -stroke '#6E727C' -strokewidth $S
         -draw "circle $((x * S)),$((y * S)) $((x * S)),$(((y + 7) * S))")
done
canvas "${args[@]}" "$work/badges.png"
# Numbers centred on their badges.
for n in $(seq 1 16); do
  IFS=, read -r x y <<<"${BADGE[$n]}"
  convert "$work/badges.png" -font "$FONT" -pointsize $((8 * S)) -fill '#D2D4DA' -stroke none \
    -gravity Center -annotate "+$(((x - W / 2) * S))+$(((y - H / 2) * S))" "$n" "$work/badges.png"
done
finish "$work/badges.png" "$out/positions.png"

# ---- one picture per position ----
for n in $(seq 1 16); do
  IFS=, read -r x y <<<"${BADGE[$n]}"
  part="${PART[$n]}"
  if [ "$n" -le 2 ]; then
    # The large buttons: a wash of the accent with a bright edge, the wheel
    # and the DPI buttons between them left out.
    canvas -fill "${ACCENT}80" -stroke "$ACCENT" -strokewidth $((2 * S)) -draw "$(mvg "$part")" \
      \( -size "${SW}x${SH}" xc:none -fill white -draw "$(mvg "$WELL")" \
      -draw "$(mvg "roundrectangle 89,89 111,119 4,4")" \) \
      -compose DstOut -composite "$work/lit.png"
  else
    canvas -fill "$ACCENT" -stroke '#8DB6F0' -strokewidth $S -draw "$(mvg "$part")" "$work/lit.png"
  fi
  extra=()
  case $n in
    15) extra=(-stroke '#8DB6F0' -strokewidth $((3 * S)) -fill none -draw "$(mvg "polyline 76,47 82,40 88,47")") ;;
    16) extra=(-stroke '#8DB6F0' -strokewidth $((3 * S)) -fill none -draw "$(mvg "polyline 76,69 82,76 88,69")") ;;
  esac
  convert "$work/lit.png" -blur 0x8 "$work/glow.png"
  convert "$work/glow.png" "$work/lit.png" -composite ${extra[@]+"${extra[@]}"} \
    -fill "$ACCENT" -stroke white -strokewidth $S \
    -draw "circle $((x * S)),$((y * S)) $((x * S)),$(((y + 8) * S))" \
    -font "$FONT" -pointsize $((9 * S)) -fill white -stroke none -gravity Center \
    -annotate "+$(((x - W / 2) * S))+$(((y - H / 2) * S))" "$n" "$work/highlight.png"
  finish "$work/highlight.png" "$out/highlight_$n.png"
done
ls -l "$out"
