#!/bin/sh
# The line pipeline against ImageMagick on the same A4 colour page: our lines per second at
# 600 dpi (300 dpi lines expanded to 600, channels reordered to blue-green-red) beside
# ImageMagick's triangle-filter resize of the 300 dpi page to 600 dpi written as BGR.
# Usage: pipeline_vs_imagemagick.sh BUILD_DIR   (a Release build with the benchmarks)
set -eu
build=${1:?build folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines=7016 # A4 at 600 dpi: 11.692914 x 600
"$build/bench/scansource_pipeline_bench" --benchmark_format=csv \
    --benchmark_filter=BM_A4Colour > "$work/ours.csv" 2>/dev/null
ours=$(awk -F, '/BM_A4Colour300To600/ {print $7}' "$work/ours.csv")
convert -size 2480x3508 xc: -fx 'i/w' -depth 8 "$work/page.ppm"
start=$(date +%s.%N)
convert "$work/page.ppm" -filter Triangle -resize 200% -depth 8 "bgr:$work/out.raw"
end=$(date +%s.%N)
theirs=$(echo "$lines / ($end - $start)" | bc -l)
printf 'pipeline 300->600 dpi colour A4: %.0f lines/s\n' "$ours"
printf 'ImageMagick resize 200%% to BGR:  %.0f lines/s\n' "$theirs"
printf 'ratio (ours / ImageMagick): %.2f\n' "$(echo "$ours / $theirs" | bc -l)"
