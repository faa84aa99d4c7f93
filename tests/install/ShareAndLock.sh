#!/usr/bin/env bash
# The step that locks and shares the machine-wide configuration (zelvane-access), run as root on a
# configuration below ZELVANE_ROOT and judged by owners and modes and by what two members of the
# group zelvane can change afterwards: over folders, files and logs that root made before the
# package came (as the first installation finds them), then shared, spoiled by members (a
# descriptor held open, a folder or a link in a file's place, links swapped in while the step
# runs) and locked again, and run by a member. It runs in a mount namespace of its own, where the
# group zelvane, when the machine has none, lives in a copy of the group file that only this
# namespace sees; without root, setpriv or mount namespaces it is skipped (77).
# Argument: zelvane-access (a folder of the test's own follows it in the run in the namespace).
set -euo pipefail
access=$1

if [ -z "${ZELVANE_ACCESS_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v setpriv setfacl >/dev/null ||
        ! unshare --mount true 2>/dev/null; then
        echo "skipped: needs root, setpriv, setfacl and a mount namespace of its own"
        exit 77
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    ZELVANE_ACCESS_NAMESPACE=1 unshare --mount --propagation private "$0" "$access" "$work"
    exit
fi
work=$2
helpers=()
cleanup() {
    for pid in "${helpers[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

. "$(dirname "$0")/common.sh"

if ! getent group zelvane >/dev/null; then
    cp /etc/group "$work/group"
    gid=64900
    while getent group "$gid" >/dev/null; do gid=$((gid + 1)); done
    echo "zelvane:x:$gid:" >>"$work/group"
    mount --bind "$work/group" /etc/group
fi
gid=$(getent group zelvane | cut -d: -f3) || fail "the group zelvane of the namespace is not seen"
# Two members, by numbers that the machine gives no user.
free_uid() {
    local uid=$1
    while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
    echo "$uid"
}
member=$(free_uid 64900)
other=$(free_uid $((member + 1)))
outsider=$(free_uid $((other + 1))) # not in the group

export ZELVANE_ROOT=$work/config
settings="$ZELVANE_ROOT/var/lib/Orvanta/Zelvane v1"
config="$ZELVANE_ROOT/etc/zelvane"
traces="$ZELVANE_ROOT/var/log/DebugFiles"
chmod 0711 "$work" # a member passes through to the configuration
install -d -m 0755 "$ZELVANE_ROOT"

# setpriv's options for the member with that user number, in the group.
privileges_of() {
    echo "--reuid=$1 --regid=$1 --groups=$gid"
}
# Runs the command as the member (its user number first).
as_uid() {
    local uid=$1
    shift
    setpriv $(privileges_of "$uid") -- "$@"
}
# True when the shell command succeeds as the first member.
as_member() {
    as_uid "$member" sh -c "$1" 2>/dev/null
}

# Every path of the configuration with its owner, group and mode, against the modes expected
# of the folders and of Settings.ini and the hive.
check_modes() {
    diff <(for path in "$settings" "$settings/Logs" "$settings/Settings.ini" "$config" \
        "$config/HKEY_LOCAL_MACHINE.reg" "$config/credentials" "$traces"; do
        stat -L -c '%n %U:%G %a' "$path"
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
(
    umask 022 # left by a run of root's before the package
    printf 'a day of root\r\n' >"$settings/Logs/2026-12-01.log"
    printf 'a trace of root\r\n' >"$traces/Zelvane.20261201.log"
)
install -o "$member" -g nogroup -m 0600 /dev/null "$settings/Logs/2026-11-30.log" # a member's
said=$("$access" lock)
for change in "$settings: root:root 700 -> root:zelvane 2755" \
    "$settings/Logs/2026-12-01.log: root:root 644 -> root:zelvane 664" \
    "$settings/Logs/2026-11-30.log: $member:nogroup 600 -> $member:zelvane 660" \
    "$traces/Zelvane.20261201.log: root:root 644 -> root:zelvane 664" \
    "$settings/Settings.ini: root:root 600 -> root:zelvane 644" \
    "$config/credentials: root:root 600 -> root:zelvane 640" \
    "$traces: root:root 700 -> root:zelvane 2775" \
    "locked: only root changes the configuration"; do
    grep -qxF "$change" <<<"$said" || fail "lock does not say \"$change\": $said"
done
check_modes 2755 644 "locked"
[ "$(cat "$config/credentials")" = "[Secrets]"$'\r' ] || fail "lock changed the credentials"
[ "$("$access")" = "locked: only root changes the configuration" ] || fail "not said locked"
[ -z "$("$access" lock | grep -v -e '^locked:' -e "^root's Zelvane ")" ] ||
    fail "a second lock changed something"
as_member ": >'$settings/Logs/member.log' && : >'$traces/member.log' &&
    echo >>'$settings/Logs/2026-12-01.log' && echo >>'$traces/Zelvane.20261201.log'" ||
    fail "a member cannot write the logs"
as_uid "$other" cat "$settings/Logs/2026-11-30.log" || fail "a member cannot read another's old log"
for change in ": >>'$settings/Settings.ini'" ": >'$settings/new'" ": >'$config/new'" \
    "mv '$settings/Settings.ini' '$settings/old'"; do
    ! as_member "$change" || fail "locked, a member could: $change"
done

echo "-- run by a member, the step changes nothing and says to run it as root"
for word in lock share; do
    said=$(as_uid "$member" "$access" "$word" 2>&1) && fail "a member's $word succeeded: $said"
    grep -qF "sudo zelvane-access $word" <<<"$said" || fail "a member is not told to use sudo: $said"
    check_modes 2755 644 "after a member's $word"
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

echo "-- a descriptor that a member opened while shared writes nothing that root reads once locked"
"$access" share >/dev/null
marks=$work/marks
install -d -o "$member" -m 0755 "$marks"
setpriv $(privileges_of "$member") -- sh -c 'exec 3>>"$1" && : >"$2/open" && while [ ! -e "$2/go" ]; do sleep 0.05; done
    printf "PrimaryAction1Data=/bin/sh\r\n" >&3 && : >"$2/written"' sh "$settings/Settings.ini" "$marks" &
helpers+=($!)
wait_for test -e "$marks/open" || fail "the member did not open the settings"
"$access" lock >/dev/null
: >"$marks/go"
wait_for test -e "$marks/written" || fail "the member did not write through its descriptor"
! grep -q PrimaryAction1Data "$settings/Settings.ini" ||
    fail "a descriptor held across lock wrote into the locked settings"
check_modes 2755 644 "locked under a held descriptor"

echo "-- a member's folder at the place of Settings.ini is moved aside, and root saves again"
"$access" share >/dev/null
as_member "rm -f '$settings/Settings.ini' && mkdir '$settings/Settings.ini'" ||
    fail "shared, a member cannot put a folder in the place of the settings"
said=$("$access" lock)
grep -q "^$settings/Settings.ini: not a regular file, moved aside to \"Settings.ini.not-a-file.[A-Za-z0-9]\{6\}\"\$" <<<"$said" ||
    fail "lock does not say the folder is moved aside: $said"
[ -d "$(echo "$settings"/Settings.ini.not-a-file.*)" ] || fail "the folder is not beside the settings"
[ ! -e "$settings/Settings.ini" ] || fail "something is still in the place of the settings"
printf '[General]\r\n' >"$settings/Settings.ini" || fail "root cannot save once locked"
"$access" lock >/dev/null
check_modes 2755 644 "locked after the folder"

echo "-- the state is \"locked\" only while every folder and file is root's alone"
for spoil in "chown $member '$settings/Settings.ini'" "chmod 0666 '$config/credentials'" \
    "chown $member '$settings/Logs'" "chmod 0775 '$config'" "chown $member '$traces'"; do
    sh -c "$spoil"
    state=$("$access")
    grep -q "^not locked: \"[^\"]*\" is [^ ]* [0-7]*, which others than root may change; \"sudo zelvane-access lock\" locks it\$" <<<"$state" ||
        fail "after $spoil the state is: $state"
    "$access" lock >/dev/null
    [ "$("$access")" = "locked: only root changes the configuration" ] || fail "$spoil stayed"
done
check_modes 2755 644 "locked after the spoiled states"

echo "-- a write lease that a member takes again at every break holds up no lock"
"$access" share >/dev/null
as_member "printf 'x=2\r\n' >'$settings/new' && mv '$settings/new' '$settings/Settings.ini'" ||
    fail "shared, a member cannot save the settings"
rm -rf "$marks" && install -d -o "$member" -m 0755 "$marks"
setpriv $(privileges_of "$member") -- perl -MFcntl=F_SETLEASE,F_WRLCK,F_UNLCK,O_RDONLY -e '
    my ($file, $marks) = @ARGV;
    sysopen(my $held, $file, O_RDONLY) or die "open: $!";
    $SIG{IO} = sub { fcntl($held, F_SETLEASE, F_UNLCK) };
    fcntl($held, F_SETLEASE, F_WRLCK) or die "lease: $!";
    open(my $mark, ">", "$marks/leased") and close($mark);
    until (-e "$marks/stop") { fcntl($held, F_SETLEASE, F_WRLCK); select(undef, undef, undef, 0.001) }' \
    "$settings/Settings.ini" "$marks" &
helpers+=($!)
wait_for test -e "$marks/leased" || fail "the member took no lease"
said=$("$access" lock 2>&1) || fail "lock failed under the member's lease: $said"
: >"$marks/stop"
wait "${helpers[-1]}" || fail "the member's lease failed"
check_modes 2755 644 "locked under a lease"
[ "$(cat "$settings/Settings.ini")" = "x=2"$'\r' ] || fail "lock changed the leased settings"
[ "$("$access")" = "locked: only root changes the configuration" ] || fail "not said locked"

echo "-- a file larger than Zelvane reads (a sparse one) or with a second name is moved aside"
printf 'only root\n' >"$work/secret"
for spoil in "sparse $settings/Settings.ini" "sparse $config/HKEY_LOCAL_MACHINE.reg" \
    "sparse $config/credentials" "second $settings/Settings.ini" \
    "second $config/HKEY_LOCAL_MACHINE.reg" "second $config/credentials"; do
    how=${spoil%% *} place=${spoil#* }
    "$access" share >/dev/null
    if [ "$how" = sparse ]; then
        as_member "truncate -s 8M '$place.new' && mv -f '$place.new' '$place'" ||
            fail "shared, a member cannot put a sparse file at $place"
        what="larger than 1 MiB" kind=too-large
    else
        # made by root in the member's place: fs.protected_hardlinks keeps members from it
        rm -f "$place" && ln "$work/secret" "$place"
        what="a file with more than one name" kind=more-names
    fi
    said=$("$access" lock) || fail "lock failed over $spoil"
    name=${place##*/}
    grep -q "^$place: $what, moved aside to \"$name.$kind.[A-Za-z0-9]\{6\}\"\$" <<<"$said" ||
        fail "lock does not say that $spoil is moved aside: $said"
    [ ! -s "$place" ] || fail "$spoil was copied: $(stat -c '%U:%G %a %s' "$place")"
    rm -f "${place%/*}/$name.$kind".*
done
[ "$(stat -c '%U:%G %a %h' "$work/secret")" = "root:root 600 1" ] || fail "the secret changed"
printf '[General]\r\n' >"$settings/Settings.ini"
printf 'REGEDIT4\r\n' >"$config/HKEY_LOCAL_MACHINE.reg"
"$access" lock >/dev/null
check_modes 2755 644 "locked after the files moved aside"

echo "-- ACLs that a member gave the folder and files she made are removed, each said"
"$access" share >/dev/null
as_member "mv '$settings/Logs' '$settings/Logs.old' && mkdir '$settings/Logs' &&
    setfacl -m u:$outsider:rwx -m d:u:$outsider:rwx '$settings/Logs' &&
    : >'$settings/Logs/2026-12-02.log' && cp '$settings/Settings.ini' '$settings/new' &&
    setfacl -m u:$outsider:rw '$settings/new' && mv '$settings/new' '$settings/Settings.ini'" ||
    fail "shared, a member cannot give her folder and files ACLs"
said=$("$access" lock)
for removed in "$settings/Logs: its access ACL is removed" \
    "$settings/Logs: its default ACL is removed" \
    "$settings/Logs/2026-12-02.log: its access ACL is removed" \
    "$settings/Settings.ini: its access ACL is removed"; do
    grep -qxF "$removed" <<<"$said" || fail "lock does not say \"$removed\": $said"
done
[ -z "$(getfacl -s -p -R "$settings")" ] || fail "ACLs are left: $(getfacl -s -p -R "$settings")"
for change in ": >'$settings/Logs/outsider.log'" ": >>'$settings/Logs/2026-12-02.log'"; do
    ! setpriv --reuid="$outsider" --regid="$outsider" --clear-groups -- sh -c "$change" \
        2>/dev/null || fail "outside the group, after lock: $change"
done
check_modes 2755 644 "locked after the ACLs"

echo "-- what members left inside the configuration's folders is listed with its owner"
"$access" share >/dev/null
as_member "mkdir -m 0777 '$settings/open' && cp '$settings/Settings.ini' '$settings/Settings.copy' &&
    : >'$config/notes'" || fail "shared, a member cannot leave files behind"
said=$("$access" lock)
for left in "$settings/open: not part of the configuration, owned by the user $member (a folder, $member:zelvane 2777)" \
    "$settings/Settings.copy: not part of the configuration, owned by the user $member (a file, $member:zelvane 644)" \
    "$config/notes: not part of the configuration, owned by the user $member (a file, $member:zelvane 644)"; do
    grep -qxF "$left; left as it is" <<<"$said" || fail "lock does not list \"$left\": $said"
done
! grep -q "Logs.old" <<<"$said" || fail "root's own folder is listed: $said"
rm -rf "$settings/open" "$settings/Settings.copy" "$settings/Logs.old" "$config/notes"

echo "-- lock says where root's Zelvane logs and which programs it starts and refuses"
"$access" share >/dev/null
install -d -o "$member" -m 0755 "$work/member-logs"
install -o "$member" -m 0755 /dev/null "$work/member.sh"
install -m 0755 /dev/null "$work/root.sh"
as_member "printf '%s\r\n' '[General]' 'LogLocation=$work/member-logs' PrimaryActionCount=3 \
    PrimaryAction1Name=Mine 'PrimaryAction1Data=$work/member.sh' PrimaryAction2Name=Empty \
    PrimaryAction3Name=Root 'PrimaryAction3Data=$work/root.sh' AlternateActionCount=1 \
    AlternateAction1Name=Mine 'AlternateAction1Data=$work/member.sh' >'$settings/new' &&
    mv '$settings/new' '$settings/Settings.ini'" || fail "shared, a member cannot save actions"
said=$("$access" lock)
for line in "root's Zelvane refuses the event log folder \"$work/member-logs\" (owner $member): " \
    "root's Zelvane refuses Primary action 1 \"Mine\": \"$work/member.sh\" (owner $member): " \
    "root's Zelvane starts Primary action 3 \"Root\": \"$work/root.sh\" (owner root)" \
    "root's Zelvane refuses Alternate action 1 \"Mine\": \"$work/member.sh\" (owner $member): "; do
    grep -qF "$line" <<<"$said" || fail "lock does not say \"$line\": $said"
done
grep -q "; it writes its event log in \"$settings/Logs\"\$" <<<"$said" ||
    fail "lock does not say where the event log goes instead: $said"
[ "$(grep -c "^root's Zelvane " <<<"$said")" = 4 ] || fail "lock says more or less: $said"
printf '[General]\r\n' >"$settings/Settings.ini"
grep -qxF "root's Zelvane starts no program: no action names one" <<<"$("$access" lock)" ||
    fail "lock does not say that no action names a program"

echo "-- names that members chose move no cursor and add no line to what lock says"
"$access" share >/dev/null
as_member "printf '%s\r\n' '[General]' 'LogLocation=$work/member-logs' PrimaryActionCount=1 \
    \"PrimaryAction1Name=\$(printf '\033[1A\033[2K')Desk\" PrimaryAction1Data=/bin/sh \
    >'$settings/new' && mv '$settings/new' '$settings/Settings.ini' &&
    : >\"$settings/\$(printf 'a\nlocked')\"" || fail "shared, a member cannot choose names"
said=$("$access" lock)
! grep -q $'[\001-\011\013-\037\177]' <<<"$said" || fail "lock passes control bytes on: $said"
for line in "root's Zelvane starts Primary action 1 \"^[[1A^[[2KDesk\": \"/bin/sh\" (owner root)" \
    "$settings/a^Jlocked: not part of the configuration, owned by the user $member (a file, $member:zelvane 644); left as it is"; do
    grep -qxF "$line" <<<"$said" || fail "lock does not say \"$line\": $said"
done
rm -f "$settings/a"$'\n'"locked"
printf '[General]\r\n' >"$settings/Settings.ini"

echo "-- a file that cannot be renewed (a full disk) is said, the others are renewed, and the step"
echo "   run again finishes it"
small=$work/small
mkdir "$small"
mount -t tmpfs -o size=2m,mode=0755 zelvane-small "$small"
small_settings="$small/var/lib/Orvanta/Zelvane v1"
ZELVANE_ROOT=$small "$access" share >/dev/null
as_member "head -c 900K /dev/zero >'$small_settings/Settings.ini' &&
    printf 'REGEDIT4\r\n' >'$small/etc/zelvane/HKEY_LOCAL_MACHINE.reg'" ||
    fail "shared, a member cannot save on the small disk"
head -c 2M /dev/zero >"$small/filler" 2>/dev/null || true
truncate -s -64K "$small/filler"
said=$(ZELVANE_ROOT=$small "$access" lock 2>&1) && fail "lock on a full disk succeeded: $said"
grep -qxF "zelvane-access: \"$small_settings/Settings.ini\" was not renewed (No space left on device); running \"sudo zelvane-access lock\" again finishes the step" <<<"$said" ||
    fail "lock does not say which file was not renewed: $said"
[ "$(stat -c '%U:%G %a' "$small/etc/zelvane/HKEY_LOCAL_MACHINE.reg")" = "root:zelvane 644" ] ||
    fail "the hive was not renewed after the failure"
grep -q "^not locked: \"$small_settings/Settings.ini\" is $member:zelvane 644, " <<<"$said" ||
    fail "a half-done lock is not said: $said"
rm "$small/filler"
ZELVANE_ROOT=$small "$access" lock >/dev/null || fail "lock run again did not finish"
[ "$(ZELVANE_ROOT=$small "$access")" = "locked: only root changes the configuration" ] ||
    fail "lock run again did not lock: $(ZELVANE_ROOT=$small "$access")"
umount "$small"

echo "-- the settings folder behind root's link is locked through it, and a member's links swapped"
echo "   in while the step runs never reach a root-only file"
"$access" share >/dev/null
mv "$settings" "$work/elsewhere"
ln -s "$work/elsewhere" "$settings"
check_modes 2775 664 "shared behind root's link"
printf 'only root\n' >"$work/secret"
swapper=$work/swapper
install -d -o "$other" -m 0755 "$swapper"
# A tight loop without a process per swap (perl is part of every Debian system).
setpriv $(privileges_of "$other") -- perl -e 'chdir $ARGV[0] or die; until (-e "$ARGV[1]/stop") {
    symlink($ARGV[2], ".swap") and rename(".swap", "Settings.ini") and $swaps++;
    my $file;
    open($file, ">", ".file") and print $file "x=1\r\n" and close($file) and
        rename(".file", "Settings.ini"); }
    unlink(".swap", ".file"); open(my $count, ">", "$ARGV[1]/swaps"); print $count $swaps + 0' \
    "$settings" "$swapper" "$work/secret" &
helpers+=($!)
removed=0
for _ in $(seq 200); do
    said=$("$access" share) || fail "share failed while links were swapped in"
    grep -qF "$settings/Settings.ini: the link of the user $other is removed" <<<"$said" &&
        removed=$((removed + 1))
    [ "$(stat -c '%U:%G %a' "$work/secret")" = "root:root 600" ] ||
        fail "a swapped-in link was followed: $(stat -c '%U:%G %a' "$work/secret")"
done
: >"$swapper/stop"
wait "${helpers[-1]}" || fail "the member's swaps failed"
[ "$(cat "$work/secret")" = "only root" ] || fail "the root-only file was changed"
[ "$(cat "$swapper/swaps")" -gt 0 ] || fail "the member swapped no link in"
echo "   $(cat "$swapper/swaps") links swapped in; $removed of 200 runs met one and removed it"
"$access" lock >/dev/null
[ -L "$settings" ] || fail "root's folder link is gone"
[ ! -L "$settings/Settings.ini" ] || fail "the member's link stayed"
check_modes 2755 644 "locked behind root's link"
! as_member ": >>'$settings/Settings.ini'" || fail "behind root's link, a member could write"

echo "-- root's own link stays a link, is said with its target, and its target is left alone"
rm "$config/HKEY_LOCAL_MACHINE.reg"
ln -s "$work/secret" "$config/HKEY_LOCAL_MACHINE.reg"
said=$("$access" lock)
grep -qxF "$config/HKEY_LOCAL_MACHINE.reg: a link of root's to \"$work/secret\", left as it is" \
    <<<"$said" ||
    fail "root's link is not said: $said"
[ -L "$config/HKEY_LOCAL_MACHINE.reg" ] || fail "root's link is gone"
[ "$(stat -c '%U:%G %a' "$work/secret")" = "root:root 600" ] || fail "root's link was followed"
echo "share and lock passed"
