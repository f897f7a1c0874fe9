#!/usr/bin/env bash
# Debian packages that only the benchmarks use: the reference decoder (Pillow) and its helpers.
set -euo pipefail
PACOTES=(python3-pil python3-numpy python3-scipy)
faltam=()
for p in "${PACOTES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltam+=("$p")
done
[ ${#faltam[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${faltam[@]}"
