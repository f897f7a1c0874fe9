#!/usr/bin/env bash
# The walking cost of zelvik.exe beside a bare Win32 mover (referencia_win32.exe), in one run
# under Wine: zelvik.exe, the mover, and a second mover that activates itself when shown, as the
# mascot does, walk at once on one private Xvfb, each under a Wine prefix and a wineserver of its
# own, so that the server's work is told apart and each can be the active window of its own Wine.
# Prints CPU in percent of one core for each program and each wineserver, zelvik's ratios to both
# movers, and the walking speeds.
#   bench/cpu_wine.sh [-s seconds] [BUILD_WIN]      (default build/win, 30 s)
# The three prefixes are made once, under BUILD_WIN/bench-wine-{a,b,c}.
set -uo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos=30
while getopts "s:" op; do
    case $op in
    s) segundos=$OPTARG ;;
    *) sed -n '2,7p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(cd "${1:-$raiz/build/win}" && pwd) || exit 2
[ -f "$build/zelvik.exe" ] && [ -f "$build/referencia_win32.exe" ] || {
    echo "build zelvik.exe and referencia_win32.exe first (cmake --build $build)" >&2
    exit 2
}
aquecimento=4

ticks() { # utime + stime in clock ticks
    local s
    s=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    s=${s##*) }
    awk '{ print $12 + $13 }' <<<"$s"
}
nanos() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

source "$raiz/scripts/xvfb.sh"
iniciar_xvfb || exit 1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

pasta=$(mktemp -d)
servidores=()
programas=()
limpar() {
    local p
    for p in "${programas[@]}"; do kill "$p" 2>/dev/null; done
    for p in a b c; do WINEPREFIX="$build/bench-wine-$p" timeout 30 wineserver -k 2>/dev/null; done
    for p in "${servidores[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$pasta"
    parar_xvfb
}
trap limpar EXIT

for p in a b c; do
    prefixo="$build/bench-wine-$p"
    if [ ! -f "$prefixo/.pronto" ]; then
        rm -rf "$prefixo"
        WINEPREFIX="$prefixo" timeout 600 wineboot -i </dev/null >/dev/null 2>&1 || exit 1
        WINEPREFIX="$prefixo" timeout 120 wineserver -w
        touch "$prefixo/.pronto"
    fi
    WINEPREFIX="$prefixo" timeout 30 wineserver -k 2>/dev/null
    WINEPREFIX="$prefixo" timeout 30 wineserver -w 2>/dev/null
    WINEPREFIX="$prefixo" wineserver -f -p </dev/null >/dev/null 2>&1 &
    servidores+=($!)
done
sleep 1

# The mascot on the lower row, the movers one and two rows up, all 168 x 192 at 2 px a frame.
mkdir -p "$pasta/programa"
cp "$build/zelvik.exe" "$pasta/programa/"
printf '[zelvik]\r\nbandeja = nao\r\nidioma = en\r\n' >"$pasta/programa/config.ini"
WINEPREFIX="$build/bench-wine-a" wine "$pasta/programa/zelvik.exe" </dev/null >/dev/null 2>&1 &
programas+=($!)
WINEPREFIX="$build/bench-wine-b" wine "$build/referencia_win32.exe" 0 1 </dev/null >/dev/null 2>&1 &
programas+=($!)
WINEPREFIX="$build/bench-wine-c" wine "$build/referencia_win32.exe" 0 2 active </dev/null >/dev/null 2>&1 &
programas+=($!)

x_de() { # the X position of the window titled $1
    local id
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ { print $4 }'
}
# Pixels per second walked by the window titled $1 over $2 seconds, from the sum of the steps
# seen every 0.25 s (a turn at an edge costs at most one sample).
velocidade() {
    local fim anterior atual soma=0 ini
    ini=$(date +%s.%N)
    fim=$(awk -v t="$ini" -v s="$2" 'BEGIN { printf "%.3f", t + s }')
    anterior=$(x_de "$1")
    while awk -v a="$(date +%s.%N)" -v f="$fim" 'BEGIN { exit !(a < f) }'; do
        sleep 0.25
        atual=$(x_de "$1")
        [ -n "$atual" ] && [ -n "$anterior" ] && soma=$((soma + (atual > anterior ? atual - anterior : anterior - atual)))
        anterior=$atual
    done
    awk -v d="$soma" -v ini="$ini" -v fim="$(date +%s.%N)" 'BEGIN { printf "%.1f", d / (fim - ini) }'
}
sleep "$aquecimento"
t0=() n0=()
todos=("${programas[@]}" "${servidores[@]}")
for i in "${!todos[@]}"; do
    t0[i]=$(ticks "${todos[i]}")
    n0[i]=$(nanos "${todos[i]}")
done
inicio=$(date +%s.%N)
sleep "$segundos"
fim=$(date +%s.%N)
nomes=("zelvik.exe" "referencia_win32.exe" "referencia_win32.exe active" "wineserver of zelvik.exe"
    "wineserver of the reference" "wineserver of the active reference")
cpu=()
for i in "${!todos[@]}"; do
    if ! kill -0 "${todos[i]}" 2>/dev/null; then
        echo "${nomes[i]} exited early" >&2
        exit 1
    fi
    cpu[i]=$(awk -v dn=$(($(nanos "${todos[i]}") - n0[i])) -v ini="$inicio" -v fim="$fim" \
        'BEGIN { printf "%.2f", dn / 1e9 / (fim - ini) * 100 }')
    printf '%-36s %6s %% CPU (%d ticks)\n' "${nomes[i]}" "${cpu[i]}" $(($(ticks "${todos[i]}") - t0[i]))
done
awk -v a="${cpu[0]}" -v b="${cpu[1]}" -v c="${cpu[2]}" -v sa="${cpu[3]}" -v sb="${cpu[4]}" \
    -v sc="${cpu[5]}" 'BEGIN {
    printf "zelvik.exe / reference: x%.2f    its wineserver / the reference'"'"'s: x%.2f\n",
        a / b, sa / sb
    printf "zelvik.exe / active reference: x%.2f    its wineserver / that one'"'"'s: x%.2f\n",
        a / c, sa / sc }'
# Walking speed, then with the pop-up menu open (a right click on the mascot, Escape after).
v_ref=$(velocidade referencia_win32 5)
v_ativa=$(velocidade referencia_win32_ativa 5)
v=$(velocidade Zelvik 5)
id=$(xdotool search --name '^Zelvik$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$id")"
visiveis() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
antes=$(visiveis)
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 1
aberto=$(( $(visiveis) > antes ))
v_menu=$(velocidade Zelvik 5)
xdotool key Escape
echo "walking speed: zelvik.exe $v px/s, reference $v_ref px/s, active reference $v_ativa px/s;" \
    "zelvik.exe with its menu open" \
    "$v_menu px/s$([ "$aberto" -eq 1 ] || echo ' (the menu was not seen to open)')"
