# Sourced: starts Xvfb on a free display (1920x1080 unless GEOMETRIA is set), exports DISPLAY and
# sets a work area 40 pixels short at the bottom, as a taskbar would leave it.
# Defines parar_xvfb.
_zelvik_xvfb_pid=""
iniciar_xvfb() {
    local geometria="${GEOMETRIA:-1920x1080x24}" n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "$geometria" -nolisten tcp -noreset >/dev/null 2>&1 &
        _zelvik_xvfb_pid=$!
        for _ in $(seq 1 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            sleep 0.05
        done
        if kill -0 "$_zelvik_xvfb_pid" 2>/dev/null; then
            export DISPLAY=":$n"
            local w=${geometria%%x*} h
            h=${geometria#*x}; h=${h%%x*}
            xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $w, $((h - 40))"
            return 0
        fi
    done
    echo "could not start Xvfb" >&2
    return 1
}
parar_xvfb() {
    [ -n "$_zelvik_xvfb_pid" ] && kill "$_zelvik_xvfb_pid" 2>/dev/null || true
    _zelvik_xvfb_pid=""
}
