#!/bin/sh
# Renders the committed artwork from its SVG sources: the banner and the window
# icon, each for device pixel ratios 1 and 2 (@2x), the Windows icon and the
# desktop icons.
# Needs librsvg2-bin, imagemagick and fonts-cwtex-kai (the banner's brush face).
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fc-list | grep -q cwTeXKai || { echo "the banner's face is missing: apt-get install fonts-cwtex-kai" >&2; exit 1; }

# 8 bits per channel with an alpha channel, opaque throughout.
for scale in 1 2; do
    suffix=$([ $scale = 1 ] && echo "" || echo "@${scale}x")
    rsvg-convert -w $((566 * scale)) -h $((72 * scale)) content/banner.svg -o "$tmp/banner.png"
    convert "$tmp/banner.png" -background white -alpha remove -alpha on -strip PNG32:content/banner$suffix.png

    # the window icon: 256 colours
    rsvg-convert -w $((32 * scale)) -h $((32 * scale)) resources/icon.svg -o "$tmp/icon.png"
    convert "$tmp/icon.png" -background none -colors 256 -strip PNG8:resources/MAINICON$suffix.png
done
convert resources/MAINICON.png resources/MAINICON.ico

mkdir -p resources/icons
rsvg-convert -w 32 -h 32 resources/icon.svg -o resources/icons/32.png
rsvg-convert -w 48 -h 48 resources/icon.svg -o resources/icons/48.png
