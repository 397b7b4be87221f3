#!/usr/bin/env bash
# Fails when clang-format would change any tracked C/C++ file, naming each
# place it would change. The tree is formatted with clang-format 14 and the
# repository's .clang-format; another major version lays some code out
# otherwise, so this one is installed (Debian: clang-format-14) and no other
# is used.
#
#   bash scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."

major=14
tool="clang-format-$major"
if ! command -v "$tool" >/dev/null 2>&1; then
    bash scripts/setup.sh "clang-format-$major"
fi
version="$("$tool" --version)"
if ! [[ "$version" =~ version\ $major\. ]]; then
    echo "check-format: $tool reports \"$version\"; the tree is formatted with clang-format $major" >&2
    exit 1
fi

files=()
while IFS= read -r -d '' file; do
    files+=("$file")
done < <(git ls-files -z -- '*.h' '*.hpp' '*.hh' '*.inc' '*.c' '*.cc' '*.cpp' '*.cxx')
if ! "$tool" --dry-run --Werror "${files[@]}"; then
    echo "check-format: the files above differ from their clang-format $major layout" \
         "(clang-format-$major -i FILE)" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files as clang-format $major lays them out"
