#!/usr/bin/env bash
# ImageMagick's time for what gdi_stretch_bench measures: the 1-bit A4 page at 300 dpi reduced
# to 827 x 1169 in 24 bits, by sampling (-sample) and by averaging (-filter Box -resize).
# Prints milliseconds per operation (best of a few runs) less the time to read the page.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-5}
. "$(dirname "$0")/../../../tools/bench/timing.sh"

convert -size 2480x3508 xc:white -fill black \
  -draw "$(for y in $(seq 300 80 3200); do echo "rectangle 250,$y 2229,$((y+39)) "; done)" \
  -type bilevel "$work/page.miff"
base=$(best_ms convert "$work/page.miff" null:)
sample=$(best_ms convert "$work/page.miff" -sample 827x1169! -type truecolor null:)
box=$(best_ms convert "$work/page.miff" -filter Box -resize 827x1169! -type truecolor null:)
printf 'ImageMagick read %d ms; sample %d ms; box resize %d ms (read subtracted)\n' \
  "$base" $((sample - base)) $((box - base))
