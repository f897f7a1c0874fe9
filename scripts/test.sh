#!/usr/bin/env bash
# Builds everything and runs every test headless: the native Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (unit, GUI and end-to-end tests on Xvfb, tray tests over a private
# D-Bus daemon), the ThreadSanitizer build of the tray tests, and the Windows cross build with its
# tests under Wine. Exits non-zero on any failure.
set -uo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
cd "$raiz"
bash scripts/setup.sh || exit 1

nucleos=$(nproc)
falhas=0
aprovados=0
reprovados=0
log="$raiz/build/ctest-resumo.log"
mkdir -p build
: >"$log"

compilar() { # dir, cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir" -j "$nucleos"
}
rodar_ctest() { # dir, ctest args...
    local dir=$1
    shift
    local saida
    saida=$(mktemp)
    ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$saida"
    local rc=${PIPESTATUS[0]}
    local linha
    linha=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$saida" | tail -1)
    if [ -n "$linha" ]; then
        local total falhou
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$linha")
        falhou=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$linha")
        aprovados=$((aprovados + total - falhou))
        reprovados=$((reprovados + falhou))
    fi
    rm -f "$saida"
    [ "$rc" -eq 0 ] || falhas=$((falhas + 1))
}

# Services: one virtual display and one private session bus for the whole run.
source scripts/xvfb.sh
iniciar_xvfb || exit 1
dbus_saida=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog) || exit 1
export DBUS_SESSION_BUS_ADDRESS=$(head -1 <<<"$dbus_saida")
dbus_pid=$(sed -n 2p <<<"$dbus_saida")
limpar() {
    parar_xvfb
    kill "$dbus_pid" 2>/dev/null || true
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
}
trap limpar EXIT

echo "== native build (Debug, ASan + UBSan)"
if compilar build/native -DCMAKE_BUILD_TYPE=Debug -DZELVIK_SANITIZE=ON; then
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions="$raiz/tests/lsan.supp"
    rodar_ctest build/native -j "$nucleos"
else
    echo "native build failed"
    falhas=$((falhas + 1))
fi

if grep -rqs "tsan" tests --include=CMakeLists.txt; then
    echo "== ThreadSanitizer build"
    if compilar build/tsan -DCMAKE_BUILD_TYPE=Debug -DZELVIK_TSAN=ON; then
        rodar_ctest build/tsan -L tsan -j "$nucleos"
    else
        echo "tsan build failed"
        falhas=$((falhas + 1))
    fi
fi

echo "== Windows build (mingw-w64), tests under Wine"
export WINEPREFIX="$raiz/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if compilar build/win -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake; then
    [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
    # Wine processes share one wineserver; run them one at a time, which is steadier.
    rodar_ctest build/win -j 1
else
    echo "Windows build failed"
    falhas=$((falhas + 1))
fi

echo "$aprovados passed, $reprovados failed"
[ "$falhas" -eq 0 ]
