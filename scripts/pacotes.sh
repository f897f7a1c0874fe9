#!/usr/bin/env bash
# Builds the two archives to hand out and copies them to out/:
#   out/zelvik-<version>-linux-<arch>.tar.gz  (Release build in build/release; the distribution's Qt)
#   out/zelvik-<version>-windows-x86_64.zip   (Release cross build in build/win)
# Each is the program folder: the executable, an empty image/ folder and README.txt.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
cd "$raiz"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIK_TESTS=OFF >/dev/null
cmake --build build/release -j "${ZELVIK_JOBS:-$(nproc)}" --target zelvik_pacote
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build/win -j "${ZELVIK_JOBS:-$(nproc)}" --target zelvik_pacote
mkdir -p out
for a in build/release/pacote/zelvik-*.tar.gz build/win/pacote/zelvik-*.zip; do
    cp "$a" out/
    echo "out/$(basename "$a")"
done
