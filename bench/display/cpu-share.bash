# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU shares of processes measured from outside them, and waits to the millisecond; sourced by the
# benchmarks that run the game on a display server.

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
# sleep_until EPOCH-MS
sleep_until() {
    local left=$(($1 - $(now_ms)))
    ((left > 0)) && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
}

# cpu PID : "<wall µs> <run ns of all threads> <run ns of the main thread> <utime+stime ticks>".
# The run times (schedstat) count in ns; utime+stime, which /proc/PID/stat gives, in 10 ms ticks.
cpu() {
    local pid=$1 f run=0 a main=0 stat
    local -a s
    for f in /proc/"$pid"/task/*/schedstat; do
        read -r a _ <"$f" 2>/dev/null && run=$((run + a))
    done
    read -r main _ <"/proc/$pid/task/$pid/schedstat" 2>/dev/null
    stat=$(<"/proc/$pid/stat")
    read -r -a s <<<"${stat##*) }"
    echo "${EPOCHREALTIME/./} $run $main $((s[11] + s[12]))"
}
# share BEFORE AFTER : "<seconds> <share> <main thread share> <share by utime+stime>"
share() {
    awk -v hz="$(getconf CLK_TCK)" -v a="$1" -v b="$2" 'BEGIN {
        split(a, x, " "); split(b, y, " ")
        w = (y[1] - x[1]) / 1e6
        printf "%.2f %.4f %.4f %.3f\n", w, (y[2] - x[2]) / 1e9 / w, (y[3] - x[3]) / 1e9 / w, (y[4] - x[4]) / hz / w
    }'
}
