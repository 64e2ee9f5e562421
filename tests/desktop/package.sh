#!/bin/sh
# Installs into a staging folder and builds the .deb, then checks what they hold.
#   package.sh BUILD-DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=example.kestrova.Brevandil

cmake --install "$build" --prefix "$work/stage" >/dev/null
for file in bin/brevandil share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/32x32/apps/$id.png share/icons/hicolor/48x48/apps/$id.png \
    share/icons/hicolor/scalable/apps/$id.svg; do
    [ -f "$work/stage/$file" ] || { echo "FAIL not installed: $file"; exit 1; }
done
echo "PASS installed under a relative prefix"

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/brevandil ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/icons/hicolor/scalable/apps/$id.svg; do
    echo "$contents" | grep -q " $file\$" || { echo "FAIL not in the package: $file"; exit 1; }
done
if echo "$contents" | grep -q -E 'screenshot|tst_|bench'; then
    echo "FAIL the package holds more than the program"; exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libqt6widgets6' || { echo "FAIL Depends lacks Qt: $depends"; exit 1; }
echo "$depends" | grep -q 'libopencc1.1' || { echo "FAIL Depends lacks OpenCC: $depends"; exit 1; }
echo "$depends" | grep -q 'libsqlite3-0' || { echo "FAIL Depends lacks SQLite: $depends"; exit 1; }
echo "PASS $(basename "$deb"): Depends: $depends"
