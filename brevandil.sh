#!/bin/sh
# Sets up, builds and starts the reader, or runs every test, on Debian 12.
#   ./brevandil.sh run      install what is missing, build, start the reader
#   ./brevandil.sh test     install what is missing, build, run every test (Linux, then Windows under Wine)
#   ./brevandil.sh windows  install what is missing, build the Windows program, its installer and zip (dist/)
# All can be run again at any time: they install and rebuild only what is needed.
set -eu
cd "$(dirname "$0")"

# What the reader needs to build and run: the toolchain, Qt 6, the Chinese
# fonts that stand in for the window's Windows fonts, Qt's Wayland platform and
# the input-method frontends for typing Chinese; for the find, OpenCC and the
# Unicode Han database (read at build time into a pinyin table by Python); for
# the progress store, SQLite; and Qt's own texts in Chinese.
RUN_PACKAGES="cmake g++ make pkg-config qt6-base-dev libgl-dev fonts-arphic-uming fonts-wqy-microhei
    qt6-wayland fcitx5-frontend-qt6 ibus libopencc-dev unicode-data python3 libsqlite3-dev
    qt6-translations-l10n"
# What the tests need besides: an X server, a window manager and X tools, the
# accessibility bus and a screen reader's library, a Wayland compositor, the
# desktop-file and AppStream validators, the package tools, valgrind, the
# X library the start-up benchmark reads the window manager's state with, and
# libfaketime, which moves the clock days on for the progress test, clang with
# its libFuzzer and sanitizer runtimes for the fuzz targets, the Orca
# screen reader, and Syncthing, whose two peers on 127.0.0.1 carry the sync
# test's folder.
TEST_PACKAGES="xvfb openbox xdotool wmctrl x11-utils dbus at-spi2-core python3-pyatspi weston
    desktop-file-utils appstream dpkg-dev file valgrind python3-xlib faketime clang libclang-rt-14-dev orca opencc xauth
    chromium poppler-utils syncthing"

# What the Windows build needs besides: the mingw-w64 cross compilers, Wine
# to run the tests, NSIS for the installer, Ninja, the tools that unpack and
# check Debian's source packages, Tcl (SQLite's amalgamation is made by a Tcl
# script), OpenCC's tools (its dictionaries become a table) and the locales
# the Chinese Wine prefix is made in.
WINDOWS_PACKAGES="mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine nsis ninja-build dpkg-dev
    tcl opencc debian-archive-keyring locales"

install_missing() {
    missing=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing:$missing"
    $sudo apt-get update -qq || fail "apt-get update failed"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing \
        || fail "apt-get install$missing failed"
}

fail() {
    echo "brevandil.sh: $*" >&2
    exit 1
}

# Runs a command, saying how long it took.
timed() {
    what=$1
    shift
    start=$(date +%s)
    status=0
    "$@" || status=$?
    echo "== $what: $(( $(date +%s) - start )) s"
    return $status
}

# The general word list the readings lexicon is built from: data only, the
# JSON of a pinned npm package (ISC licence), checked against its digest and
# kept in .deps/. npm comes from Debian where the machine has none.
WORDS_PACKAGE="@pinyin-pro/data@1.3.1"
WORDS_SHA256="f9c8d16bcb6882fb94ae60d65068b154d952533a43948e62c4ac0ae0e6bbd36a"
WORDS_DIR=".deps/pinyin-pro-data-1.3.1"
fetch_words() {
    [ -f "$WORDS_DIR/modern.json" ] && return 0
    command -v npm >/dev/null 2>&1 || install_missing npm
    rm -rf .deps/download && mkdir -p .deps/download
    (cd .deps/download && npm pack --silent --ignore-scripts "$WORDS_PACKAGE" >../npm-pack.log 2>&1) || {
        cat .deps/npm-pack.log >&2
        fail "'npm pack --ignore-scripts $WORDS_PACKAGE' failed (above: what npm said)"
    }
    echo "$WORDS_SHA256  .deps/download/pinyin-pro-data-1.3.1.tgz" | sha256sum -c --quiet \
        || fail "$WORDS_PACKAGE does not have the digest expected: not used"
    mkdir -p "$WORDS_DIR"
    tar -xzf .deps/download/pinyin-pro-data-1.3.1.tgz -C .deps/download package/json/modern.json package/package.json \
        || fail "$WORDS_PACKAGE could not be unpacked"
    mv .deps/download/package/package.json "$WORDS_DIR/package.json"
    mv .deps/download/package/json/modern.json "$WORDS_DIR/modern.json"
    rm -rf .deps/download
}

# build DIR TARGETS [CMAKE-OPTIONS...]: TARGETS is "all" or a list of targets
build() {
    dir=$1
    targets=$2
    shift 2
    fetch_words
    mkdir -p "$dir"
    cmake -S . -B "$dir" -DREADINGS_WORDS="$(pwd)/$WORDS_DIR/modern.json" "$@" >"$dir/configure.log" 2>&1 || {
        cat "$dir/configure.log" >&2
        fail "configuring $dir failed"
    }
    cmake --build "$dir" --parallel 2 --target $targets
}

# The Windows program, installer and zip, built in build-windows.
build_windows() {
    fetch_words
    sh windows/build.sh build-windows "$(pwd)/$WORDS_DIR/modern.json"
}

case "${1:-run}" in
run)
    install_missing $RUN_PACKAGES
    # Only the program and its offscreen renderer: no tests, no benchmarks.
    build build "brevandil brevandil-screenshot" -DCMAKE_BUILD_TYPE=Release
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exec build/brevandil
    fi
    shot="$(pwd)/build/brevandil-screenshot.png"
    QT_QPA_PLATFORM=offscreen build/brevandil-screenshot "$shot"
    echo "No display here: the window was rendered offscreen to $shot"
    ;;
test)
    install_missing $RUN_PACKAGES $TEST_PACKAGES $WINDOWS_PACKAGES
    # The release build, then the same suite built with AddressSanitizer and
    # UndefinedBehaviorSanitizer, then the fuzz targets built by clang, each
    # run for about a minute; then the Windows build, its suite run under Wine
    # in a new Wine prefix, and its installed program on Wine's desktop. It
    # ends with the time it all took and each suite's summary from ctest.
    began=$(date +%s)
    timed "Linux release build" build build all -DCMAKE_BUILD_TYPE=Release
    timed "Linux sanitizer build" build build-asan all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANDIL_SANITIZE=ON
    timed "fuzz build" build build-fuzz "fuzz_textindex fuzz_finder fuzz_recitation fuzz_restore fuzz_readings fuzz_herbs fuzz_syncrecords" \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANDIL_FUZZ=ON -DBUILD_TESTING=OFF
    windows_began=$(date +%s)
    timed "Windows build (Qt for Windows is built once per machine)" build_windows
    windows_took=$(( $(date +%s) - windows_began ))
    status=0
    # Each suite ends with ctest's summary and its time, kept in its log.
    (cd build-fuzz && ctest --output-on-failure --parallel 2 --output-log ctest.log) || status=1
    (cd build-asan && ctest --output-on-failure --parallel 2 --output-log ctest.log) || status=1
    # Wine draws on an X server, even for programs on Qt's offscreen platform.
    rm -rf build-windows/wine
    (cd build-windows && xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" \
        ctest --output-on-failure --parallel 2 --output-log ctest.log) || status=1
    (cd build && ctest --output-on-failure --parallel 2 --output-log ctest.log) || status=1
    # The whole run's time, then each suite's summary as ctest gave it, the
    # release suite's last.
    echo "== every build and suite: $(( $(date +%s) - began )) s, of which the Windows build $windows_took s"
    for suite in build-fuzz build-asan build-windows build; do
        echo "== $suite:"
        grep -E "tests passed|tests failed out of|Total Test time" "$suite/ctest.log" || echo "(no summary)"
    done
    exit $status
    ;;
windows)
    install_missing $RUN_PACKAGES $WINDOWS_PACKAGES
    build_windows
    ;;
*)
    echo "usage: $0 run|test|windows" >&2
    exit 2
    ;;
esac
