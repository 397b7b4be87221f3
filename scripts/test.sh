#!/usr/bin/env bash
# Builds everything and runs every test. With "asan" as the first argument the
# build uses AddressSanitizer and UndefinedBehaviorSanitizer. VELA_WERROR=ON
# makes every compiler warning an error (CI sets it); it is off by default so
# that another compiler's new warnings do not stop a first build.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

bash scripts/setup.sh
cmake --preset "$preset" -DVELA_WERROR="${VELA_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j2
