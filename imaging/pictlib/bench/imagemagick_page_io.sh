#!/usr/bin/env bash
# ImageMagick's time for the work pictlib_page_io_bench measures: loading and storing an A4 page
# at 300 dpi in each format. Prints milliseconds per operation (best of a few runs); a store is
# timed as a conversion from ImageMagick's own cache file minus loading that file.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-3}
. "$(dirname "$0")/../../../tools/bench/timing.sh"

# The same page pattern as the benchmark, drawn by ImageMagick: text-like strokes, a colour area.
convert -size 2480x3508 xc:'rgb(250,250,250)' \
  -fill 'rgb(20,20,20)' -draw "$(for y in $(seq 300 80 3200); do echo "rectangle 250,$y 2230,$((y+39)) "; done)" \
  -fill gradient:red-blue -draw "rectangle 1200,0 2479,799" -density 300 -units PixelsPerInch \
  -type truecolor "$work/page.miff"
convert "$work/page.miff" -threshold 50% -type bilevel "$work/page1.miff"
load_cache=$(best_ms convert "$work/page.miff" null:)
load_cache1=$(best_ms convert "$work/page1.miff" null:)

printf '%-14s %10s %10s\n' "ImageMagick" "load ms" "store ms"
for spec in "bmp:bmp3:page.miff" "pcx:pcx:page.miff" "dcx:dcx:page.miff" "jpg:jpg:page.miff" \
            "bmp 1-bit:bmp3:page1.miff" "pcx 1-bit:pcx:page1.miff" "dcx 1-bit:dcx:page1.miff"; do
  IFS=: read -r name coder source <<<"$spec"
  base=$load_cache; [[ $source == page1.miff ]] && base=$load_cache1
  out="$work/out.${name%% *}"
  store=$(( $(best_ms convert "$work/$source" "$coder:$out") - base ))
  load=$(best_ms convert "$out" null:)
  printf '%-14s %10d %10d\n' "$name" "$load" "$store"
done
