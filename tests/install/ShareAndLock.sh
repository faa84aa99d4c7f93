#!/usr/bin/env bash
# The package's step that locks and shares the machine-wide configuration, run as root on a
# configuration below ZELVANE_ROOT and judged by owners and modes and by what a member of the
# group zelvane can change afterwards: over folders and files that root made before the package
# came (as the first installation finds them), then shared, spoiled by a member, and locked again.
# InstallTest.sh runs it in a mount namespace of its own, where the group zelvane, when the
# machine has none, lives in a copy of the group file that only this namespace sees.
# Arguments: the installed zelvane-access, and a folder of the test's own.
set -euo pipefail
access=$1 work=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! getent group zelvane >/dev/null; then
    cp /etc/group "$work/group"
    gid=64900
    while getent group "$gid" >/dev/null; do gid=$((gid + 1)); done
    echo "zelvane:x:$gid:" >>"$work/group"
    mount --bind "$work/group" /etc/group
fi
gid=$(getent group zelvane | cut -d: -f3) || fail "the group zelvane of the namespace is not seen"
member=64900
while getent passwd "$member" >/dev/null; do member=$((member + 1)); done

export ZELVANE_ROOT=$work/config
settings="$ZELVANE_ROOT/var/lib/Orvanta/Zelvane v1"
config="$ZELVANE_ROOT/etc/zelvane"
traces="$ZELVANE_ROOT/var/log/DebugFiles"
chmod 0711 "$work" # a member passes through to the configuration
install -d -m 0755 "$ZELVANE_ROOT"

# True when the shell command succeeds as a member of the group.
as_member() {
    setpriv --reuid="$member" --regid="$member" --groups="$gid" -- sh -c "$1" 2>/dev/null
}

# Every path of the configuration with its owner, group and mode, against the modes expected
# of the folders and of Settings.ini and the hive.
check_modes() {
    diff <(for path in "$settings" "$settings/Logs" "$settings/Settings.ini" "$config" \
        "$config/HKEY_LOCAL_MACHINE.reg" "$config/credentials" "$traces"; do
        stat -c '%n %U:%G %a' "$path"
    done) <(printf '%s\n' "$settings root:zelvane $1" "$settings/Logs root:zelvane 2775" \
        "$settings/Settings.ini root:zelvane $2" "$config root:zelvane $1" \
        "$config/HKEY_LOCAL_MACHINE.reg root:zelvane $2" "$config/credentials root:zelvane 640" \
        "$traces root:zelvane 2775") || fail "$3: owners and modes differ (left: found)"
}

echo "-- root's configuration from before the package is locked, and the changes are said"
mkdir -p "$ZELVANE_ROOT/var/lib/Orvanta" "$ZELVANE_ROOT/var/log" "$ZELVANE_ROOT/etc"
(
    umask 077
    mkdir -p "$settings/Logs" "$config" "$traces"
    printf '[General]\r\n' >"$settings/Settings.ini"
    printf 'REGEDIT4\r\n' >"$config/HKEY_LOCAL_MACHINE.reg"
    printf '[Secrets]\r\n' >"$config/credentials"
)
said=$("$access" lock)
for change in "$settings: root:root 700 -> root:zelvane 2755" \
    "$settings/Settings.ini: root:root 600 -> root:zelvane 644" \
    "$config/credentials: root:root 600 -> root:zelvane 640" \
    "$traces: root:root 700 -> root:zelvane 2775" \
    "locked: only root changes the configuration"; do
    grep -qxF "$change" <<<"$said" || fail "lock does not say \"$change\": $said"
done
check_modes 2755 644 "locked"
[ "$(cat "$config/credentials")" = "[Secrets]"$'\r' ] || fail "lock changed the credentials"
[ "$("$access")" = "locked: only root changes the configuration" ] || fail "not said locked"
[ -z "$("$access" lock | grep -v '^locked:')" ] || fail "a second lock changed something"
as_member ": >'$settings/Logs/member.log' && : >'$traces/member.log'" ||
    fail "a member cannot write the logs"
for change in ": >>'$settings/Settings.ini'" ": >'$settings/new'" ": >'$config/new'" \
    "mv '$settings/Settings.ini' '$settings/old'"; do
    ! as_member "$change" || fail "locked, a member could: $change"
done

echo "-- shared, a member changes the configuration and leaves a link behind"
"$access" share >/dev/null
check_modes 2775 664 "shared"
grep -q "^shared: " <<<"$("$access")" || fail "not said shared"
install -m 0600 /dev/null "$work/secret"
as_member "printf 'x=1\r\n' >'$settings/new' && mv '$settings/new' '$settings/Settings.ini' &&
    rm -f '$config/credentials' && ln -s '$work/secret' '$config/credentials'" ||
    fail "shared, a member cannot change the configuration"
[ "$(stat -c %u "$settings/Settings.ini")" = "$member" ] || fail "the member's save is not its own"

echo "-- locked again, no member can change anything, and the member's link is gone"
said=$("$access" lock)
grep -qxF "$config/credentials: the link of the user $member is removed" <<<"$said" ||
    fail "lock does not say the link is removed: $said"
check_modes 2755 644 "locked again"
[ "$(cat "$settings/Settings.ini")" = "x=1"$'\r' ] || fail "lock changed the settings"
[ "$(stat -c '%U:%G %a' "$work/secret")" = "root:root 600" ] || fail "the link was followed"
for change in ": >>'$settings/Settings.ini'" ": >'$settings/new'" ": >>'$config/credentials'" \
    "mv '$settings/Settings.ini' '$settings/old'"; do
    ! as_member "$change" || fail "locked again, a member could: $change"
done

echo "-- root's own link stays a link, and its target is left alone"
rm "$config/HKEY_LOCAL_MACHINE.reg"
ln -s "$work/secret" "$config/HKEY_LOCAL_MACHINE.reg"
said=$("$access" lock)
grep -qxF "$config/HKEY_LOCAL_MACHINE.reg: a link of root's, left as it is" <<<"$said" ||
    fail "root's link is not said: $said"
[ -L "$config/HKEY_LOCAL_MACHINE.reg" ] || fail "root's link is gone"
[ "$(stat -c '%U:%G %a' "$work/secret")" = "root:root 600" ] || fail "root's link was followed"
echo "share and lock passed"
