#!/usr/bin/env bash
# check-install.sh CMAKE BUILD_DIR: installs the build into a throw-away
# prefix and checks the program, its desktop entry and its icon there.
set -euo pipefail
cmake=$1
build=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# DESTDIR would put the files below another root than the prefix.
env -u DESTDIR "$cmake" --install "$build" --prefix "$prefix" >/dev/null

bin=$prefix/bin/velmora
entry=$prefix/share/applications/velmora.desktop
icon=$prefix/share/icons/hicolor/128x128/apps/velmora.png
for f in "$bin" "$entry" "$icon"; do
  [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
[ -x "$bin" ] || fail "bin/velmora is not executable"

[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
# Its header holds the width and the height, 4 bytes each, from byte 16.
read -r -a size <<<"$(od -An -tu1 -j16 -N8 "$icon")"
width=$(( (size[0] << 24) | (size[1] << 16) | (size[2] << 8) | size[3] ))
height=$(( (size[4] << 24) | (size[5] << 16) | (size[6] << 8) | size[7] ))
[ "$width" -eq 128 ] && [ "$height" -eq 128 ] || fail "the icon is ${width}x${height}, not 128x128"

key() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
[ "$(key Type)" = Application ] || fail "Type is '$(key Type)'"
exec_line=$(key Exec)
program=${exec_line%% *}
# A desktop launches Exec through PATH: with only the prefix's bin there,
# it must find the installed program.
[ "$(PATH=$prefix/bin command -v "$program")" = "$bin" ] || fail "Exec '$exec_line' does not name bin/velmora"
[ -f "$prefix/share/icons/hicolor/128x128/apps/$(key Icon).png" ] || fail "Icon '$(key Icon)' does not name velmora.png"

if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
else
  echo "desktop-file-validate not found: the entry's syntax is not validated"
fi
echo "installed and checked: bin/velmora, velmora.desktop, velmora.png"
