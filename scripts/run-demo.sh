#!/usr/bin/env bash
# Builds the program and runs it as a host would, on the bundled loadDemo
# configuration (or the configuration given as the first argument), in
# build/demo/. Then says where the data file went: the program's own save line
# names it, relative to the folder it ran in unless the path is absolute.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
config="$(realpath "${1:-examples/loadDemo.xml}")"

bash scripts/setup.sh
cmake --preset default -DVELA_WERROR="${VELA_WERROR:-OFF}" >/dev/null
cmake --build --preset default --target velapluginDemoCube

mkdir -p build/demo
cd build/demo
status=0
output="$("$root/build/default/app/velapluginDemoCube" "parentProcID=$$" "configFile=$config")" ||
    status=$?
printf '%s\n' "$output"
echo "exit code: $status"

saved="$(printf '%s\n' "$output" | sed -n 's/^.* \[LOGX\] Saving data file to "\(.*\)"\r$/\1/p' | tail -n 1)"
if [ "$status" -eq 0 ] && [ -n "$saved" ]; then
    case "$saved" in
    /*) path="$saved" ;;
    *) path="$(pwd)/$saved" ;;
    esac
    echo "data file: $path ($(wc -c <"$path") bytes)"
fi
exit "$status"
