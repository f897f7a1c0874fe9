#!/usr/bin/env bash
# Runs one command on an Xorg server with two monitors of different heights side by side:
# the dummy video driver's output DUMMY0 in one 3200x1080 mode, split into two RandR monitors,
# 1920x1080 at +0+0 and 1280x720 at +1920+0, so that the pointer reaches both. (Xvfb ignores
# xrandr --setmonitor; Xorg honours it, and Qt then reports two screens.) The strip below the
# short monitor is on the screen but on no monitor. X coordinates start at 0, so no monitor can
# lie left of or above the first one here.
# Needs root and xserver-xorg-video-dummy; exits 77 (skipped) when Xorg cannot run, 1 when the
# two are missing under CI=true.
# Usage: xorg_dois_monitores.sh command [args...]; exits with the command's status.
set -u
[ "$(id -u)" -eq 0 ] || { echo "Xorg needs root here: skipped" >&2; exit 77; }
if ! command -v Xorg >/dev/null || [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
    # The setup script installs both: under CI their absence is a failure.
    [ "${CI:-}" = true ] && { echo "Xorg or its dummy driver missing (CI=true)" >&2; exit 1; }
    echo "Xorg or its dummy driver missing: skipped" >&2
    exit 77
fi
dir=$(mktemp -d)
cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
    Option "PciForceNone" "true"
EndSection
Section "Device"
    Identifier "placa"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "tela"
    Device "placa"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3200 1080
    EndSubSection
EndSection
CONF
# -displayfd: the server picks a free display and writes its number once it is ready.
Xorg -displayfd 3 -config "$dir/xorg.conf" -noreset -nolisten tcp -novtswitch -sharevts \
    -logfile "$dir/Xorg.log" 3>"$dir/display" >"$dir/saida" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 1 200); do
    [ -s "$dir/display" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
done
n=$(tr -dc '0-9' <"$dir/display")
if [ -z "$n" ]; then
    echo "Xorg did not start: skipped" >&2
    grep -E '\(EE\)' "$dir/Xorg.log" "$dir/saida" 2>/dev/null | head -5 >&2
    exit 77
fi
export DISPLAY=":$n"
{ xrandr --newmode 3200x1080 288.00 3200 3248 3280 3360 1080 1083 1093 1100 &&
    xrandr --addmode DUMMY0 3200x1080; } 2>/dev/null
xrandr --output DUMMY0 --mode 3200x1080 --pos 0x0 &&
    xrandr --setmonitor "*L" 1920/508x1080/286+0+0 DUMMY0 >/dev/null &&
    xrandr --setmonitor R 1280/200x720/100+1920+0 none >/dev/null ||
    { echo "xrandr could not lay out the monitors" >&2; exit 1; }
"$@"
