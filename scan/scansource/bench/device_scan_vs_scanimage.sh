#!/bin/sh
# A colour page at 300 dpi scanned from the simulated device over USB through the scanner
# source into a file, against scanimage with SANE's test backend producing the same page size:
# pages per minute and CPU seconds of each (the scan's own process and, for ours, devsim).
# The test backend's page is at most 200 x 200 mm, so both scan that; ours is also timed on a
# whole A4 page.
# Usage: device_scan_vs_scanimage.sh BUILD_DIR [PAGES]   (a Release build is the fair one)
set -eu
build=${1:?build folder}
pages=${2:-3}
bin="$build/bin"
work=$(mktemp -d)
devsim_pid=
cleanup() {
    [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export ORVIA_SYSROOT="$work/root"
mkdir -p "$ORVIA_SYSROOT/windows/twain_32/arventa"
ln -s "$(readlink -f "$bin/libscansource.so")" "$ORVIA_SYSROOT/windows/twain_32/arventa/libscansource.so"
unset ORVIA_SCAN_PATTERN
convert -size 2480x3508 gradient:red-blue -depth 8 "$work/a4.ppm"

mkfifo "$work/in"
"$bin/devsim" --usb bench --scan "$work/a4.ppm" --scan-dpi 300 < "$work/in" > "$work/devsim.log" &
devsim_pid=$!
exec 3> "$work/in"
until grep -q '^ready' "$work/devsim.log"; do sleep 0.1; done

ticks=$(getconf CLK_TCK)
cpu_of() { awk -v t="$ticks" '{print ($14 + $15) / t}' "/proc/$1/stat"; }

# ours FRAME NAME: times PAGES scans of the frame; sets ours_ppm, ours_cpu, devsim_cpu.
ours() {
    devsim_cpu0=$(cpu_of "$devsim_pid")
    start=$(date +%s.%N)
    /usr/bin/time -f '%U %S' -o "$work/ours.time" sh -c '
        i=0
        while [ "$i" -lt "$1" ]; do
            "$2/twscan" --pixel rgb --dpi 300 --frame "$4" --format pnm \
                --out "$3/$5-$i" > /dev/null || exit 1
            i=$((i + 1))
        done' sh "$pages" "$bin" "$work" "$1" "$2"
    end=$(date +%s.%N)
    devsim_cpu=$(echo "$(cpu_of "$devsim_pid") - $devsim_cpu0" | bc -l)
    ours_ppm=$(echo "$pages * 60 / ($end - $start)" | bc -l)
    ours_cpu=$(awk '{print $1 + $2}' "$work/ours.time")
    head -c 20 "$work/$2-0-001.pnm" | head -2 | tr '\n' ' '
    printf '(ours): %.1f pages/min, %.2f s CPU/page (+ devsim %.2f s)\n' "$ours_ppm" \
        "$(echo "$ours_cpu / $pages" | bc -l)" "$(echo "$devsim_cpu / $pages" | bc -l)"
}
ours 0,0,8.2677,11.6929 a4
ours 0,0,7.874,7.874 square

start=$(date +%s.%N)
/usr/bin/time -f '%U %S' -o "$work/theirs.time" sh -c '
    i=0
    while [ "$i" -lt "$1" ]; do
        scanimage -d test --mode Color --resolution 300 -x 200 -y 200 --format=pnm \
            > "$2/theirs-$i.pnm" || exit 1
        i=$((i + 1))
    done' sh "$pages" "$work"
end=$(date +%s.%N)
theirs_ppm=$(echo "$pages * 60 / ($end - $start)" | bc -l)
theirs_cpu=$(awk '{print $1 + $2}' "$work/theirs.time")

head -c 20 "$work/theirs-0.pnm" | grep -a -v '^#' | head -2 | tr '\n' ' '
printf '(scanimage -d test): %.1f pages/min, %.2f s CPU/page\n' \
    "$theirs_ppm" "$(echo "$theirs_cpu / $pages" | bc -l)"
printf 'ratio (ours / scanimage), same page, pages per minute: %.2f\n' \
    "$(echo "$ours_ppm / $theirs_ppm" | bc -l)"
