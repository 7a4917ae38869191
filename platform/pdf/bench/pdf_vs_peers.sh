#!/usr/bin/env bash
# 20 A4 pages at 300 dpi (bilevel, G4) into one PDF: our PDF layer (pdf_pages_bench) against
# tiff2pdf on the same pages (ImageMagick's default policy refuses to write PDF). Prints
# milliseconds (ours: median of RUNS; tiff2pdf: best of RUNS) and file sizes.
# Usage: pdf_vs_peers.sh BUILD_DIR   (a build configured with -DORVIA_BENCHMARKS=ON)
set -euo pipefail
build=${1:?build folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-3}
. "$(dirname "$0")/../../../tools/bench/timing.sh"

mkdir "$work/pages"
for i in $(seq -w 1 20); do
  # Text-like strokes that differ from page to page.
  convert -size 2480x3508 xc:white -fill black \
    -draw "$(for y in $(seq $((200 + 10#$i)) 60 3300); do echo "rectangle 250,$y $((1200 + (y * 7 + 10#$i * 13) % 1000)),$((y+24)) "; done)" \
    -monochrome -units PixelsPerInch -density 300 -compress Group4 "$work/pages/page_$i.tif"
done
tiffcp "$work"/pages/*.tif "$work/all.tif"

# Median of the repetitions: the real time in ms and the file's size.
read -r ours_ms ours_bytes < <(ORVIA_PDF_PAGES="$work/pages" "$build/bench/pdf_pages_bench" \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '$1 ~ /_median/ {printf "%d %d\n", $3, $11}')
t2p_ms=$(best_ms tiff2pdf -o "$work/t2p.pdf" "$work/all.tif")

printf '%-22s %8s %12s\n' "20 A4 300 dpi pages" "ms" "bytes"
printf '%-22s %8s %12s\n' "orvia_pdf (libharu)" "$ours_ms" "$ours_bytes"
printf '%-22s %8s %12s\n' "tiff2pdf" "$t2p_ms" "$(stat -c %s "$work/t2p.pdf")"
