#!/usr/bin/env bash
# Compares our XML library with its peers (pugixml, RapidXML, tinyxml2, Expat,
# libxml2) on the same generated documents and prints the figures and the
# ratios as Markdown on standard output; progress goes to standard error.
#
#   bash scripts/bench.sh [bench_compare OPTION...]
#
# Installs the peers' Debian development packages when missing (a peer that
# cannot be installed is left out of the comparison), writes the documents
# into build/bench/documents and checks them against the committed digests,
# builds the "bench" preset and runs build/bench/bench/compare/bench_compare.
# Options go to that program: --check (counts only), --repetitions N,
# --fresh N, --document FILE (see bench/compare/main.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
# Standard output is the report alone; what the steps before it print goes
# to standard error.
exec 3>&1 1>&2

bash scripts/setup.sh
peers=()
for package in libpugixml-dev librapidxml-dev libtinyxml2-dev libexpat1-dev libxml2-dev; do
    dpkg -s "$package" >/dev/null 2>&1 || peers+=("$package")
done
# One by one after a failure: a peer missing from the distribution must not
# keep the others out.
if [ ${#peers[@]} -gt 0 ] && ! bash scripts/setup.sh "${peers[@]}"; then
    for package in "${peers[@]}"; do
        bash scripts/setup.sh "$package" ||
            echo "bench.sh: $package could not be installed; its library is left out" >&2
    done
fi

documents=build/bench/documents
python3 bench/compare/gen_documents.py "$documents"
# The same bytes on every machine and in every run, or ratios taken weeks
# apart would compare different documents.
digests="$PWD/bench/compare/documents.sha256"
(cd "$documents" && sha256sum --check --quiet "$digests")

cmake --preset bench >/dev/null
cmake --build --preset bench --target bench_compare
label="$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
[ -z "$(git status --porcelain 2>/dev/null)" ] || label+=" with uncommitted changes"
build/bench/bench/compare/bench_compare "$documents" --label "$label" "$@" >&3
