#!/bin/sh
# Runs tests of the test program once more as an ordinary user, in a network namespace of its own
# (only its loopback) whose ping_group_range is the one given: "0 2147483647" takes every group,
# so that only an ICMP datagram socket can ping; "1 0" takes none, so that the user may open no
# ICMP socket at all. Skipped (77) where namespaces cannot be made or the test program cannot be
# run as that user.
# Usage: PingAsUser.sh "<ping_group_range>" <gtest filter> <test program>
unshare -n true 2>/dev/null && command -v setpriv >/dev/null || exit 77
exec unshare -n sh -c '
    ip link set lo up && echo "$1" > /proc/sys/net/ipv4/ping_group_range || exit 77
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    as_user test -x "$3" || exit 77  # the build folder may not be open to other users
    as_user "$3" --gtest_filter="$2"
' sh "$1" "$2" "$3"
