#!/bin/sh
# Runs tests of the test program once more as an ordinary user, in a network namespace of its own
# (only its loopback) whose ping_group_range is the one given: "0 2147483647" takes every group,
# so that only an ICMP datagram socket can ping; "1 0" takes none, so that the user may open no
# ICMP socket at all. The user runs a copy of the test program in a folder of its own, since the
# build folder may lie below a private home. Skipped (77) where namespaces cannot be made.
# Usage: PingAsUser.sh "<ping_group_range>" <gtest filter> <test program>
unshare -n true 2>/dev/null && command -v setpriv >/dev/null || exit 77
copy=$(mktemp -d) || exit 1
trap 'rm -rf "$copy"' EXIT
chmod 755 "$copy" && cp "$3" "$copy/" || exit 1
unshare -n sh -c '
    ip link set lo up && echo "$1" > /proc/sys/net/ipv4/ping_group_range || exit 77
    setpriv --reuid=65534 --regid=65534 --clear-groups "$3" --gtest_filter="$2"
' sh "$1" "$2" "$copy/$(basename "$3")"
