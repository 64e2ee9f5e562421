#!/bin/sh
# Makes a Wine prefix set up as a Chinese Windows is, so that the Windows suite
# sees what a user there sees: the zh-CN locale (code page 936), Chinese fonts
# in the Fonts folder standing for 宋体 (SimSun) and 微软雅黑 (Microsoft YaHei),
# and the font links by which the system's own dialogs (the installer's pages,
# the file dialogs) draw Chinese in their Latin faces.
#   wine-prefix.sh PREFIX LOCALE-DIR
# Wine takes its locale from the host's: zh_CN.UTF-8 is made once into
# LOCALE-DIR (with localedef, from the host's locale sources), and every Wine
# command in the prefix runs with
#   LOCPATH=LOCALE-DIR LC_ALL=zh_CN.UTF-8
# which the callers set (windows/wine-run.sh, windows/desktop_test.py). Does
# nothing to a prefix that is already made.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 PREFIX LOCALE-DIR" >&2; exit 2; }
prefix=$1
locales=$2

if [ ! -d "$locales/zh_CN.UTF-8" ]; then
    mkdir -p "$locales"
    # localedef reports warnings of the locale's sources with status 1; the
    # locale is made all the same.
    localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >/dev/null 2>&1 || [ -d "$locales/zh_CN.UTF-8" ]
fi
[ -f "$prefix/system.reg" ] && exit 0

export WINEPREFIX="$prefix" LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wineboot -i >/dev/null 2>&1
wineserver -w

# The Chinese faces, in the Fonts folder as on Windows: a Song face for 宋体
# and a sans face for 微软雅黑.
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
song=/usr/share/fonts/truetype/arphic/uming.ttc
sans=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
for font in "$song" "$sans"; do
    [ -f "$font" ] || { echo "$0: $font is missing (fonts-arphic-uming, fonts-wqy-microhei)" >&2; exit 1; }
    cp "$font" "$fonts/"
done

# The Windows names of those faces, and the links that give the system's
# Latin faces their Chinese characters, as a Chinese Windows has them.
reg=$(mktemp "${TMPDIR:-/tmp}/wine-prefix.XXXXXX.reg")
trap 'rm -f "$reg"' EXIT
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
    for name in SimSun NSimSun 宋体 新宋体; do
        printf '"%s"="AR PL UMing CN"\r\n' "$name"
    done
    for name in "Microsoft YaHei" "Microsoft YaHei UI" 微软雅黑; do
        printf '"%s"="WenQuanYi Micro Hei"\r\n' "$name"
    done
    printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
    for face in Tahoma "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI" Arial "Lucida Sans Unicode" \
        "Times New Roman" "Courier New"; do
        printf '"%s"=hex(7):%s\r\n' "$face" \
            "$(printf 'wqy-microhei.ttc,WenQuanYi Micro Hei\0uming.ttc,AR PL UMing CN\0\0' | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')"
    done
} | iconv -f UTF-8 -t UTF-16LE | { printf '\377\376'; cat; } >"$reg"
wine regedit /S "$(printf 'Z:%s' "$(realpath "$reg")" | tr / '\\')" >/dev/null 2>&1
wineserver -w
