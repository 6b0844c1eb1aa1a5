#!/bin/sh
# with-keyring.sh COMMAND [ARGS...]: runs COMMAND inside a private D-Bus
# session whose gnome-keyring is unlocked with a throw-away password, under
# a temporary HOME, so tests and benchmarks meet a real credential store and
# never the user's own.
set -eu

for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with-keyring.sh: $tool is missing; install gnome-keyring and dbus (scripts/install-deps.sh)" >&2
        exit 1
    fi
done
if [ "$#" -eq 0 ]; then
    echo "with-keyring.sh: no command given" >&2
    exit 2
fi

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/velmora-keyring.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT INT TERM
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 0700 "$sandbox/runtime"

# The daemon's chatter (it writes "discover_other_daemon: 1" without a line
# end) goes to a log of its own, shown only when it fails to start, so it
# cannot run into the wrapped command's output.
HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime" \
XDG_CONFIG_HOME="$sandbox/home/.config" XDG_DATA_HOME="$sandbox/home/.local/share" \
KEYRING_LOG="$sandbox/keyring.log" \
    dbus-run-session -- sh -c \
        'printf %s velmora-throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>"$KEYRING_LOG" \
             || { cat "$KEYRING_LOG" >&2; echo "with-keyring.sh: gnome-keyring-daemon did not start" >&2; exit 1; }
         exec "$@"' \
        sh "$@"
