#!/usr/bin/env bash
# Runs one test program under Wine: wine_teste.sh WINE PROGRAM [ARGS...]
# The program writes into a file, shown when it ends, so a Wine process that outlives it (a
# desktop or a server it started) never holds CTest's output pipe open.
wine=$1
shift
saida=$(mktemp)
"$wine" "$@" </dev/null >"$saida" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -f "$saida"; exit 143' TERM INT
wait "$pid"
rc=$?
cat "$saida"
rm -f "$saida"
exit "$rc"
