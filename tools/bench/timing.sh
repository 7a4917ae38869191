# Timing for the benchmark scripts that measure a peer tool; source it after setting `runs`.

# best_ms COMMAND...: the command's shortest wall time in milliseconds over `runs` runs, its
# output discarded.
best_ms() {
  local best=999999
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    (( ms < best )) && best=$ms
  done
  echo "$best"
}
