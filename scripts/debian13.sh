#!/usr/bin/env bash
# The native build and its whole CTest suite on Debian 13 (trixie), in a tree of its own:
#   - the tree is made once with debootstrap under build/debian13/raiz, from the Debian mirror
#     that this machine's apt sources name, and reused by later runs;
#   - the repository is bound at /zelvik inside it; the project's setup script installs what the
#     native suite needs (--nativo); the build goes to build/debian13/nativo (Debug, ASan + UBSan,
#     warnings as errors) and ctest runs every test it registers, on a display and a session
#     bus started inside the tree.
# Everything runs in private mount, PID and network namespaces: the mounts (proc, sys, dev,
# dev/pts, a tmpfs on /dev/shm, the repository) are never seen outside and go with the stage
# however it ends, and no process started in the tree outlives it. The test phase has loopback
# only, so its X servers and buses cannot meet the host's.
# Needs root. Prints ctest's own summary; a stage that cannot start says why in one line
# ("debian13: ...") and exits non-zero.
# Usage: bash scripts/debian13.sh [ctest arguments, e.g. -R e2e.test_tela_cheia --repeat until-fail:5]
# (ZELVIK_FILTRO, as the Python tests' runner reads it, goes into the tree too.)
set -uo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
base="$raiz/build/debian13"
arvore="$base/raiz"
pronta="$arvore/.zelvik-pronta"

falha() { # message
    echo "debian13: $1"
    exit 1
}

# The URI of the main Debian archive in this machine's apt sources (deb822 stanzas, then
# one-line entries), never the security archive.
espelho() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
            {
                tipos = ""; uris = ""; suites = ""
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^Types:/) tipos = substr($i, 7)
                    else if ($i ~ /^URIs:/) uris = substr($i, 6)
                    else if ($i ~ /^Suites:/) suites = substr($i, 8)
                }
                if (tipos ~ /(^|[ \t])deb([ \t]|$)/ && suites !~ /-security/ &&
                    uris !~ /-security/ && split(uris, u, " ") > 0) { print u[1]; exit }
            }' "$f"
    done
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -E 's/#.*//; s/\[[^]]*\]//' |
        awk '$1 == "deb" && $2 !~ /-security/ && $3 !~ /-security/ { print $2 }'
}

# Mount points at or below a path, in this namespace.
montagens_sob() { # path
    findmnt -rn -o TARGET | awk -v p="$1" 'index($0, p) == 1'
}

# Inside the namespaces: mount, run the two phases in the tree, then stop and unmount.
if [ "${ZELVIK_DEBIAN13_NS:-}" = 1 ]; then
    desmontar() {
        local pid raiz_pid m
        # Every process whose root is the tree (a server a test left, a daemon apt started).
        for pid in /proc/[0-9]*; do
            raiz_pid=$(readlink "$pid/root" 2>/dev/null) || continue
            [ "$raiz_pid" = "$arvore" ] && kill -9 "${pid#/proc/}" 2>/dev/null
        done
        sleep 0.2
        # Deepest first; a lazy unmount where something still holds one.
        montagens_sob "$arvore/" | sort -r | while read -r m; do
            umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null
        done
    }
    trap desmontar EXIT
    trap 'exit 130' INT TERM HUP
    mount --make-rprivate / 2>/dev/null
    mkdir -p "$arvore/zelvik" "$arvore/dev/pts" "$arvore/dev/shm"
    mount -t proc proc "$arvore/proc" &&
        mount -t sysfs sys "$arvore/sys" &&
        mount --bind /dev "$arvore/dev" &&
        mount -t devpts -o newinstance,ptmxmode=0666 devpts "$arvore/dev/pts" &&
        mount -t tmpfs -o mode=1777 shm "$arvore/dev/shm" &&
        mount --bind "$raiz" "$arvore/zelvik" ||
        falha "could not mount proc, sys, dev and the repository in the tree"
    [ -e "$arvore/dev/pts/ptmx" ] && mount --bind "$arvore/dev/pts/ptmx" "$arvore/dev/ptmx"
    cp -L /etc/resolv.conf "$arvore/etc/resolv.conf" 2>/dev/null
    dentro() { # command...: in the tree, with a clean environment
        chroot "$arvore" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" "$@"
    }
    # Phase 1, with the host's network: the packages. The tree keeps no documentation, manual
    # pages or message catalogues, and no downloaded package once it is installed: about 1 GB
    # less on a disk that also holds every other stage's build.
    mkdir -p "$arvore/etc/dpkg/dpkg.cfg.d" "$arvore/etc/apt/apt.conf.d"
    printf '%s\n' 'path-exclude=/usr/share/doc/*' 'path-include=/usr/share/doc/*/copyright' \
        'path-exclude=/usr/share/man/*' 'path-exclude=/usr/share/info/*' \
        'path-exclude=/usr/share/locale/*' 'path-include=/usr/share/locale/locale.alias' \
        >"$arvore/etc/dpkg/dpkg.cfg.d/zelvik-enxuta"
    echo 'APT::Keep-Downloaded-Packages "false";' >"$arvore/etc/apt/apt.conf.d/zelvik-enxuta"
    if ! dentro bash /zelvik/scripts/setup.sh --nativo </dev/null; then
        dentro apt-get clean
        falha "the setup script failed inside the tree ($(df -Pm "$arvore" | awk 'NR == 2 { print $4 }') MB free on its disk)"
    fi
    dentro apt-get clean
    # Phase 2, loopback only: build and suite.
    unshare --net bash -c 'ip link set lo up 2>/dev/null; exec "$@"' _ \
        chroot "$arvore" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" ZELVIK_FILTRO="${ZELVIK_FILTRO:-}" \
        bash /zelvik/scripts/debian13.sh --na-arvore "$@" </dev/null
    exit $?
fi

# In the tree: the native build and suite, as the host's native stage runs them.
if [ "${1:-}" = "--na-arvore" ]; then
    shift
    cd /zelvik || exit 1
    nucleos=$(nproc)
    dir=build/debian13/nativo
    { cmake -S . -B "$dir" -G Ninja -DZELVIK_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
        -DZELVIK_SANITIZE=ON >/dev/null && cmake --build "$dir" -j "$nucleos"; } ||
        falha "the native build failed in the tree"
    source scripts/xvfb.sh
    iniciar_xvfb || falha "could not start Xvfb in the tree"
    trap parar_xvfb EXIT
    dbus_saida=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog) ||
        falha "could not start a session bus in the tree"
    export DBUS_SESSION_BUS_ADDRESS=$(head -1 <<<"$dbus_saida")
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=/zelvik/tests/lsan.supp:print_suppressions=0
    # The Linux archive built on Debian 12 (the test command's Release stage), when there is one,
    # is what the archive test unpacks and starts here; else the tree's own build's.
    pacote=$(ls -t build/release/pacote/zelvik-*-linux-*.tar.gz 2>/dev/null | head -1)
    [ -n "$pacote" ] && export ZELVIK_PACOTE_LINUX="/zelvik/$pacote"
    ctest --test-dir "$dir" --output-on-failure -j "$nucleos" "$@"
    exit $?
fi

# On the host. On Debian 13 itself the native stage already is this run.
if grep -qs '^VERSION_CODENAME=trixie$' /etc/os-release; then
    echo "debian13: this system is Debian 13; its own native stage covers it"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || falha "needs root (debootstrap, chroot, mounts)"
for c in debootstrap unshare chroot findmnt; do
    command -v "$c" >/dev/null || falha "$c is missing (bash scripts/setup.sh installs it)"
done
if [ -n "$(montagens_sob "$base/")" ]; then
    falha "something is mounted under $base (another run?): $(montagens_sob "$base/" | head -1)"
fi

if [ ! -e "$pronta" ]; then
    url=$(espelho | head -1)
    [ -n "$url" ] || falha "no Debian mirror found in /etc/apt/sources.list{,.d}"
    echo "debian13: making the Debian 13 tree from $url (once)"
    novo="$base/raiz.novo"
    rm -rf --one-file-system "$novo" "$arvore"
    mkdir -p "$base"
    # debootstrap mounts proc and sys in the new tree; in a namespace of its own, so an
    # interrupted run leaves nothing mounted.
    if ! unshare --mount --propagation private --fork --kill-child \
        debootstrap --variant=minbase trixie "$novo" "$url" >"$base/debootstrap.log" 2>&1; then
        falha "debootstrap failed: $(tail -1 "$base/debootstrap.log")"
    fi
    mv "$novo" "$arvore" && touch "$pronta" || falha "could not keep the tree in $arvore"
fi

# unshare ignores SIGINT and SIGTERM while it waits; killed, it takes the namespaces' first
# process with it (--kill-child), and with that every process and mount of the stage.
ZELVIK_DEBIAN13_NS=1 unshare --mount --pid --fork --kill-child --propagation private \
    bash "$raiz/scripts/debian13.sh" "$@" &
ns=$!
trap 'kill -KILL "$ns" 2>/dev/null; wait "$ns" 2>/dev/null; exit 130' INT TERM HUP
wait "$ns"
rc=$?
trap - INT TERM HUP
exit "$rc"
