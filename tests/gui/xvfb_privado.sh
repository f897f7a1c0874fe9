#!/usr/bin/env bash
# Runs one command on a display of its own, so that GUI tests running side by side never share
# the pointer, the keyboard focus or the screen: Xvfb at GEOMETRIA (1920x1080x24 unless set),
# with a work area 40 pixels short at the bottom, as a taskbar would leave it; XVFB_ARGS adds
# server options (word-split).
# Usage: xvfb_privado.sh command [args...]; exits with the command's status.
set -u
geometria="${GEOMETRIA:-1920x1080x24}"
arq=$(mktemp)
# -displayfd: the server picks a free display itself and writes its number when it is ready.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 "$geometria" -nolisten tcp -noreset ${XVFB_ARGS:-} 3>"$arq" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -f "$arq"' EXIT
for _ in $(seq 1 200); do
    [ -s "$arq" ] && break
    kill -0 $pid 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
n=$(tr -dc '0-9' <"$arq")
[ -n "$n" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=":$n"
w=${geometria%%x*}
h=${geometria#*x}
h=${h%%x*}
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $w, $((h - 40))"
"$@"
