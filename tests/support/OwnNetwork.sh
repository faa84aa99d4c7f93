#!/bin/sh
# Runs a test program in a network namespace of its own (only its loopback, up) whose sysctls are
# set first, for tests that need a network setting that the machine must keep as it is. The
# program finds OWN_NETWORK_NAMESPACE set to 1 there.
# Skipped (77) where namespaces cannot be made or a setting cannot be made.
# Usage: OwnNetwork.sh [<sysctl name>=<value>]... -- <program> [<argument>]...
unshare -n true 2>/dev/null || exit 77
exec unshare -n sh -c '
    ip link set lo up || exit 77
    while [ "$1" != -- ]; do
        echo "${1#*=}" > "/proc/sys/$(echo "${1%%=*}" | tr . /)" || exit 77
        shift
    done
    shift
    export OWN_NETWORK_NAMESPACE=1
    exec "$@"
' sh "$@"
