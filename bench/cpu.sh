#!/usr/bin/env bash
# CPU per second of walking: runs the given programs side by side on a private Xvfb and prints
# each one's CPU use in percent of one core, its ratio to the first program (the reference) and
# its resident memory; the X server's own CPU is printed too.
#   bench/cpu.sh [-s seconds] [-a] "reference [args]" "program [args]" ...
#   -s N  measuring time in seconds (default 30), after 3 s of start-up left out
#   -a    then run each program alone as well, to show the X server's work caused by each
# Two CPU figures: utime+stime from /proc/PID/stat (clock ticks, the usual figure) and the sum of
# /proc/PID/task/*/schedstat (nanoseconds, precise even for tiny loads).
# Each program gets ZELVIK_BENCH_LINHA=0, 1, ... so that the bench programs walk on rows of
# their own (up to four) and never uncover one another.
# Example: bench/cpu.sh build/bench/bench/referencia_xlib build/bench/bench/mover_janela
set -uo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos=30
sozinhos=0
while getopts "s:a" op; do
    case $op in
    s) segundos=$OPTARG ;;
    a) sozinhos=1 ;;
    *) sed -n '2,10p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n '2,10p' "$0" >&2; exit 2; }
aquecimento=3
hz=$(getconf CLK_TCK)

ticks() { # utime + stime; the fields after the command name, which may hold blanks
    local s
    s=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    s=${s##*) }
    awk '{ print $12 + $13 }' <<<"$s"
}
nanos() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

source "$raiz/scripts/xvfb.sh"
iniciar_xvfb || exit 1
xvfb=$_zelvik_xvfb_pid
trap 'parar_xvfb' EXIT

# medir "cmd" ...: runs them together, prints one line each and the server's line.
medir() {
    local pids=() cmd
    local linha=0
    for cmd in "$@"; do
        ZELVIK_BENCH_LINHA=$linha bash -c "exec $cmd" >/dev/null 2>&1 &
        pids+=($!)
        linha=$((linha + 1))
    done
    sleep "$aquecimento"
    local t0=() n0=() i
    for i in "${!pids[@]}"; do
        t0[i]=$(ticks "${pids[i]}")
        n0[i]=$(nanos "${pids[i]}")
    done
    local xt0 xn0 inicio fim
    xt0=$(ticks "$xvfb")
    xn0=$(nanos "$xvfb")
    inicio=$(date +%s.%N)
    sleep "$segundos"
    fim=$(date +%s.%N)
    local ref_n=""
    for i in "${!pids[@]}"; do
        if ! kill -0 "${pids[i]}" 2>/dev/null; then
            printf '%-44s  exited early\n' "$(basename "${1%% *}")"
            shift
            continue
        fi
        local t1 n1 rss
        t1=$(ticks "${pids[i]}")
        n1=$(nanos "${pids[i]}")
        rss=$(rss_kib "${pids[i]}")
        [ -n "$ref_n" ] || ref_n=$((n1 - n0[i]))
        awk -v nome="$1" -v dt=$((t1 - t0[i])) -v dn=$((n1 - n0[i])) -v ref="$ref_n" -v hz="$hz" \
            -v ini="$inicio" -v fim="$fim" -v rss="$rss" 'BEGIN {
                s = fim - ini; n = split(nome, p, " "); sub(".*/", "", p[1]); r = p[1]
                for (k = 2; k <= n; k++) r = r " " p[k]
                printf "%-44s %9.3f %12.3f %8.2f %9.1f\n", r, 100 * dt / hz / s, 100 * dn / 1e9 / s,
                       (ref > 0 ? dn / ref : 0), rss / 1024 }'
        shift
    done
    local xt1 xn1
    xt1=$(ticks "$xvfb")
    xn1=$(nanos "$xvfb")
    awk -v dt=$((xt1 - xt0)) -v dn=$((xn1 - xn0)) -v hz="$hz" -v ini="$inicio" -v fim="$fim" 'BEGIN {
        s = fim - ini; printf "%-44s %9.3f %12.3f\n", "(Xvfb, all of the above)", 100 * dt / hz / s, 100 * dn / 1e9 / s }'
    for i in "${!pids[@]}"; do kill "${pids[i]}" 2>/dev/null; done
    for i in "${!pids[@]}"; do wait "${pids[i]}" 2>/dev/null; done
}

cabecalho() {
    printf '%-44s %9s %12s %8s %9s\n' "program" "cpu%stat" "cpu%precise" "ratio" "RSS MiB"
}
echo "Side by side on $DISPLAY for ${segundos} s (${aquecimento} s of start-up left out), CPU in % of one core:"
cabecalho
medir "$@"
if [ "$sozinhos" -eq 1 ]; then
    for cmd in "$@"; do
        echo
        echo "Alone: $cmd"
        cabecalho
        medir "$cmd"
    done
fi
