#!/usr/bin/env bash
# Builds Zelvik and starts it. Without a display it runs on a virtual one, saves a screenshot
# and says where (ZELVIK_SEGUNDOS sets how long it stays up there, default 4).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
cd "$raiz"
bash scripts/setup.sh --nativo
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIK_TESTS=OFF >/dev/null
cmake --build build/release --target zelvik
programa="$raiz/build/release/zelvik"
echo "Program directory: $raiz/build/release (config.ini and the image folder go there)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$programa"
fi

source scripts/xvfb.sh
iniciar_xvfb
trap parar_xvfb EXIT
"$programa" &
pid=$!
sleep "${ZELVIK_SEGUNDOS:-4}"
mkdir -p out
import -window root out/screenshot.png
echo "No display here: Zelvik ran on the virtual display $DISPLAY."
echo "Screenshot: $raiz/out/screenshot.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
