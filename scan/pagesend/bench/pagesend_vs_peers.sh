#!/usr/bin/env bash
# The scan-to-action program turning 20 A4 pages at 300 dpi (bilevel, G4 page files as the scan
# application leaves them) into one PDF, against tiff2pdf and ImageMagick's convert on the same
# pages. Prints the best of RUNS in milliseconds (the whole program run, start included) and the
# file sizes; a peer that refuses (ImageMagick's default policy on PDF) is reported as such.
# Usage: pagesend_vs_peers.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-3}
export ORVIA_SYSROOT="$work/sysroot" QT_QPA_PLATFORM=offscreen
base=20261218_101010

mkdir -p "$work/pages" "$ORVIA_SYSROOT"
for i in $(seq -w 1 20); do
  # Text-like strokes that differ from page to page.
  convert -size 2480x3508 xc:white -fill black \
    -draw "$(for y in $(seq $((200 + 10#$i)) 60 3300); do echo "rectangle 250,$y $((1200 + (y * 7 + 10#$i * 13) % 1000)),$((y+24)) "; done)" \
    -monochrome -units PixelsPerInch -density 300 -compress Group4 \
    "$work/pages/${base}_0$i.tif"
done
tiffcp "$work"/pages/*.tif "$work/all.tif"

# The hand-off file: save folder, no action, PDF, no notice.
handoff() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
save = sys.argv[2].encode()
rec = struct.pack('<4sI260sI260sIII', b'010', 536, save, 0, b'', 1, 3, 0)
assert len(rec) == 544
open(sys.argv[1], 'wb').write(rec)
PY
}

ours_ms=999999
for _ in $(seq "$runs"); do
  rm -rf "$work/run" "$work/save"
  mkdir -p "$work/run" "$work/save"
  cp "$work"/pages/*.tif "$work/run/"
  handoff "$work/run/$base.psh" "$work/save"
  start=$(date +%s%N)
  "$build/bin/pagesend" 20 "$work/run/$base.psh" >"$work/pagesend.txt" 2>&1 || { cat "$work/pagesend.txt"; exit 1; }
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  (( ms < ours_ms )) && ours_ms=$ms
done
ours_pdf="$work/save/$base.pdf"
qpdf --check "$ours_pdf" >/dev/null

best_ms() {
  local best=999999
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo refused; return; }
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    (( ms < best )) && best=$ms
  done
  echo "$best"
}
t2p_ms=$(best_ms tiff2pdf -o "$work/t2p.pdf" "$work/all.tif")
im_ms=$(best_ms convert "$work/all.tif" "$work/im.pdf")
size() { [[ -f $1 ]] && stat -c %s "$1" || echo -; }

printf '%-26s %8s %12s\n' "20 A4 300 dpi pages" "ms" "bytes"
printf '%-26s %8s %12s\n' "pagesend (whole program)" "$ours_ms" "$(size "$ours_pdf")"
printf '%-26s %8s %12s\n' "tiff2pdf" "$t2p_ms" "$(size "$work/t2p.pdf")"
printf '%-26s %8s %12s\n' "ImageMagick convert" "$im_ms" "$(size "$work/im.pdf")"
