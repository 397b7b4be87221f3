#!/usr/bin/env bash
# Builds the libFuzzer programs (preset "fuzz") and runs every target, or the
# named ones, for SECONDS each with its seed corpus and dictionary
# (fuzz/dict/<target>.dict, or the family's: xml.dict for xml_text).
#
#   bash scripts/fuzz.sh SECONDS [TARGET...]
#
# FUZZ_RUNS=N stops a target after N executions even before SECONDS, and
# FUZZ_SEED=S fixes the random seed: with both, a run does a fixed amount of
# work whatever the machine's speed and draws nearly the same inputs each
# time (CI's smoke run uses them). VELA_WERROR=ON builds with warnings as
# errors, as scripts/test.sh does.
#
# New corpus entries go to build/fuzz/corpus/<target>/ (scratch; copy an
# entry into fuzz/corpus/<target>/ only to keep it). An input that crashes,
# leaks, hangs, runs out of memory or fails a check lands in
# fuzz/regressions/<target>/, which seeds later runs and which the ordinary
# test suite replays; commit it with the fix. Logs are in
# build/fuzz/logs/. The exit code is 1 when any target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
    echo "usage: bash scripts/fuzz.sh SECONDS [TARGET...]" >&2
    exit 2
fi
seconds="$1"
shift

# clang and its fuzzing run time, which the rest of the build does not need.
fuzzer_lib() {
    local lib
    lib="$(clang++ -print-resource-dir 2>/dev/null)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
    [ -f "$lib" ]
}
need=()
if ! command -v clang++ >/dev/null 2>&1; then
    need=(clang libclang-rt-14-dev)
elif ! fuzzer_lib; then
    major="$(clang++ -dumpversion | cut -d. -f1)"
    need=("libclang-rt-${major}-dev")
fi
bash scripts/setup.sh "${need[@]}"

if [ $# -gt 0 ]; then
    targets=("$@")
else
    read -r -a targets <<<"$(sed -n 's/^set(VELA_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake)"
fi

cmake --preset fuzz -DVELA_WERROR="${VELA_WERROR:-OFF}" >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

mkdir -p build/fuzz/logs
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
printf '%-16s %12s %8s %14s  %s\n' target executions seconds "corpus files" result
for target in "${targets[@]}"; do
    scratch="build/fuzz/corpus/$target"
    regressions="fuzz/regressions/$target"
    log="build/fuzz/logs/$target.log"
    mkdir -p "$scratch" "$regressions"
    options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048
             -artifact_prefix="$regressions/")
    if [ -n "${FUZZ_RUNS:-}" ]; then
        options+=(-runs="$FUZZ_RUNS")
    fi
    if [ -n "${FUZZ_SEED:-}" ]; then
        options+=(-seed="$FUZZ_SEED")
    fi
    # A target's own dictionary, else the one of its family (xml_text: xml.dict).
    for dict in "fuzz/dict/$target.dict" "fuzz/dict/${target%%_*}.dict"; do
        if [ -f "$dict" ]; then
            options+=(-dict="$dict")
            break
        fi
    done
    start=$(date +%s)
    status=0
    # New entries go to the first folder; the kept faults seed the run too.
    "build/fuzz/fuzz/fuzz_$target" "${options[@]}" "$scratch" "fuzz/corpus/$target" \
        "$regressions" >"$log" 2>&1 || status=$?
    took=$(($(date +%s) - start))
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    corpus=$(find "$scratch" "fuzz/corpus/$target" "$regressions" -type f | wc -l)
    result=ok
    if [ "$status" -ne 0 ]; then
        result="FAULT: $(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')"
        failed+=("$target")
    fi
    printf '%-16s %12s %8s %14s  %s\n' "$target" "${executions:-?}" "$took" "$corpus" "$result"
done

# Leftover empty folders would only clutter the tree.
find fuzz/regressions -mindepth 1 -type d -empty -delete

if [ ${#failed[@]} -gt 0 ]; then
    echo "Faults in: ${failed[*]} (logs in build/fuzz/logs/)" >&2
    exit 1
fi
