#!/bin/sh
# Runs the ping tests once more as an ordinary user where ICMP datagram sockets are allowed: in a
# network namespace of its own (only its loopback) whose ping_group_range takes every group, so
# that only a datagram socket can ping. Skipped (77) where namespaces cannot be made or the
# test program cannot be run as that user.
unshare -n true 2>/dev/null && command -v setpriv >/dev/null || exit 77
exec unshare -n sh -c '
    ip link set lo up && echo "0 2147483647" > /proc/sys/net/ipv4/ping_group_range || exit 77
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    as_user test -x "$0" || exit 77  # the build folder may not be open to other users
    as_user "$0" --gtest_filter="modPing.*"
' "$1"
