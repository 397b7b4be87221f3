#!/usr/bin/env bash
# Builds the program and runs it as a host would, on the bundled loadDemo
# configuration (or the configuration given as the first argument). The data
# file lands in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
config="$(realpath "${1:-examples/loadDemo.xml}")"

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target velapluginDemoCube

mkdir -p build/demo
cd build/demo
status=0
"$root/build/default/app/velapluginDemoCube" "parentProcID=$$" "configFile=$config" || status=$?
echo "exit code: $status"
for f in *.xml; do
    [ -e "$f" ] && echo "data file: $(pwd)/$f ($(wc -c <"$f") bytes)"
done
exit "$status"
