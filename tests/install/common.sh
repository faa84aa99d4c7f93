# What the install tests share; sourced by them.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to 30 seconds for the command to succeed.
wait_for() {
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
