#!/usr/bin/env bash
# Installs Zelvik for the current user, no root needed:
#   ~/.local/share/zelvik/                 the program folder: zelvik, image/ for your pictures,
#                                          and the config.ini the program writes there
#   ~/.local/share/applications/ID.desktop the launcher of the applications menu
#   ~/.local/share/icons/hicolor/*/apps/   the turtle icon at 16 to 256 pixels
#   ~/.local/share/metainfo/               the AppStream metadata
#   ~/.config/autostart/ID.desktop         with --autostart: started at every login
# (under $XDG_DATA_HOME and $XDG_CONFIG_HOME when they are set). Installing again updates the
# program and keeps config.ini, the pictures and the autostart choice.
#
#   bash scripts/install.sh [--autostart | --no-autostart]
#   bash scripts/install.sh --uninstall [--purge]
#
# --uninstall removes what the install wrote and the folders it made, and nothing else: config.ini
# and the pictures stay unless --purge is given. The program is built in build/release first
# (installing what the build needs); --build DIR takes it from that built CMake build instead.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"

uso() { # exit status
    sed -n '12,13p' "$0" | sed 's/^# *//' >&2
    exit "$1"
}

acao=instalar
autostart=manter
purgar=0
build=""
while [ $# -gt 0 ]; do
    case "$1" in
    --autostart) autostart=sim ;;
    --no-autostart) autostart=nao ;;
    --uninstall) acao=remover ;;
    --purge) purgar=1 ;;
    --build)
        [ $# -ge 2 ] || uso 2
        build="$(cd "$2" && pwd)"
        shift
        ;;
    -h | --help) uso 0 ;;
    *)
        echo "install.sh: unknown option $1" >&2
        uso 2
        ;;
    esac
    shift
done

[ -n "${HOME:-}" ] || {
    echo "install.sh: HOME is not set" >&2
    exit 1
}
# XDG base directories: only absolute paths count, as the base directory rules say.
dados="${XDG_DATA_HOME:-}"
[[ "$dados" == /* ]] || dados="$HOME/.local/share"
configuracao="${XDG_CONFIG_HOME:-}"
[[ "$configuracao" == /* ]] || configuracao="$HOME/.config"
# The launcher names the program by its full path. A line break cannot be written there, and a
# "%" (written "%%") is not undone by GLib before it looks for the program: refused, not half done.
if [[ "$dados" == *$'\n'* || "$dados" == *$'\r'* || "$dados" == *%* ]]; then
    echo "install.sh: the program's folder cannot go into a launcher (line break or %): $dados" >&2
    echo "install.sh: set XDG_DATA_HOME to another folder" >&2
    exit 1
fi
if [[ "$configuracao" == *$'\n'* || "$configuracao" == *$'\r'* ]]; then
    echo "install.sh: a line break in the name of $configuracao: set XDG_CONFIG_HOME" >&2
    exit 1
fi

ID="example.zelvik.Zelvik"
TAMANHOS=(16 24 32 48 64 128 256)
pasta="$dados/zelvik"
registro="$pasta/.instalacao"
lancador="$dados/applications/$ID.desktop"
metainfo="$dados/metainfo/$ID.metainfo.xml"
entrada_autostart="$configuracao/autostart/$ID.desktop"
icone() { echo "$dados/icons/hicolor/$1x$1/apps/$ID.png"; }

# Every file an install may write; uninstalling removes these and only these.
nossos=("$pasta/zelvik" "$registro" "$lancador" "$metainfo" "$entrada_autostart")
for t in "${TAMANHOS[@]}"; do nossos+=("$(icone "$t")"); done

# Folders the install made, from the record of earlier installs and this one.
pastas_criadas=()
if [ -f "$registro" ]; then
    while IFS= read -r linha; do
        [[ "$linha" == "d "/* ]] && pastas_criadas+=("${linha#d }")
    done <"$registro"
fi

e_nossa_pasta() { # a folder that holds (or held) one of our files: the only ones ever removed
    local d=$1 f
    [ "$d" != "/" ] || return 1
    for f in "${nossos[@]}" "$pasta/image/"; do
        [[ "$f" == "$d"/* ]] && return 0
    done
    return 1
}

criar_pasta() { # mkdir -p, remembering each folder it makes
    local d=$1 faltam=()
    while [ ! -e "$d" ]; do
        faltam+=("$d")
        d="$(dirname "$d")"
    done
    local i
    for ((i = ${#faltam[@]} - 1; i >= 0; i--)); do
        mkdir "${faltam[$i]}"
        pastas_criadas+=("${faltam[$i]}")
    done
}

gravar_registro() {
    [ -d "$pasta" ] || return 0
    {
        echo "# Written by Zelvik's install.sh: the folders it made, for --uninstall."
        [ ${#pastas_criadas[@]} -eq 0 ] || printf 'd %s\n' "${pastas_criadas[@]}" | sort -u
    } >"$registro.novo" && mv -f "$registro.novo" "$registro"
}

# Copies atomically (a running program keeps the file it was started from).
por() { # source, destination, mode
    criar_pasta "$(dirname "$2")"
    cp "$1" "$2.novo"
    chmod "$3" "$2.novo"
    mv -f "$2.novo" "$2"
}

# The Exec value: the path quoted as the Desktop Entry rules want, then escaped as a string.
exec_de() {
    local s=$1
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//\`/\\\`}
    s=${s//\$/\\\$}
    s="\"$s\""
    s=${s//\\/\\\\}
    printf '%s' "$s"
}

atualizar_icones() { # only a cache the user already has is refreshed; none is made
    local tema="$dados/icons/hicolor"
    if [ -f "$tema/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
        gtk-update-icon-cache -q -t -f "$tema" || true
    fi
}

remover() {
    local f d
    for f in "${nossos[@]}"; do
        rm -f -- "$f" "$f.novo"
    done
    if [ "$purgar" -eq 1 ]; then
        rm -rf -- "$pasta/image"
        rm -f -- "$pasta/config.ini"
        # The program folder is ours even when no record says it was made (an earlier --uninstall).
        pastas_criadas+=("$pasta")
    fi
    # Deepest first; a folder that still holds anything (config.ini, pictures) stays.
    while IFS= read -r d; do
        [ -n "$d" ] && e_nossa_pasta "$d" && rmdir -- "$d" 2>/dev/null || true
    done < <(printf '%s\n' "${pastas_criadas[@]}" | awk '{ print length($0) "\t" $0 }' |
        sort -rn | cut -f2-)
    atualizar_icones
    if [ -e "$pasta" ]; then
        echo "Zelvik removed; kept your settings and pictures in $pasta"
    else
        echo "Zelvik removed."
    fi
}

if [ "$acao" = remover ]; then
    remover
    exit 0
fi

if [ -z "$build" ]; then
    bash "$raiz/scripts/setup.sh"
    build="$raiz/build/release"
    cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIK_TESTS=OFF >/dev/null
    cmake --build "$build" --target zelvik zelvik_instalacao
fi
origem="$build/instalacao"
for f in "$build/zelvik" "$origem/applications/$ID.desktop" "$origem/metainfo/$ID.metainfo.xml"; do
    if [ ! -f "$f" ]; then
        echo "install.sh: $f is missing: build the targets zelvik and zelvik_instalacao first" >&2
        exit 1
    fi
done
versao=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$origem/metainfo/$ID.metainfo.xml")

trap gravar_registro EXIT
criar_pasta "$pasta/image"
por "$build/zelvik" "$pasta/zelvik" 755
for t in "${TAMANHOS[@]}"; do
    por "$origem/icons/hicolor/${t}x$t/apps/$ID.png" "$(icone "$t")" 644
done
por "$origem/metainfo/$ID.metainfo.xml" "$metainfo" 644
entrada="$(mktemp)"
{
    cat "$origem/applications/$ID.desktop"
    echo "Exec=$(exec_de "$pasta/zelvik")"
} >"$entrada"
por "$entrada" "$lancador" 644
if [ "$autostart" = sim ] || { [ "$autostart" = manter ] && [ -f "$entrada_autostart" ]; }; then
    por "$entrada" "$entrada_autostart" 644
elif [ "$autostart" = nao ]; then
    rm -f -- "$entrada_autostart"
fi
rm -f "$entrada"
atualizar_icones
gravar_registro
trap - EXIT

echo "Zelvik $versao installed in $pasta (settings: config.ini there; your pictures: image/)."
echo "Start it from the applications menu: Zelvik."
if [ -f "$entrada_autostart" ]; then
    echo "It also starts at every login (install again with --no-autostart to stop that)."
fi
