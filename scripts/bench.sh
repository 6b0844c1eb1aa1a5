#!/usr/bin/env bash
# bench.sh [DIR]: runs every benchmark built in DIR; each prints "name: value" lines.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
shopt -s nullglob
for b in "$dir"/bench/bench_*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  case "$(basename "$b")" in
    # Needs a real credential store: a private, unlocked gnome-keyring.
    bench_connectdialog) tests/support/with-keyring.sh "$b" ;;
    # The drone flood runs in a window of its own, after the 500 channels.
    bench_tabs) "$b"; "$b" burst 2000 per-tab ;;
    *) "$b" ;;
  esac
done
