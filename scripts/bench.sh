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
    *) "$b" ;;
  esac
done
