#!/usr/bin/env bash
# Before and after in one run: builds the given git revision (exported into a folder of its own)
# and the working tree (or a second revision) as Release trees with the benchmarks, then measures
# both on one Xvfb:
#   - walking CPU: the bare Xlib mover (the reference), each tree's mover_janela --limites and
#     each tree's zelvik walking with its built-in pictures, all side by side (bench/cpu.sh);
#   - per frame: each tree's bench_telas (the floor asked every frame), the two run in turns,
#     the median of the repetitions side by side.
# Prints figures and asserts nothing.
#   bench/comparar.sh [-s seconds] [-r repetitions] [-j jobs] BASE_REV [REV]
#   -s N  walking time in seconds (default 30); -r N  bench_telas repetitions (default 5)
#   -j N  build jobs (default 6)
# REV, when given, is built instead of the working tree (BASE_REV against itself shows the noise).
# The trees go to build/comparar/ (kept, so that a second run only rebuilds what changed).
set -uo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos=30
repeticoes=5
tarefas=6
while getopts "s:r:j:" op; do
    case $op in
    s) segundos=$OPTARG ;;
    r) repeticoes=$OPTARG ;;
    j) tarefas=$OPTARG ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || [ $# -eq 2 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
revisao() {
    git -C "$raiz" rev-parse --verify --quiet "$1^{commit}" || {
        echo "comparar.sh: no such revision: $1" >&2
        return 1
    }
}
rev=$(revisao "$1") || exit 2
rev_depois=""
if [ $# -eq 2 ]; then rev_depois=$(revisao "$2") || exit 2; fi
for f in Xvfb xprop python3 cmake ninja; do
    command -v "$f" >/dev/null || { echo "comparar.sh: $f is missing (bash scripts/setup.sh)" >&2; exit 1; }
done

base="$raiz/build/comparar"
mkdir -p "$base"
exportar() { # revision: its tracked files in build/comparar/fonte-<rev>, the repository untouched
    local f="$base/fonte-${1:0:12}"
    if [ ! -f "$f/CMakeLists.txt" ]; then
        rm -rf "$f.tmp"
        mkdir -p "$f.tmp"
        git -C "$raiz" archive "$1" | tar -x -C "$f.tmp" || return 1
        mv "$f.tmp" "$f"
    fi
    echo "$f"
}
fonte_antes=$(exportar "$rev") || exit 1
antes="$base/antes-${rev:0:12}"
if [ -n "$rev_depois" ]; then
    fonte_depois=$(exportar "$rev_depois") || exit 1
    depois="$base/depois-${rev_depois:0:12}"
    nome_depois="revision ${rev_depois:0:12}"
else
    fonte_depois=$raiz
    depois="$base/agora"
    nome_depois="the working tree"
fi

construir() { # source dir, build dir
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIK_BENCH=ON \
        -DZELVIK_TESTS=OFF >/dev/null &&
        cmake --build "$2" -j "$tarefas" --target zelvik referencia_xlib mover_janela bench_telas \
            >"$2.log" 2>&1 || {
        echo "comparar.sh: the build in $2 failed; see $2.log" >&2
        return 1
    }
}
echo "Building revision ${rev:0:12} into ${antes#"$raiz"/} and $nome_depois into ${depois#"$raiz"/}..."
construir "$fonte_antes" "$antes" || exit 1
construir "$fonte_depois" "$depois" || exit 1

# Each zelvik runs from a program folder of its own (it writes config.ini beside itself).
pastas=$(mktemp -d)
limpar() { rm -rf "$pastas"; }
trap limpar EXIT
mkdir -p "$pastas/antes/image" "$pastas/depois/image"
cp "$antes/zelvik" "$pastas/antes/zelvik"
cp "$depois/zelvik" "$pastas/depois/zelvik"

echo
echo "== Walking CPU (before = ${rev:0:12}, after = $nome_depois)"
# No session bus for the programs: no tray in either, so the same work on both sides.
env -u DBUS_SESSION_BUS_ADDRESS bash "$raiz/bench/cpu.sh" -s "$segundos" \
    "$antes/bench/referencia_xlib" \
    "$antes/bench/mover_janela --limites" "$depois/bench/mover_janela --limites" \
    "$pastas/antes/zelvik" "$pastas/depois/zelvik" |
    awk 'NR > 2 && NF >= 5 && /^(mover_janela|zelvik) / {
             k[$1]++; nome = $1 (k[$1] == 1 ? " (before)" : " (after)")
             for (i = 2; i <= NF - 4; i++) nome = nome " " $i
             printf "%-44s %9s %12s %8s %9s\n", nome, $(NF-3), $(NF-2), $(NF-1), $NF
             next
         }
         { print }'

echo
echo "== Per frame: bench_telas, median of $repeticoes repetitions, ns per call"
source "$raiz/scripts/xvfb.sh"
iniciar_xvfb || exit 1
trap 'parar_xvfb; limpar' EXIT
# In turns, so that a change of the machine's load falls on both alike.
for i in $(seq 1 "$repeticoes"); do
    env -u DBUS_SESSION_BUS_ADDRESS "$antes/bench/bench_telas" --benchmark_format=json \
        2>/dev/null >"$pastas/antes.$i.json" || true
    env -u DBUS_SESSION_BUS_ADDRESS "$depois/bench/bench_telas" --benchmark_format=json \
        2>/dev/null >"$pastas/depois.$i.json" || true
done
python3 - "$pastas" "$repeticoes" <<'PY'
import json, statistics, sys
pasta, n = sys.argv[1], int(sys.argv[2])
def ler(lado):
    v = {}
    for i in range(1, n + 1):
        try:
            with open("%s/%s.%d.json" % (pasta, lado, i)) as f:
                dados = json.load(f)
        except (OSError, ValueError):
            continue
        for b in dados.get("benchmarks", []):
            escala = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}.get(b.get("time_unit", "ns"), 1)
            v.setdefault(b["name"], []).append(b["cpu_time"] * escala)
    return {k: statistics.median(x) for k, x in v.items()}
antes, agora = ler("antes"), ler("depois")
print("%-28s %12s %12s %8s" % ("benchmark", "before", "after", "ratio"))
for k in list(antes) + [k for k in agora if k not in antes]:
    a, b = antes.get(k), agora.get(k)
    fa = "%12.1f" % a if a is not None else "%12s" % "-"
    fb = "%12.1f" % b if b is not None else "%12s" % "-"
    r = "%8.2f" % (b / a) if a and b else "%8s" % "-"
    print("%-28s %s %s %s" % (k, fa, fb, r))
PY
