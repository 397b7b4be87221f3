#!/usr/bin/env bash
# The Windows build: compiles and links the program, ruzxml, the library and
# the tests with mingw-w64 for x86_64 and for i686 (the host's 32-bit
# platform), runs the x86_64 tests under Wine, and runs the x86_64 program
# under Wine on the bundled loadDemo configuration: its data file must be the
# 1174-byte packet, byte for byte the one the Linux program writes. Builds
# the library as an x86_64 DLL too, installs it, and runs a program built
# against the installed copy under Wine.
#
# Installs the cross compilers and Wine when they are missing (Debian). Wine
# runs in a fresh prefix in a temporary folder, without a display, and the
# prefix goes when the script ends. The i686 programs are not run: the
# kernels this runs on need a 32-bit Wine and multiarch for that.
# VELA_WERROR=ON builds both with warnings as errors, as scripts/test.sh does.
#
#   bash scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
start=$(date +%s)
step() { echo "==== windows: $1 (at $(($(date +%s) - start)) s)"; }

step "tools"
need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-x86-64)
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686)
command -v wine >/dev/null 2>&1 || need+=(wine64 wine)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
bash scripts/setup.sh "${need[@]}"

# A Wine of our own: created fresh, no display, no desktop integration, no
# downloads of Mono or Gecko, no debug chatter on the test output.
work="$(mktemp -d)"
export WINEPREFIX="$work/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Locale C: Wine's default user locale, United States English, whose ANSI
# code page is Windows-1252 and whose time separator is the colon.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

step "build x86_64"
cmake --preset win64 -DVELA_WERROR="${VELA_WERROR:-OFF}" >/dev/null
cmake --build --preset win64
step "build i686 (compiled and linked only)"
cmake --preset win32 -DVELA_WERROR="${VELA_WERROR:-OFF}" >/dev/null
cmake --build --preset win32
for program in app/velapluginDemoCube.exe tools/ruzxml/ruzxml.exe; do
    [ -f "build/win32/$program" ] || { echo "missing build/win32/$program" >&2; exit 1; }
done

step "Wine prefix"
# The server first, and persistent: the services the prefix's start-up runs
# live as long as it does. Started by a test program instead, they would
# inherit ctest's output pipes and keep ctest waiting after the program has
# ended. Every test program then starts without starting a server.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i </dev/null >/dev/null 2>&1

step "x86_64 tests under Wine"
# Under load, Wine now and then fails to start a child process at all
# ("Cannot start process ... Internal error" from CreateProcess, seen once in
# several hundred runs). A test that fails is run once more: one that fails
# for a real reason fails both times.
ctest --preset win64 -j2 --repeat until-pass:2

step "x86_64 DLL: installed, and a consumer of it under Wine"
# The library as a DLL that exports only the public API, and a program
# outside this project built against the installed copy, as on Linux.
prefix="$work/dll"
cmake -S . -B build/win64-shared -G Ninja --toolchain cmake/toolchains/mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=ON -DVELA_BUILD_TESTS=OFF \
    -DVELA_BUILD_PROGRAMS=OFF -DVELA_WERROR="${VELA_WERROR:-OFF}" >/dev/null
cmake --build build/win64-shared
cmake --install build/win64-shared --prefix "$prefix" >/dev/null
dll="$prefix/bin/libruzAzuruz.dll"
[ -f "$dll" ] || { echo "no $dll" >&2; exit 1; }
exports="$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')"
count=$(printf '%s\n' "$exports" | grep -c '\] _ZN\(K\)\?[0-9]*\(ruz\|rt\)' || true)
internal=$(printf '%s\n' "$exports" | grep -c 'TXmlHeap\|TXmlNodeState\|TXmlObjects' || true)
if [ "$count" -lt 100 ] || [ "$internal" -ne 0 ]; then
    echo "the DLL exports $count functions of the public API and $internal internal ones" >&2
    exit 1
fi
cmake -S examples/consumer -B "$work/consumer" -G Ninja \
    --toolchain "$root/cmake/toolchains/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DruzAzuruz_DIR="$prefix/lib/cmake/ruzAzuruz" -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build "$work/consumer"
cp "$dll" "$work/consumer/"
printf '<?xml version="1.0"?>\n<config><a/></config>\n' >"$work/consumer/doc.xml"
name="$(cd "$work/consumer" && wine ./rootname.exe doc.xml | tr -d '\r')"
[ "$name" = "config" ] || { echo "the consumer printed '$name', not 'config'" >&2; exit 1; }
# A failure raised in the DLL is caught in the program as the library's error.
status=0
(cd "$work/consumer" && wine ./rootname.exe missing.xml >/dev/null 2>&1) || status=$?
[ "$status" -eq 1 ] || { echo "the consumer ended with $status on a missing file, not 1" >&2; exit 1; }
echo "consumer of the DLL: ran"

step "x86_64 program under Wine on the demo configuration"
mkdir -p "$work/demo"
status=0
output="$(cd "$work/demo" &&
    wine "$root/build/win64/app/velapluginDemoCube.exe" "configFile=$root/examples/loadDemo.xml")" ||
    status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
    echo "the program ended with exit code $status" >&2
    exit 1
fi
packet="$work/demo/demoCube.xml"
size=$(wc -c <"$packet")
if [ "$size" -ne 1174 ]; then
    echo "the data file has $size bytes, not 1174" >&2
    exit 1
fi
# The Linux program's packet, when the Linux build is there (CI builds it
# first).
if [ -x build/default/app/velapluginDemoCube ]; then
    mkdir -p "$work/linux"
    (cd "$work/linux" && "$root/build/default/app/velapluginDemoCube" \
        "configFile=$root/examples/loadDemo.xml" >/dev/null)
    cmp "$packet" "$work/linux/demoCube.xml"
    echo "data file: 1174 bytes, the same as the Linux program's"
else
    echo "data file: 1174 bytes"
fi
step "done"
