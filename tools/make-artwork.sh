#!/bin/sh
# Renders the committed artwork from its SVG sources: the banner, the window
# icon (32 x 32, 256 colours), the Windows icon and the desktop icons.
# Needs librsvg2-bin, imagemagick and fonts-arphic-ukai (the banner's brush face).
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

rsvg-convert -w 566 -h 72 content/banner.svg -o "$tmp/banner.png"
# 8 bits per channel with an alpha channel, opaque throughout.
convert "$tmp/banner.png" -background white -alpha remove -alpha on -strip PNG32:content/banner.png

rsvg-convert -w 32 -h 32 resources/icon.svg -o "$tmp/icon32.png"
convert "$tmp/icon32.png" -background none -colors 256 -strip PNG8:resources/MAINICON.png
convert resources/MAINICON.png resources/MAINICON.ico

mkdir -p resources/icons
rsvg-convert -w 32 -h 32 resources/icon.svg -o resources/icons/32.png
rsvg-convert -w 48 -h 48 resources/icon.svg -o resources/icons/48.png
