#!/usr/bin/env bash
# Builds everything and runs every test headless, warnings as errors:
#   - the format check of every tracked C++ file;
#   - the native Debug build with AddressSanitizer and UndefinedBehaviorSanitizer (unit, GUI and
#     end-to-end tests on Xvfb, tray tests over a private D-Bus daemon, the per-user install);
#   - the Linux archive from a Release build, unpacked and started;
#   - the ThreadSanitizer build of the tray tests;
#   - a clang build of the unit tests with ASan and UBSan (clang's checks, float casts included);
#   - the libFuzzer targets, each run for a few seconds over its seeds;
#   - the Windows cross build with its tests under Wine, on one wineserver kept for the stage
#     (the zip to hand out among them);
#   - the native build and suite again on Debian 13, in a debootstrap tree (scripts/debian13.sh).
# Ends with "N passed, N failed, N skipped"; exits non-zero on any failure.
set -uo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
cd "$raiz"
bash scripts/setup.sh || exit 1

nucleos=$(nproc)
falhas=0
aprovados=0
reprovados=0
pulados=0
etapa_atual=""
lista_falhas=""
mkdir -p build
inicio_geral=$SECONDS

compilar() { # dir, cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DZELVIK_WERROR=ON "$@" >/dev/null &&
        cmake --build "$dir" -j "$nucleos"
}
rodar_ctest() { # dir, ctest args...
    local dir=$1
    shift
    contar ctest --test-dir "$dir" --output-on-failure "$@"
}
# Runs a command that ends with ctest's summary and counts its tests; a command that fails
# before any summary (a stage that could not start) counts as one failure.
contar() { # command...
    local saida
    saida=$(mktemp)
    "$@" 2>&1 | tee "$saida"
    local rc=${PIPESTATUS[0]}
    local linha
    linha=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$saida" | tail -1)
    if [ -n "$linha" ]; then
        local total falhou pulou
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$linha")
        falhou=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$linha")
        # Skipped tests count in CTest's total and are listed under "did not run".
        pulou=$(sed -n '/^The following tests did not run:/,/^$/p' "$saida" |
            grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$')
        aprovados=$((aprovados + total - falhou - pulou))
        reprovados=$((reprovados + falhou))
        pulados=$((pulados + pulou))
        # The names, repeated at the very end, where a log cut to its tail still shows them.
        local nomes
        nomes=$(sed -n '/^The following tests FAILED:/,/^$/p' "$saida" | grep -E '^[[:space:]]+[0-9]+ - ')
        [ -z "$nomes" ] || lista_falhas+="[$etapa_atual]"$'\n'"$nomes"$'\n'
        # With the first lines that say why (unittest's and GoogleTest's), for the same reason.
        local porques
        porques=$(grep -E '^(FAIL|ERROR): test|^[A-Za-z_.]*(Error|Exception): |^\[  FAILED  \] [A-Za-z_0-9]+\.[A-Za-z_0-9/]+ \(|: Failure$' "$saida" | head -12 | cut -c1-300)
        [ -z "$nomes" ] || [ -z "$porques" ] || lista_falhas+="$porques"$'\n'
    elif [ "$rc" -ne 0 ]; then
        reprovados=$((reprovados + 1))
        lista_falhas+="[$etapa_atual] stopped before any test summary (exit $rc)"$'\n'
    fi
    rm -f "$saida"
    [ "$rc" -eq 0 ] || falhas=$((falhas + 1))
}
etapa() { # name
    etapa_atual=$1
    echo "== $1 (at $((SECONDS - inicio_geral)) s)"
}
falhou_etapa() { # message
    echo "$1"
    lista_falhas+="[$etapa_atual] $1"$'\n'
    falhas=$((falhas + 1))
    reprovados=$((reprovados + 1))
}

# Disk. Each stage's build stays for the next run, but a machine may not have room for all of
# them: before a stage that needs room, the builds of finished stages that no later stage reads
# go, largest first, until there is enough (a later run builds them again).
terminadas=()
livre_mb() {
    df -Pm "$raiz/build" 2>/dev/null | awk 'NR == 2 { print $4 }'
}
abrir_espaco() { # megabytes the next stage needs
    local livre d existentes=()
    livre=$(livre_mb)
    [ -n "$livre" ] || return 0
    for d in "${terminadas[@]}"; do
        [ -d "$d" ] && existentes+=("$d")
    done
    [ ${#existentes[@]} -gt 0 ] || return 0
    for d in $(du -sm "${existentes[@]}" | sort -rn | cut -f2); do
        [ "$livre" -lt "$1" ] || return 0
        echo "disk: $livre MB free, the next stage needs about $1 MB; removing $d ($(du -sm "$d" | cut -f1) MB)"
        rm -rf --one-file-system "$d"
        livre=$(livre_mb)
    done
    [ "$livre" -ge "$1" ] || echo "disk: only $livre MB free, the next stage needs about $1 MB"
}

# Services: one virtual display and one private session bus for the whole run.
source scripts/xvfb.sh
iniciar_xvfb || exit 1
dbus_saida=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog) || exit 1
export DBUS_SESSION_BUS_ADDRESS=$(head -1 <<<"$dbus_saida")
dbus_pid=$(sed -n 2p <<<"$dbus_saida")

# The Wine prefix of this run, never one the caller exported; only its server is ever stopped.
prefixo_wine="$raiz/build/wineprefix"
wine_iniciado=0
parar_wine() {
    if [ "$wine_iniciado" -eq 1 ]; then
        WINEPREFIX="$prefixo_wine" timeout 30 wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX="$prefixo_wine" timeout 30 wineserver -w >/dev/null 2>&1 || true
        wine_iniciado=0
    fi
}
limpar() {
    parar_wine
    parar_xvfb
    kill "$dbus_pid" 2>/dev/null || true
}
trap limpar EXIT

# The prefix is made once and reused. Its first boot goes on in the background after wineboot
# returns, and windows made meanwhile can fail, so it is waited for before the prefix counts as
# made. Then one persistent server, started here with no pipe of CTest open, serves the stage:
# the desktop and the services start once, not once per test. (The tests write their output
# through a file as well, tests/win32/wine_teste.sh, so no Wine process holds CTest's pipes.)
preparar_wine() {
    export WINEPREFIX="$prefixo_wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # The Wine tests run their programs on this display, where the prefix's desktop lives.
    export ZELVIK_TELA_WINE="$DISPLAY"
    wine_iniciado=1
    if [ ! -f "$WINEPREFIX/.zelvik-pronto" ]; then
        rm -rf "$WINEPREFIX"
        timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || return 1
        timeout 120 wineserver -w </dev/null >/dev/null 2>&1 || return 1
        touch "$WINEPREFIX/.zelvik-pronto"
    fi
    # A server of this prefix left by an interrupted run would refuse a second one.
    timeout 30 wineserver -k </dev/null >/dev/null 2>&1
    timeout 30 wineserver -w </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1 || return 1
    timeout 120 wineboot </dev/null >/dev/null 2>&1 || return 1
    # Wine closes the desktop whenever its last program ends, and a window made while it closes
    # fails; one idle program holds it open from here to the end of the stage.
    local pronto="$raiz/build/win/desktop-pronto"
    rm -f "$pronto"
    wine "$raiz/build/win/tests/win32/guardiao_desktop.exe" "Z:${pronto//\//\\}" \
        </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 600); do
        [ -e "$pronto" ] && return 0
        sleep 0.1
    done
    return 1
}

etapa "format check"
# The tracked files; outside a git checkout (an unpacked archive), every C++ file of the sources.
arquivos_cpp() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z -- '*.cpp' '*.h'
    else
        find src tests bench fuzz assets \( -name '*.cpp' -o -name '*.h' \) -print0
    fi
}
if ! arquivos_cpp | xargs -0 -r clang-format --dry-run --Werror; then
    falhou_etapa "files not formatted: run clang-format -i on them"
else
    aprovados=$((aprovados + 1))
fi

etapa "native build (Debug, ASan + UBSan)"
if compilar build/native -DCMAKE_BUILD_TYPE=Debug -DZELVIK_SANITIZE=ON; then
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions="$raiz/tests/lsan.supp":print_suppressions=0
    rodar_ctest build/native -j "$nucleos"
else
    falhou_etapa "native build failed"
fi

# The Linux archive as handed out (Release, as scripts/pacotes.sh makes it), checked by the
# native build's archive test: contents, symbol versions, a start from a fresh folder.
etapa "Linux archive (Release)"
if cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIK_TESTS=OFF >/dev/null &&
    cmake --build build/release -j "$nucleos" --target zelvik_pacote; then
    ZELVIK_PACOTE_LINUX="$(ls -t "$raiz"/build/release/pacote/zelvik-*-linux-*.tar.gz | head -1)" \
        rodar_ctest build/native -R '^e2e\.test_pacote$'
else
    falhou_etapa "Release build of the Linux archive failed"
fi
terminadas+=(build/native)

if grep -rqs "tsan" tests --include=CMakeLists.txt; then
    etapa "ThreadSanitizer build"
    if compilar build/tsan -DCMAKE_BUILD_TYPE=Debug -DZELVIK_TSAN=ON; then
        rodar_ctest build/tsan -L tsan -j "$nucleos"
    else
        falhou_etapa "tsan build failed"
    fi
    terminadas+=(build/tsan)
fi

etapa "clang build of the unit tests (ASan + UBSan)"
if cmake -S . -B build/clang -G Ninja -DZELVIK_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
    -DZELVIK_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null &&
    cmake --build build/clang -j "$nucleos" --target testes_unidade; then
    rodar_ctest build/clang -L unit -j "$nucleos"
else
    falhou_etapa "clang build failed"
fi
terminadas+=(build/clang)

etapa "fuzz targets (clang, libFuzzer)"
if cmake -S . -B build/fuzz -G Ninja -DZELVIK_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELVIK_FUZZ=ON -DZELVIK_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
    >/dev/null && cmake --build build/fuzz -j "$nucleos" --target alvos_fuzz; then
    rodar_ctest build/fuzz -L fuzz -j "$nucleos"
else
    falhou_etapa "fuzz build failed"
fi
terminadas+=(build/fuzz)

etapa "Windows build (mingw-w64), tests under Wine"
abrir_espaco 2500
if compilar build/win -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake; then
    if preparar_wine; then
        # Wine processes share one wineserver; run them one at a time, which is steadier.
        rodar_ctest build/win -j 1
    else
        falhou_etapa "could not prepare the Wine prefix"
    fi
    parar_wine
else
    falhou_etapa "Windows build failed"
fi
terminadas+=(build/win build/wineprefix)

etapa "Debian 13 (trixie) tree: native build and suite"
# Its tree takes about 2.5 GB when first made, its build about 1.3 GB.
if [ -e build/debian13/raiz/.zelvik-pronta ]; then abrir_espaco 2500; else abrir_espaco 5000; fi
contar bash scripts/debian13.sh

echo "== done in $((SECONDS - inicio_geral)) s"
[ -z "$lista_falhas" ] || printf 'Failed:\n%s' "$lista_falhas"
echo "$aprovados passed, $reprovados failed, $pulados skipped"
[ "$falhas" -eq 0 ]
