#!/bin/sh
# Runs a Windows program under Wine: the Windows tree's emulator for its tests.
#   wine-run.sh --prefix DIR --dlls DIR[:DIR...] PROGRAM.exe [ARGS...]
# - The Wine prefix DIR is made on first use, as a Chinese Windows is set up
#   (windows/wine-prefix.sh: the zh-CN locale, Chinese fonts and their links).
# - The DLL folders (Qt, SQLite, the compiler's run-time) are on the program's path.
# - Wine passes no QT_* variable on to a Windows program: they are set inside
#   Wine, in a .cmd file. The offscreen platform is given a folder of fonts.
# - The program's folder in the user's application data is removed first.
# - A Qt Test program writes nothing to standard output under Wine: its log
#   goes to a file, shown here when it ends.
set -eu
prefix=""
dlls=""
while [ $# -gt 0 ]; do
    case $1 in
    --prefix) prefix=$2; shift 2 ;;
    --dlls) dlls=$2; shift 2 ;;
    *) break ;;
    esac
done
[ -n "$prefix" ] && [ $# -gt 0 ] || { echo "usage: $0 --prefix DIR --dlls DIRS PROGRAM [ARGS...]" >&2; exit 2; }
program=$1
shift

windows_path() { # the path as Wine's Z: drive shows it
    printf 'Z:%s' "$(realpath -m "$1")" | tr / '\\'
}

# A prefix set up as a Chinese Windows is (windows/wine-prefix.sh), its locale
# made beside it.
locales="$(dirname "$prefix")/wine-locale"
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
if [ ! -f "$prefix/system.reg" ]; then
    sh "$(dirname "$0")/wine-prefix.sh" "$prefix" "$locales"
    mkdir -p "$prefix/fonts"
    for font in /usr/share/fonts/truetype/arphic/uming.ttc /usr/share/fonts/truetype/wqy/wqy-microhei.ttc \
        /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
        [ -f "$font" ] && ln -sf "$font" "$prefix/fonts/"
    done
fi
path=""
old_ifs=$IFS
IFS=:
for dir in $dlls; do
    path="$path$(windows_path "$dir");"
done
IFS=$old_ifs
export WINEPATH="$path"

# Each program starts with no data of its own in the user's application data
# (%APPDATA%\Kestrova), as each test does in a data folder of its own on
# Linux. (Tests take turns in the prefix.)
rm -rf "$prefix"/drive_c/users/*/AppData/Roaming/Kestrova

run=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -rf "$run"' EXIT
script="$run/run.cmd"
{
    echo "@echo off"
    env | grep '^QT_' | sed 's/^/set /' || true
    case ${QT_QPA_PLATFORM:-} in
    offscreen | offscreen:*)
        if [ -z "${QT_QPA_FONTDIR:-}" ]; then
            printf 'set QT_QPA_FONTDIR=%s\n' "$(windows_path "$prefix/fonts")"
        fi
        ;;
    esac
    line="\"$(windows_path "$program")\""
    for arg in "$@"; do
        line="$line \"$arg\""
    done
    case $(basename "$program") in
    tst_*) line="$line -o \"$(windows_path "$run/log.txt")\",txt" ;;
    esac
    printf '%s\n' "$line" "exit /b %errorlevel%"
} | sed 's/$/\r/' >"$script"

status=0
wine cmd /c "$(windows_path "$script")" || status=$?
[ -f "$run/log.txt" ] && cat "$run/log.txt"
exit $status
