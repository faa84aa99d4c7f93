#!/usr/bin/env bash
# Installs the build into a DESTDIR below a temporary folder and checks what lands where, the
# desktop entries, that the installed Zelvane runs from its folder (its runner passes a test and
# its action starts, with ZELVANE_ROOT in the temporary folder), the installed step that locks
# and shares the machine-wide configuration (ShareAndLock.sh tries it as root), and the Debian
# package.
# Arguments: the build folder, the install prefix, the version, cmake and cpack.
set -euo pipefail
build=$1 prefix=$2 version=$3 cmake=$4 cpack=$5

work=$(mktemp -d)
zelvane=""
cleanup() {
    if [ -n "$zelvane" ]; then
        kill -KILL "$zelvane" 2>/dev/null || true
        wait "$zelvane" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/common.sh"

# Every file and link below the folder, without the help pages, as paths from the folder.
files_of() {
    (cd "$1" && find . ! -type d | sed 's|^\./|/|' | grep -v "^$prefix/help/" | sort)
}

echo "== install into a DESTDIR"
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" >/dev/null
program=$stage$prefix
diff <(files_of "$stage") <(printf '%s\n' "$prefix/Zelvane" "$prefix/libZelvaneMessageBox.so" \
    "$prefix/ovZelvaneTester" /etc/xdg/autostart/zelvane.desktop \
    /usr/share/applications/zelvane.desktop /usr/share/icons/hicolor/scalable/apps/zelvane.svg \
    /usr/sbin/zelvane-access | sort) ||
    fail "the installed files differ from the layout (left: installed)"
for file in "$program/Zelvane" "$program/ovZelvaneTester" "$stage/usr/sbin/zelvane-access"; do
    [ -x "$file" ] || fail "$file is not executable"
done
for page in index.html search.html search-index.js help.css deploying.html; do
    [ -f "$program/help/$page" ] || fail "help/$page is missing"
done
grep 'file: "deploying.html", title: "Deploying to workstations"' "$program/help/search-index.js" |
    grep -q "autostart" || fail "the search index lacks the deploying page or its words"

echo "== desktop entries"
for entry in etc/xdg/autostart/zelvane.desktop usr/share/applications/zelvane.desktop; do
    desktop-file-validate "$stage/$entry" || fail "$entry does not validate"
    grep -qx "Exec=$prefix/Zelvane" "$stage/$entry" || fail "$entry starts another program"
    grep -qx "Icon=zelvane" "$stage/$entry" || fail "$entry names another icon"
done

echo "== the installed Zelvane starts from its folder"
root=$work/root
settings="$root/var/lib/Orvanta/Zelvane v1"
mkdir -p "$settings"
printf '%s\r\n' '[General]' PrimaryTest3Enabled=1 PrimaryTest3Data=1 PrimaryActionCount=1 \
    PrimaryAction1Name=Mark PrimaryAction1Data=/usr/bin/touch \
    "PrimaryAction1CommandLine=$work/started" >"$settings/Settings.ini"
env -u DISPLAY -u WAYLAND_DISPLAY ZELVANE_ROOT="$root" QT_QPA_PLATFORM=offscreen \
    "$program/Zelvane" >"$work/zelvane.out" 2>&1 &
zelvane=$!
log() { cat "$settings"/Logs/*.log 2>/dev/null; }
wait_for test -e "$work/started" || fail "the action did not start; log: $(log)"
log | grep -q "Test Success" || fail "the runner reported no success; log: $(log)"
kill -TERM "$zelvane"
wait "$zelvane" || fail "Zelvane ended badly: $(cat "$work/zelvane.out")"
zelvane=""
log | grep -q "Zelvane is shutting down" || fail "no shutdown line; log: $(log)"

echo "== the installed step that locks and shares the configuration (ShareAndLock.sh tries it)"
[ "$(ZELVANE_ROOT=$work/none "$stage/usr/sbin/zelvane-access")" = \
    "locked: only root changes the configuration" ] || fail "the installed zelvane-access says no state"
help=$("$stage/usr/sbin/zelvane-access" --help) || fail "zelvane-access --help failed: $help"
for word in lock share "(none)" --help; do
    grep -qF -- "  $word " <<<"$help" || fail "zelvane-access --help does not say \"$word\": $help"
done
[ "$("$stage/usr/sbin/zelvane-access" -h)" = "$help" ] || fail "zelvane-access -h says otherwise"
status=0
said=$("$stage/usr/sbin/zelvane-access" unlock 2>&1) || status=$?
[ "$status" = 2 ] && [ "$said" = "usage: zelvane-access [lock | share]" ] ||
    fail "an unknown word: status $status, $said"

echo "== the Debian package"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$work/package/zelvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
depends=$(dpkg-deb -f "$deb" Depends)
for package in adduser libc6 libqt6widgets6 libasound2; do
    grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "libsybdb5, xdg-utils, libcap2-bin" ] ||
    fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
dpkg-deb -x "$deb" "$work/unpacked"
diff <(files_of "$work/unpacked") <(files_of "$stage") ||
    fail "the package holds other files than the install (left: package)"
[ -f "$work/unpacked$prefix/help/deploying.html" ] || fail "the package lacks the help"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
    fail "files in the package not owned by root"
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/xdg/autostart/zelvane.desktop ] ||
    fail "conffiles: $(cat "$work/control/conffiles")"
for script in postinst postrm; do
    [ -x "$work/control/$script" ] || fail "$script is missing or not executable"
    sh -n "$work/control/$script" || fail "$script is not a valid shell script"
done
grep -q "setcap cap_net_raw+ep \"$prefix/ovZelvaneTester\"" "$work/control/postinst" ||
    fail "postinst gives the capability to another file"
grep -qF "libcap2-bin" "$work/control/postinst" &&
    grep -qF "run: sudo setcap cap_net_raw+ep $prefix/ovZelvaneTester" "$work/control/postinst" ||
    fail "postinst does not say how to give the runner its capability"
grep -qF "the help: $prefix/help/index.html" "$work/control/postinst" &&
    grep -qF "sudo adduser <user> zelvane" "$work/control/postinst" ||
    fail "postinst does not say the next steps of a first installation"

echo "== the postrm purges the configuration whatever members left, and says what stays"
purge=$work/purge
mkdir -p "$purge/var/lib/Orvanta/Zelvane v1/Logs.old" "$purge/etc/zelvane" \
    "$purge/var/log/DebugFiles/Zelvane.keep.log" "$purge/var/lib/Orvanta/Other product"
: >"$purge/var/log/DebugFiles/Zelvane.20261201.log"
: >"$purge/var/log/DebugFiles/other.log"
: >"$work/kept"
ln -s "$work/kept" "$purge/var/log/DebugFiles/Zelvane.20261202.log"
said=$(ZELVANE_ROOT=$purge sh "$work/control/postrm" remove 2>&1) || fail "remove failed: $said"
[ -d "$purge/etc/zelvane" ] || fail "remove took the configuration"
said=$(ZELVANE_ROOT=$purge sh "$work/control/postrm" purge 2>&1) || fail "the purge failed: $said"
for gone in "var/lib/Orvanta/Zelvane v1" etc/zelvane var/log/DebugFiles/Zelvane.20261201.log \
    var/log/DebugFiles/Zelvane.20261202.log; do
    [ ! -e "$purge/$gone" ] && [ ! -L "$purge/$gone" ] || fail "the purge left $gone"
done
[ -f "$work/kept" ] || fail "the purge followed a link"
[ -d "$purge/var/log/DebugFiles/Zelvane.keep.log" ] && [ -f "$purge/var/log/DebugFiles/other.log" ] &&
    [ -d "$purge/var/lib/Orvanta/Other product" ] || fail "the purge took what is not Zelvane's"
[ "$said" = "zelvane: \"$purge/var/log/DebugFiles/Zelvane.keep.log\" stays: a folder, not a trace of Zelvane's" ] ||
    fail "the purge does not say what stays: $said"
echo "install test passed"
