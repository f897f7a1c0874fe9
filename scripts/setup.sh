#!/usr/bin/env bash
# Installs every Debian package that the builds, the tests and the run need, on Debian 12 and 13
# alike. Instant when everything is there; sudo only when not root.
#   --nativo   only what the native build and its tests need (no Windows cross build, no Wine,
#              no clang): what the Debian 13 stage of the test command uses.
set -euo pipefail

nativo=0
for a in "$@"; do
    case "$a" in
    --nativo) nativo=1 ;;
    *)
        echo "setup: unknown option $a" >&2
        exit 2
        ;;
    esac
done

PACOTES=(
    # native build
    cmake ninja-build g++ pkg-config zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev libpng-dev libdeflate-dev libglib2.0-dev
    libx11-dev libxext-dev libxcb1-dev libx11-xcb-dev libxcb-shape0-dev libxcb-randr0-dev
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
if [ "$nativo" -eq 0 ]; then
    PACOTES+=(
        # Windows cross build and its tests
        g++-mingw-w64-x86-64 wine wine64 libz-mingw-w64-dev
        # sanitizers, fuzzing, the format check over the tracked files (the clang runtime
        # follows below, by version)
        clang clang-format git
        # the Debian 13 stage of the test command
        debootstrap
    )
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
atualizado=0
instalar() { # packages...
    local faltam=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            faltam+=("$p")
        fi
    done
    [ ${#faltam[@]} -eq 0 ] && return 0
    echo "setup: installing ${faltam[*]}" >&2
    if [ "$atualizado" -eq 0 ]; then
        $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
        atualizado=1
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q \
        --no-install-recommends "${faltam[@]}"
}

instalar "${PACOTES[@]}"

# The sanitizer and libFuzzer runtimes are packaged per clang major version (libclang-rt-14-dev
# on Debian 12, libclang-rt-19-dev on Debian 13): the one of the clang installed above.
if [ "$nativo" -eq 0 ]; then
    versao=$(clang -dumpversion 2>/dev/null | cut -d. -f1)
    if [ -z "$versao" ]; then
        echo "setup: clang is installed but does not tell its version" >&2
        exit 1
    fi
    instalar "libclang-rt-$versao-dev"
fi
