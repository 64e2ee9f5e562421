#!/bin/sh
# Builds the reader for 64-bit Windows on Debian 12, with Debian's mingw-w64:
#   windows/build.sh BUILD-DIR WORDS-JSON
# Qt for Windows and SQLite are built from Debian's own source packages, each
# checked against the digest of its .dsc, once per machine, into a cache
# outside the clone (BREVANDIL_CACHE, by default ~/.cache/brevandil), keyed by
# the source's digest and the options it was built with. Then the reader and its
# tests are built in BUILD-DIR, and the installer and the portable zip are
# written to dist/. Called by brevandil.sh, which installs the packages first.
set -eu
cd "$(dirname "$0")/.."
build_dir=$1
words=$2
here=$(pwd)
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${BREVANDIL_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/brevandil}
mkdir -p "$cache"

# The version users see, which names the installer.
version=1.01.20160123
triple=x86_64-w64-mingw32
toolchain="$here/windows/mingw-w64.cmake"

QT_DSC=qt6-base_6.4.2+dfsg-10.dsc
QT_DSC_SHA256=1b4b5c8610a553d4211fa81e268b1a3b0a6339ae5444fdb7e60d7616da651970
SQLITE_DSC=sqlite3_3.40.1-2+deb12u2.dsc
SQLITE_DSC_SHA256=ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23

# Qt as the reader needs it: Core, Gui, Widgets and Test, the windows platform
# (and offscreen, for the tests), the Windows styles; no ICU (Windows has what
# Qt needs), no OpenGL, no SQL, network, D-Bus, printing or XML; its own copies
# of the image, font and text libraries. The dfsg tarball has no wintab
# headers, hence no tablet events.
QT_OPTIONS="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF
 -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
 -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
 -DFEATURE_tabletevent=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_directwrite3=OFF -DFEATURE_direct2d=OFF
 -DFEATURE_androiddeployqt=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
 -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
 -DFEATURE_system_doubleconversion=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF"
SQLITE_OPTIONS="-O2 -DSQLITE_THREADSAFE=1"

step_start=0
step() {
    step_start=$(date +%s)
    echo "== $*"
}
step_done() {
    echo "   ($(( $(date +%s) - step_start )) s)"
}
fail() {
    echo "windows/build.sh: $*" >&2
    exit 1
}

# Debian's source packages, through an apt state of our own: the machine's own
# package lists are not touched.
apt_state="$cache/apt"
# The machine's own Debian 12 archives, as the deb-src entries of a sources
# file: each deb822 stanza and each one-line entry of type deb whose suites are
# bookworm's, turned to deb-src. Other archives (a vendor's, say) are left out.
debian_sources() {
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" && $0 ~ /[[:space:]]bookworm(-updates|-security)?[[:space:]]/ {
                 sub(/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?/, "")
                 split($0, f, /[[:space:]]+/)
                 printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n", f[1], f[2]
                 printf "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n"
             }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'function flush() {
                 if (types ~ /(^|[[:space:]])deb([[:space:]]|$)/ && suites ~ /(^|[[:space:]])bookworm/ && uris != "" \
                     && enabled !~ /^[[:space:]]*no/)
                     printf "Types: deb-src\nURIs:%s\nSuites:%s\nComponents: main\nSigned-By: %s\n\n", uris, suites,
                         "/usr/share/keyrings/debian-archive-keyring.gpg"
                 types = uris = suites = enabled = ""
             }
             /^[[:space:]]*$/ { flush(); next }
             /^#/ { next }
             tolower($1) == "types:" { types = substr($0, 7) }
             tolower($1) == "uris:" { uris = substr($0, 6) }
             tolower($1) == "suites:" { suites = substr($0, 8) }
             tolower($1) == "enabled:" { enabled = substr($0, 9) }
             END { flush() }' "$file"
    done
}
fetch_source() { # fetch_source DSC SHA256
    dsc=$1
    if [ ! -f "$cache/src/$dsc" ] || ! echo "$2  $cache/src/$dsc" | sha256sum -c --quiet 2>/dev/null; then
        mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/sources" "$cache/src"
        debian_sources >"$apt_state/sources/debian-src.sources"
        [ -s "$apt_state/sources/debian-src.sources" ] || fail "the machine's apt sources (/etc/apt/sources.list,
 /etc/apt/sources.list.d/) name no Debian 12 (bookworm) archive: the source packages of Qt and SQLite are
 fetched from the archives apt is set to use here, and there is none"
        apt="apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt_state/sources
             -o Dir::State::Lists=$apt_state/lists -o Dir::Cache=$apt_state/cache"
        $apt update >"$apt_state/update.log" 2>&1 || { cat "$apt_state/update.log" >&2; fail "apt-get update failed"; }
        package=${dsc%%_*}
        package_version=${dsc#*_}
        package_version=${package_version%.dsc}
        (cd "$cache/src" && $apt source --download-only "$package=$package_version") >"$apt_state/source.log" 2>&1 \
            || { cat "$apt_state/source.log" >&2; fail "apt-get source $package=$package_version failed"; }
        echo "$2  $cache/src/$dsc" | sha256sum -c --quiet || fail "$dsc does not have the digest expected"
    fi
}
unpack_source() { # unpack_source DSC FOLDER: checks each file against the .dsc, applies Debian's patches
    rm -rf "$2"
    mkdir -p "$(dirname "$2")"
    dpkg-source --no-check -x "$cache/src/$1" "$2" >/dev/null || fail "dpkg-source could not unpack $1"
}
key_of() {
    printf '%s' "$*" | sha256sum | cut -c1-12
}

# Qt for Windows.
qt_key=$(key_of "$QT_DSC_SHA256 $QT_OPTIONS $(cat "$toolchain")")
qt_prefix="$cache/qt-6.4.2-windows-$qt_key"
if [ ! -f "$qt_prefix/.complete" ]; then
    step "Qt for Windows: fetching and unpacking the source"
    fetch_source "$QT_DSC" "$QT_DSC_SHA256"
    work="$cache/build-qt-$qt_key"
    unpack_source "$QT_DSC" "$work/src"
    step_done
    step "Qt for Windows: building (about 40 minutes on two cores, once per machine)"
    # shellcheck disable=SC2086
    cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake $QT_OPTIONS >"$work/configure.log" 2>&1 \
        || { tail -40 "$work/configure.log" >&2; fail "Qt's configuration failed (log: $work/configure.log)"; }
    cmake --build "$work/build" --parallel 2 >"$work/build.log" 2>&1 \
        || { tail -40 "$work/build.log" >&2; fail "Qt's build failed (log: $work/build.log)"; }
    cmake --install "$work/build" >"$work/install.log" 2>&1 || fail "Qt's installation failed"
    touch "$qt_prefix/.complete"
    rm -rf "$work"
    step_done
fi

# Qt's texts in Chinese are data, the same for every system: Debian's, beside
# the Windows Qt as beside the host's, for the tests run from the build tree.
mkdir -p "$qt_prefix/translations"
cp -u /usr/share/qt6/translations/qtbase_zh_CN.qm "$qt_prefix/translations/" \
    || fail "no qtbase_zh_CN.qm: Debian's qt6-translations-l10n has it"

# SQLite as a DLL, from the amalgamation its source package makes.
sqlite_key=$(key_of "$SQLITE_DSC_SHA256 $SQLITE_OPTIONS")
sqlite_prefix="$cache/sqlite-3.40.1-windows-$sqlite_key"
if [ ! -f "$sqlite_prefix/.complete" ]; then
    step "SQLite for Windows"
    fetch_source "$SQLITE_DSC" "$SQLITE_DSC_SHA256"
    work="$cache/build-sqlite-$sqlite_key"
    unpack_source "$SQLITE_DSC" "$work/src"
    mkdir -p "$work/build" "$sqlite_prefix/bin" "$sqlite_prefix/lib" "$sqlite_prefix/include"
    (cd "$work/build" && ../src/configure --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1) \
        || fail "SQLite's amalgamation could not be made (logs in $work/build)"
    # shellcheck disable=SC2086
    $triple-gcc-posix $SQLITE_OPTIONS -shared -static-libgcc -s -o "$sqlite_prefix/bin/sqlite3.dll" \
        "$work/build/sqlite3.c" -Wl,--out-implib,"$sqlite_prefix/lib/libsqlite3.dll.a" \
        || fail "SQLite did not compile"
    cp "$work/build/sqlite3.h" "$sqlite_prefix/include/"
    touch "$sqlite_prefix/.complete"
    rm -rf "$work"
    step_done
fi

step "The reader for Windows"
mkdir -p "$build_dir"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBREVANDIL_WINDOWS_PREFIXES="$qt_prefix;$sqlite_prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DREADINGS_WORDS="$words" >"$build_dir/configure.log" 2>&1 \
    || { tail -40 "$build_dir/configure.log" >&2; fail "the Windows tree's configuration failed"; }
cmake --build "$build_dir" --parallel 2
step_done

step "The installer and the portable zip"
stage="$build_dir/stage/Brevandil"
rm -rf "$build_dir/stage"
cmake --install "$build_dir" --prefix "$stage" >/dev/null
$triple-strip "$stage"/*.exe "$stage"/*.dll "$stage"/plugins/*/*.dll
mkdir -p dist
setup="dist/Brevandil-$version-setup.exe"
# The installer's file list: each staged file installed, and removed again by
# the uninstaller, which removes nothing else.
files="$here/$build_dir/installer-files.nsh"
python3 - "$stage" "$files" <<'PYTHON'
import os, sys
stage, target = sys.argv[1:]
# Each folder of the stage, parents first, as the installer's path and its files.
folders = []
for path, _, names in sorted(os.walk(stage)):
    relative = os.path.relpath(path, stage)
    folders.append(("$INSTDIR" + ("" if relative == "." else "\\" + relative.replace("/", "\\")),
                    [os.path.join(path, name) for name in sorted(names)]))
lines = ["!macro InstallFiles"]
for folder, files in folders:
    lines += ['    SetOutPath "%s"' % folder] + ['    File "%s"' % os.path.abspath(f) for f in files]
lines += ['    SetOutPath "$INSTDIR"', "!macroend", "!macro UninstallFiles"]
for folder, files in reversed(folders):
    lines += ['    Delete "%s\\%s"' % (folder, os.path.basename(f)) for f in files]
    if folder != "$INSTDIR":
        lines.append('    RMDir "%s"' % folder)
lines.append("!macroend")
open(target, "w", encoding="utf-8").write("\n".join(lines) + "\n")
PYTHON
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$files" -DSIZE_KB="$size_kb" \
    -DICON="$here/resources/MAINICON.ico" -DOUTFILE="$here/$setup" windows/installer.nsi || fail "makensis failed"
portable="dist/Brevandil-$version-portable.zip"
rm -f "$portable"
(cd "$build_dir/stage" && python3 -m zipfile -c "$here/$portable" Brevandil) || fail "the zip could not be written"
step_done
echo "Installed folder: $(du -sk "$stage" | cut -f1) KB in $(find "$stage" -type f | wc -l) files"
echo "Installer: $setup, $(( $(stat -c %s "$setup") / 1024 )) KB"
echo "Portable: $portable, $(( $(stat -c %s "$portable") / 1024 )) KB"
