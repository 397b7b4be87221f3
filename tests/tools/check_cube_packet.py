#!/usr/bin/env python3
"""The data packet must read back through a standard XML parser with the same
fields, rows and values. Rows are random (fixed seed) and full of the
characters that need care: the nine escaped ones, non-ASCII letters, the euro
sign, blanks at the end, NUL, texts longer than the field.

The expected values are worked out here from the table's cell rules, not
taken from the program.

Usage: check_cube_packet.py <path of cube_packet_writer>
"""

import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FIELDS = [  # (name as 8-bit bytes, type code)
    (b"ID", 3),
    (b"ParentCode", 3),
    (b"ParentName", 1),
    (b"ItemCodeXX", 3),
    (b"ItemNameXX", 1),
    (b"Unit Price (%)", 3),
    (b"Caf\xe9", 1),
]
WIDTH = 20


def process_code_page(byte_text):
    """Windows-1252, where the five undefined bytes keep their own value."""
    out = []
    for b in byte_text:
        try:
            out.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            out.append(chr(b))
    return "".join(out)


def written_name(name):
    return bytes(b"_"[0] if c in b" !#$%()*?" else c for c in name)


def stored_text(raw):
    text = raw[:WIDTH].split(b"\0")[0].rstrip(b" ")
    return process_code_page(text)


def random_text(rng):
    # Every byte an XML 1.0 document can hold: no C0 controls but tab, CR, LF.
    alphabet = [b for b in range(256) if b >= 32 or b in (9, 10, 13)]
    special = list(b"<>&'\"\r\n\t\\") + [0xE9, 0x80, 0x8A, 0x9F, 0x81]
    length = rng.choice([0, 1, 5, 19, 20, 21, 25])
    text = bytes(rng.choice(special if rng.random() < 0.4 else alphabet) for _ in range(length))
    if rng.random() < 0.2:
        text += b" " * rng.randint(1, 3)
    if rng.random() < 0.1:
        text = text[:3] + b"\0" + text[3:]
    return text


def random_cell(rng, type_code):
    if rng.random() < 0.1:
        return None
    if type_code == 3:
        return rng.choice([0, -1, 2**31 - 1, -2**31, rng.randint(-2**31, 2**31 - 1)])
    return random_text(rng)


def main():
    writer = sys.argv[1]
    rng = random.Random(20240611)
    rows = [[random_cell(rng, t) for _, t in FIELDS] for _ in range(200)]
    rows.append([None] * len(FIELDS))
    rows.append([7, 0, b"  ", -5, b"ab\0cd", 2**31 - 1, b"\xe9\x80 "])

    with tempfile.TemporaryDirectory() as tmp:
        description = os.path.join(tmp, "table.txt")
        packet_path = os.path.join(tmp, "cube.xml")
        with open(description, "w") as f:
            f.write(" ".join(f"{n.hex()}:{t}" for n, t in FIELDS) + "\n")
            for row in rows:
                items = []
                for (_, t), v in zip(FIELDS, row):
                    items.append("-" if v is None else f"i{v}" if t == 3 else f"s{v.hex()}")
                f.write(" ".join(items) + "\n")
        result = subprocess.run([writer, description, packet_path], capture_output=True)
        if result.returncode != 0:
            sys.exit(f"writer failed: {result.stderr.decode(errors='replace')}")
        with open(packet_path, "rb") as f:
            packet = f.read()

    failures = []
    if b"\n" in packet or not packet.startswith(b'<?xml version="1.0" encoding="UTF-8"'):
        failures.append("packet has a line break or no declaration")
    root = ET.fromstring(packet)
    fields = root.findall("./METADATA/FIELDS/FIELD")
    for (name, type_code), field in zip(FIELDS, fields):
        expected = {}
        if written_name(name) != name:
            expected["fieldname"] = process_code_page(name)
        expected["attrname"] = process_code_page(written_name(name))
        expected["fieldtype"] = "i4" if type_code == 3 else "string"
        if type_code == 1:
            expected["WIDTH"] = str(WIDTH)
        if list(field.attrib.items()) != list(expected.items()):
            failures.append(f"FIELD {field.attrib} != {expected}")
    if len(fields) != len(FIELDS):
        failures.append(f"{len(fields)} FIELD elements")

    parsed_rows = root.findall("./ROWDATA/ROW")
    if len(parsed_rows) != len(rows):
        failures.append(f"{len(parsed_rows)} rows instead of {len(rows)}")
    for index, (row, element) in enumerate(zip(rows, parsed_rows)):
        expected = []
        for (name, type_code), value in zip(FIELDS, row):
            if value is None:
                continue
            text = str(value) if type_code == 3 else stored_text(value)
            expected.append((process_code_page(written_name(name)), text))
        if list(element.attrib.items()) != expected:
            failures.append(f"row {index}: {list(element.attrib.items())} != {expected}")

    for failure in failures[:20]:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"{len(parsed_rows)} rows read back unchanged")


if __name__ == "__main__":
    main()
