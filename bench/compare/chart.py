#!/usr/bin/env python3
"""Draws the comparison chart of docs/performance.md from a report of
scripts/bench.sh: one group of bars per library, the warm load, the first
load and the save of one document in MB/s, on a logarithmic scale (a small
document's table, in time per document, has none of these).

    python3 bench/compare/chart.py REPORT.md OUT.png [DOCUMENT]

The drawing is done by gnuplot (Debian: gnuplot-nox), which the script asks
for by name; nothing else is needed."""
import re
import subprocess
import sys
import tempfile

MEASURES = ["warm load MB/s", "first load MB/s", "save MB/s"]


def read_table(report, document):
    """The rows of the document's table: library -> {measure: median}."""
    lines = report.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith("## " + document))
    except StopIteration:
        sys.exit(f"chart.py: no table for {document} in the report")
    header = None
    rows = {}
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            continue
        cells = [cell.strip() for cell in line.strip("|").split("|")]
        if cells[0] == "library":
            header = cells
            continue
        if header is None or set(cells[0]) <= set("-:"):
            continue
        values = {}
        for name, cell in zip(header[1:], cells[1:]):
            match = re.match(r"([0-9.]+)", cell)
            if match:
                values[name] = float(match.group(1))
        if values:
            rows[cells[0]] = values
    return rows


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    report = open(sys.argv[1], encoding="utf-8").read()
    document = sys.argv[3] if len(sys.argv) == 4 else "records-30MB.xml"
    rows = read_table(report, document)
    # A small document's table gives time per document rather than MB/s:
    # nothing of it belongs on this chart.
    rows = {lib: values for lib, values in rows.items() if any(m in values for m in MEASURES)}
    if not rows:
        sys.exit(f"chart.py: the table of {document} has no {', '.join(MEASURES)} to draw")
    with tempfile.NamedTemporaryFile("w", suffix=".dat", delete=False) as data:
        data.write("library " + " ".join(f'"{m}"' for m in MEASURES) + "\n")
        for library, values in rows.items():
            cells = [str(values.get(m, "NaN")) for m in MEASURES]
            name = library.replace('"', "'")
            data.write(f'"{name}" ' + " ".join(cells) + "\n")
    script = f"""
set terminal pngcairo size 1000,520 font "sans,10"
set output "{sys.argv[2]}"
set title "{document}: MB/s by library (higher is better; logarithmic scale)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set logscale y
set yrange [5:*]
set ylabel "MB/s"
set key top right
set xtics rotate by -20
set grid ytics
plot for [col=2:{len(MEASURES) + 1}] "{data.name}" using col:xtic(1) title columnheader
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
