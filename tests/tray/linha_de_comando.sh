#!/usr/bin/env bash
# The command-line host against a program serving a tray menu, on a bus of its own:
#   linha_de_comando.sh HOST_TOOL EXAMPLE_PROGRAM
set -u
if [ -z "${ZELVIK_DENTRO_DO_BARRAMENTO:-}" ]; then
    ZELVIK_DENTRO_DO_BARRAMENTO=1 exec dbus-run-session -- "$0" "$@"
fi
hospedeiro=$1
exemplo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
falha() { echo "FAIL: $*"; echo "--- program output:"; cat "$dir/exemplo.txt"; exit 1; }

"$exemplo" >"$dir/exemplo.txt" 2>&1 &
pid=$!

"$hospedeiro" --timeout 10 wait layout >"$dir/layout.txt" || falha "wait/layout"
grep -q '^org\.kde\.StatusNotifierItem-[0-9]*-[0-9]*$' "$dir/layout.txt" || falha "no service name printed"
esperado='Size >
  Larger
  Smaller
[x] Flip when turning
Pause / Resume
---
Exit'
[ "$(tail -n +2 "$dir/layout.txt")" = "$esperado" ] || falha "layout: $(cat "$dir/layout.txt")"

"$hospedeiro" --timeout 10 props >"$dir/props.txt" || falha "props"
grep -qx 'Id=Zelvik' "$dir/props.txt" && grep -qx 'Menu=/MenuBar' "$dir/props.txt" &&
    grep -qx 'Icon=64x64' "$dir/props.txt" || falha "props: $(cat "$dir/props.txt")"

# A separate run of the tool each time: the item registers again with each new watcher.
"$hospedeiro" --timeout 10 click "Size/Larger" click "Pause / Resume" || falha "click"
"$hospedeiro" --timeout 10 click "Size/Nothing" 2>/dev/null && falha "a missing entry was clicked"
"$hospedeiro" --timeout 10 click "Exit" wait-gone || falha "exit / wait-gone"

for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; falha "the program did not end"; }
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || falha "program exit status $rc"
[ "$(cat "$dir/exemplo.txt")" = "chose Larger
chose Pause
chose Exit" ] || falha "choices seen by the program"
echo "ok"
