#!/usr/bin/env python3
"""Fails when the top-level folders include each other in a circle, or when a
library folder includes one above it.

    python3 scripts/check-includes.py

Every tracked C/C++ file under the folders below counts for its top-level
folder (tests/xml/x.cpp is "tests"). An `#include "..."` is resolved as the
compiler would find it: beside the including file, from the repository's
root, from the including file's top-level folder (tests/ puts itself on
the include path), or from a library's public include folder
(runtime/include/, xml/include/: "ruzAzuruz/variant.h" is the run time's). The libraries are layered, each using only those before
it; tools use the run time and the XML library alone. Tests, benchmarks,
fuzz targets and examples may use any library, but nothing may use them back
and none of them may close a circle with another.
"""
import os
import re
import subprocess
import sys

FOLDERS = ["runtime", "xml", "log", "cube", "app", "tools", "tests", "bench", "fuzz", "examples"]
LAYERS = ["runtime", "xml", "log", "cube", "app"]
# What each folder that is not a library may include besides itself.
ALLOWED = {
    "tools": {"runtime", "xml"},
}
# The folders of the libraries' public headers, on every include path.
PUBLIC_INCLUDE_DIRS = ["runtime/include", "xml/include"]
SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inc", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def allowed_targets(folder):
    if folder in LAYERS:
        return set(LAYERS[: LAYERS.index(folder)])
    if folder in ALLOWED:
        return ALLOWED[folder]
    return None  # any folder, as far as the layers go; cycles still count


def tracked_sources(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--"] + FOLDERS,
                            check=True, capture_output=True).stdout.decode()
    return [path for path in listed.split("\0") if path.endswith(SOURCE_SUFFIXES)]


def resolve(root, including, name):
    top = including.split("/", 1)[0]
    for base in (os.path.dirname(including), "", top, *PUBLIC_INCLUDE_DIRS):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def find_cycle(edges):
    """A list of folders [a, b, ..., a] closing a circle, or None."""
    state = {}  # folder -> 1 while on the current path, 2 when done
    path = []

    def visit(folder):
        state[folder] = 1
        path.append(folder)
        for target in sorted(edges.get(folder, {})):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                cycle = visit(target)
                if cycle:
                    return cycle
        path.pop()
        state[folder] = 2
        return None

    for folder in sorted(edges):
        if folder not in state:
            cycle = visit(folder)
            if cycle:
                return cycle
    return None


def main():
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True,
                          capture_output=True, text=True).stdout.strip()
    # edges[a][b]: one include that makes folder a use folder b, as evidence.
    edges = {}
    unresolved = []
    for path in tracked_sources(root):
        folder = path.split("/", 1)[0]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(1))
                if target is None:
                    unresolved.append(f"{path}:{number}: #include \"{match.group(1)}\"")
                    continue
                target_folder = target.split("/", 1)[0]
                if target_folder != folder and target_folder in FOLDERS:
                    edges.setdefault(folder, {}).setdefault(
                        target_folder, f"{path}:{number} includes {target}")

    failures = []
    if unresolved:
        failures.append("includes that name no file of the repository:\n  " +
                        "\n  ".join(unresolved))
    cycle = find_cycle(edges)
    if cycle:
        steps = "\n  ".join(edges[a][b] for a, b in zip(cycle, cycle[1:]))
        failures.append(f"include cycle {' -> '.join(cycle)}:\n  {steps}")
    for folder in FOLDERS:
        allowed = allowed_targets(folder)
        if allowed is None:
            continue
        for target, evidence in sorted(edges.get(folder, {}).items()):
            if target not in allowed:
                uses = ", ".join(sorted(allowed)) or "no other folder"
                failures.append(f"{folder}/ may use {uses}, but {evidence}")

    for failure in failures:
        print(f"check-includes: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
