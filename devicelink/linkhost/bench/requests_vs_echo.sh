#!/bin/sh
# A device request against a plain socket echo: over USB (DEVMAN_GetDevInfo through unitlink,
# linkhost and devsim) against a Unix-socket echo, and over the LAN (the handlers through
# lanlink and lpdadmin) against a UDP echo, and lanlink alone against the same command sent to
# devsim from a plain UDP socket; once on the machine as it is and once with every core kept
# busy. Each request and its echo are timed in turns, one of each per iteration, so that both
# meet the same load however it changes during the run. Prints each request's median time and
# its echo's, and the ratio in echoes: minimum / median over the repetitions. Below each request
# its floor: the same echo through a relay process, which crosses processes four times as the
# request does and does nothing else (for lanlink alone, the command to devsim through a relay),
# and the same relay whose every wait also watches a second source, as each wait on a request's
# way does (a poll, then the read).
# Usage: requests_vs_echo.sh BUILD_DIR [REPETITIONS]   (a Release build with benchmarks)
set -eu
build=${1:?build folder}
reps=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() { # LOAD NAME BENCHMARK
    ORVIA_BENCH_LOAD=$1 "$build/$3" --benchmark_filter=InTurns \
        --benchmark_repetitions="$reps" --benchmark_format=json >"$work/$2.json" 2>"$work/$2.err" ||
        { cat "$work/$2.err" >&2; exit 1; }
}

for load in idle busy; do
    run "$load" "usb-$load" bin/devlink_roundtrip_bench
    run "$load" "lan-$load" bench/lanlink_bench
done

python3 - "$work" <<'PY'
import json, statistics, sys
work = sys.argv[1]

def turns(name):
    runs = {}
    for b in json.load(open(f"{work}/{name}.json"))["benchmarks"]:
        if b.get("run_type") == "iteration" and "echoes" in b:
            name = "/".join(p for p in b["run_name"].split("/") if not p.startswith(("iter", "real")))
            runs.setdefault(name, []).append(b)
    return runs

labels = [("USB: unitlink, linkhost, devsim", "usb", "BM_DevmanUsbInTurns"),
          ("  floor: Unix socket relay", "usb", "BM_RelayInTurns/udp:0/watching:0"),
          ("  with waits watching two sources", "usb", "BM_RelayInTurns/udp:0/watching:1"),
          ("LAN: handlers, lanlink, lpdadmin", "usb", "BM_LanCommandInTurns"),
          ("  floor: UDP relay", "usb", "BM_RelayInTurns/udp:1/watching:0"),
          ("  with waits watching two sources", "usb", "BM_RelayInTurns/udp:1/watching:1"),
          ("LAN: lanlink, lpdadmin", "lan", "BM_LanlinkInTurns"),
          ("  floor: UDP relay to devsim", "lan", "BM_RelayToDeviceInTurns")]
print(f"{'load':5} {'request':34} {'ours us':>9} {'echo us':>9} {'echoes min / median':>20}")
for load in ("idle", "busy"):
    runs = {"usb": turns(f"usb-{load}"), "lan": turns(f"lan-{load}")}
    for label, program, name in labels:
        reps = runs[program].get(name)
        if not reps:
            print(f"{load:5} {label:34} missing")
            continue
        med = lambda key: statistics.median(r[key] for r in reps)
        print(f"{load:5} {label:34} {med('ours_us'):9.1f} {med('echo_us'):9.1f}"
              f" {min(r['echoes'] for r in reps):9.2f} / {med('echoes'):.2f}")
PY
