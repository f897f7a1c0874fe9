# Sourced: starts Xvfb on a free display (1920x1080 unless GEOMETRIA is set), exports DISPLAY and
# sets a work area 40 pixels short at the bottom, as a taskbar would leave it.
# Defines parar_xvfb.
_zelvik_xvfb_pid=""
iniciar_xvfb() {
    local geometria="${GEOMETRIA:-1920x1080x24}" arq n
    arq=$(mktemp)
    # -displayfd: the server takes a free display itself and writes its number once ready.
    Xvfb -displayfd 3 -screen 0 "$geometria" -nolisten tcp -noreset 3>"$arq" >/dev/null 2>&1 &
    _zelvik_xvfb_pid=$!
    for _ in $(seq 1 200); do
        [ -s "$arq" ] && break
        kill -0 "$_zelvik_xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    n=$(tr -dc '0-9' <"$arq")
    rm -f "$arq"
    if [ -z "$n" ]; then
        echo "could not start Xvfb" >&2
        return 1
    fi
    export DISPLAY=":$n"
    local w=${geometria%%x*} h
    h=${geometria#*x}; h=${h%%x*}
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $w, $((h - 40))"
}
parar_xvfb() {
    [ -n "$_zelvik_xvfb_pid" ] && kill "$_zelvik_xvfb_pid" 2>/dev/null || true
    _zelvik_xvfb_pid=""
}
