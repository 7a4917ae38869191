#!/bin/sh
# A device request against a plain socket echo, each pair timed in one run: over USB
# (DEVMAN_GetDevInfo through unitlink, linkhost and devsim) against a Unix-socket echo, and over
# the LAN (the handlers through lanlink and lpdadmin; lanlink alone) against a UDP echo; once on
# the machine as it is and once with every core kept busy (both sides under the same load).
# The repetitions of a request and of its echo take turns, so that a change in the machine's
# load meets both alike. Prints each request's time in echoes: minimum / median over the
# repetitions.
# Usage: requests_vs_echo.sh BUILD_DIR [REPETITIONS]   (a Release build with benchmarks)
set -eu
build=${1:?build folder}
reps=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() { # LOAD NAME BENCHMARK FILTER
    ORVIA_BENCH_LOAD=$1 "$build/$3" --benchmark_filter="$4" \
        --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
        --benchmark_format=json >"$work/$2.json" 2>"$work/$2.err" ||
        { cat "$work/$2.err" >&2; exit 1; }
}

for load in idle busy; do
    run "$load" "usb-$load" bin/devlink_roundtrip_bench 'BM_DevmanUsb|BM_UnixSocket|BM_LanCommand|BM_UdpSocket'
    run "$load" "lan-$load" bench/lanlink_bench 'BM_LanlinkRoundTrip|BM_PlainUdpRoundTrip'
done

python3 - "$work" <<'EOF'
import json, statistics, sys
work = sys.argv[1]

def times(name):
    runs = {}
    for b in json.load(open(f"{work}/{name}.json"))["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"].split("/")[0], []).append(b["real_time"])
    return runs

print(f"{'load':5} {'request':34} {'ours us':>9} {'echo us':>9} {'echoes min / median':>20}")
for load in ("idle", "busy"):
    usb, lan = times(f"usb-{load}"), times(f"lan-{load}")
    pairs = [("USB: unitlink, linkhost, devsim", usb, "BM_DevmanUsb", usb, "BM_UnixSocket"),
             ("LAN: handlers, lanlink, lpdadmin", usb, "BM_LanCommand", usb, "BM_UdpSocket"),
             ("LAN: lanlink, lpdadmin", lan, "BM_LanlinkRoundTrip", lan, "BM_PlainUdpRoundTrip")]
    for label, a, an, b, bn in pairs:
        ours, echo = a.get(an), b.get(bn)
        if not ours or not echo:
            print(f"{load:5} {label:34} missing")
            continue
        lo = min(ours) / min(echo)
        mid = statistics.median(ours) / statistics.median(echo)
        print(f"{load:5} {label:34} {statistics.median(ours):9.1f} {statistics.median(echo):9.1f}"
              f" {lo:9.2f} / {mid:.2f}")
EOF
