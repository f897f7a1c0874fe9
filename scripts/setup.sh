#!/usr/bin/env bash
# Installs every Debian package that the builds, the tests and the run need.
# Instant when everything is there; sudo only when not root.
set -euo pipefail

PACOTES=(
    # native build
    cmake ninja-build g++ pkg-config zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev libpng-dev libglib2.0-dev
    libx11-dev libxext-dev libxcb1-dev libx11-xcb-dev libxcb-shape0-dev libxcb-randr0-dev
    # Windows cross build and its tests
    g++-mingw-w64-x86-64 wine wine64 libz-mingw-w64-dev
    # sanitizers, fuzzing
    clang libclang-rt-14-dev clang-format
    # GUI and end-to-end tests, the virtual display of the run command
    xvfb xauth xserver-xorg-core xserver-xorg-video-dummy xdotool x11-utils x11-xserver-utils
    imagemagick dbus dbus-x11 python3 procps strace
    # the mascot on Wayland compositors through XWayland (e2e test_wayland)
    weston sway grim xwayland util-linux passwd
    # GNOME's and KDE's compositors, nested in Xvfb, and the GTK window beside the mascot there
    mutter kwin-wayland python3-gi gir1.2-gtk-3.0
    # a real desktop for the end-to-end tests: window manager, panel with a tray, desktop window
    openbox lxqt-panel pcmanfm-qt
    # the same on Xfce's parts: its panel (systray with status notifier items), desktop, xfconf
    xfce4-panel xfdesktop4 xfconf
    # the per-user install's checks: launcher and AppStream validators, a launcher (gio) and an
    # XDG autostart runner (dex)
    desktop-file-utils appstream libglib2.0-bin dex binutils
    # Xfce's window manager, for the full-screen tests (e2e test_tela_cheia)
    xfwm4
)

faltam=()
for p in "${PACOTES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        faltam+=("$p")
    fi
done
[ ${#faltam[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${faltam[*]}" >&2
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${faltam[@]}"
