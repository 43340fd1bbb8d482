#!/usr/bin/env bash
# cmake --install into a scratch root: the program folder under lib/quillon,
# working launchers on the path, the menu and autostart entries, the icon and
# the udev rule.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr/local >/dev/null
prefix=$root/usr/local
for f in lib/quillon/quillon lib/quillon/quillonctl lib/quillon/Pelmont.so \
         lib/quillon/libquillon_system.so lib/quillon/Data.ini lib/quillon/logo.png \
         lib/quillon/res/main.xml lib/quillon/Language/lan.xml lib/quillon/Data/Default.pbin \
         share/applications/quillon.desktop share/icons/hicolor/256x256/apps/quillon.png; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -d "$prefix/lib/quillon/Update" ] || fail "Update/ is not installed"
[ -e "$root/etc/xdg/autostart/quillon.desktop" ] || fail "no autostart entry"
[ -e "$root/etc/udev/rules.d/70-quillon.rules" ] || fail "no udev rule"
grep -qx 'Exec=/usr/local/bin/quillon --hidden' "$root/etc/xdg/autostart/quillon.desktop" ||
  fail "the autostart entry does not start the program hidden"
grep -qx 'Exec=/usr/local/bin/quillon' "$prefix/share/applications/quillon.desktop" ||
  fail "the menu entry does not start the program"

# The launcher on the path finds its program folder through the link.
export HOME=$root/home XDG_DATA_HOME=$root/home/.local/share PELMONT_DEVICE=sim
export PELMONT_SIM_STATE=$root/sim.bin
mkdir -p "$HOME"
"$prefix/bin/quillonctl" config | grep -q . || fail "the quillonctl launcher does not run"
"$prefix/bin/quillonctl" profiles | grep -q "Profile" || fail "no profile through the launcher"
echo ok
