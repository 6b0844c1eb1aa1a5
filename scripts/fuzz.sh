#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang into build-fuzz/
# and runs the four of them in parallel, each for SECONDS (default 60) on a
# fresh copy of its seeds and regression inputs, after running every
# regression input once as it is. Prints "fuzz_<target>_execs: N" per target.
# Fails on any crash, sanitizer report, oracle failure, time-out or leak.
# Nothing under tests/data is ever written: new inputs and crash files go to
# a temporary directory, which is kept (and named) when something fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
data=tests/data/fuzz
dir=build-fuzz

bash scripts/install-deps.sh

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMORA_FUZZ=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target velmora_fuzzers

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The longest input each target takes: the receive path needs room for two
# lines over the engine's 64 KiB bound; a chat line, a topic or a typed line
# passes every cut and bound the formatters have well within 4 KiB.
declare -A max_len=([receive]=140000 [chatline]=4096 [topic]=4096 [input]=4096)
targets=(receive chatline topic input)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-fuzz.XXXXXX")
failed=()

run_target() {
  local t=$1 bin="$dir/tests/fuzz/fuzz_$1" out="$work/$1"
  mkdir -p "$out/corpus" "$out/artifacts"
  local regressions=("$data/$t"/regressions/*)
  if [ -e "${regressions[0]}" ]; then
    "$bin" -artifact_prefix="$out/artifacts/" "${regressions[@]}" >"$out/regressions.log" 2>&1 || return 1
  fi
  cp "$data/$t"/seeds/* "$out/corpus/"
  if [ -e "${regressions[0]}" ]; then cp "${regressions[@]}" "$out/corpus/"; fi
  "$bin" -max_total_time="$seconds" -max_len="${max_len[$t]}" -dict="$data/irc.dict" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$out/corpus" >"$out/fuzz.log" 2>&1
}

pids=()
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log="$work/$t/fuzz.log"
  if ! wait "${pids[$i]}"; then
    failed+=("$t")
  elif grep -qE '^==fuzz==|runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)' "$log" \
      || [ -n "$(ls -A "$work/$t/artifacts")" ]; then
    failed+=("$t")
  fi
  execs=$( (sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null || true) | tail -n 1)
  echo "fuzz_${t}_execs: ${execs:-0}"
done

if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "== fuzz_$t FAILED; its logs, inputs and crash files are in $work/$t" >&2
    for log in "$work/$t/regressions.log" "$work/$t/fuzz.log"; do
      [ -f "$log" ] && grep -E -A25 '^==fuzz==|runtime error:|ERROR: ' "$log" | head -n 60 >&2
    done
    for crash in "$work/$t"/artifacts/*; do
      [ -f "$crash" ] || continue
      echo "-- $(basename "$crash") (add it to $data/$t/regressions/ once mended):" >&2
      od -An -c "$crash" | head -n 8 >&2
    done
  done
  exit 1
fi
rm -rf "$work"
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, no fault"
