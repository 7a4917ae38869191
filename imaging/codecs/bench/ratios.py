#!/usr/bin/env python3
# Runs codecs_decode_bench (path as the first argument, further arguments passed on) and prints
# ours/libtiff per page kind: the median and the best of the repetitions' CPU times, ours and
# libtiff's interleaved at random so that load on the machine falls on both alike.
import json, subprocess, sys, statistics

bench, extra = sys.argv[1], sys.argv[2:]
out = subprocess.run([bench, '--benchmark_format=json', '--benchmark_repetitions=7',
                      '--benchmark_enable_random_interleaving=true'] + extra,
                     check=True, capture_output=True, text=True).stdout
times = {}
for b in json.loads(out)['benchmarks']:
    if b.get('run_type') != 'iteration':
        continue
    name = b['run_name']
    times.setdefault(name, []).append(b['cpu_time'])
print(f"{'case':34} {'ours ms':>8} {'libtiff ms':>10} {'median':>7} {'best':>6}")
for name in times:
    if not name.endswith('/ours'):
        continue
    case = name[:-len('/ours')]
    ours, peer = times[name], times.get(case + '/libtiff')
    if not peer:
        continue
    print(f"{case:34} {statistics.median(ours):8.2f} {statistics.median(peer):10.2f} "
          f"{statistics.median(ours) / statistics.median(peer):7.2f} {min(ours) / min(peer):6.2f}")
