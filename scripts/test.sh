#!/usr/bin/env bash
# Installs what is missing, builds and runs every test twice: as is, and
# under AddressSanitizer and UndefinedBehaviorSanitizer. Then fuzzes the
# receive path and the text formatters for a minute (scripts/fuzz.sh) and
# prints the benchmark figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs")

bash scripts/build.sh build-asan -DVELMORA_SANITIZE=ON
(
  cd build-asan
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$PWD/../scripts/lsan-qt.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --output-on-failure -j"$jobs"
)

bash scripts/fuzz.sh

bash scripts/bench.sh build
