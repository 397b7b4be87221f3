#!/usr/bin/env python3
"""Writes runtime/codepage_tables.cpp: the byte-to-UTF-16 tables of the
single-byte code pages, and for each the sorted reverse index of its upper
half.

The tables come from Python's codecs, which carry the published mappings of
these character sets; every defined byte is checked against the codec both
ways before anything is written. A byte that a published table leaves
undefined is one of two kinds:
- 0x80 to 0x9F: the C1 control of the same value, the way Windows treats the
  five holes of Windows-1252; it is written back as that byte;
- 0xA0 to 0xFF: no character. It reads as U+FFFD (which ends as "?" in any
  single-byte code page) and is left out of the reverse index, so that no
  character is ever written as it.
The undefined bytes of each page are reported on standard error.

Each page also gets its letter classes, from the Unicode properties Python
knows: the bytes that hold a letter, the bytes that hold a digit (the
superscript digits included), and the lower- and upper-case byte of each byte
of the upper half where the case partner is in the same page (a character
whose partner is elsewhere, or more than one character, keeps its own byte).
The output is committed; the build never runs Python.

Usage: python3 tools/gen_codepages.py [output path]
       python3 tools/gen_codepages.py --check [committed path]
With --check nothing is written: the exit status says whether the committed
file is what the codecs give.
"""

import codecs
import os
import sys

# (Windows code page number, Python codec, display name), in the order of the
# encoding table of the XML library.
CODE_PAGES = [
    (1250, "cp1250", "Windows-1250"),
    (1251, "cp1251", "Windows-1251"),
    (1252, "cp1252", "Windows-1252"),
    (1253, "cp1253", "Windows-1253"),
    (1254, "cp1254", "Windows-1254"),
    (1255, "cp1255", "Windows-1255"),
    (1256, "cp1256", "Windows-1256"),
    (1257, "cp1257", "Windows-1257"),
    (1258, "cp1258", "Windows-1258"),
    (28591, "iso8859_1", "ISO-8859-1"),
    (28592, "iso8859_2", "ISO-8859-2"),
    (28593, "iso8859_3", "ISO-8859-3"),
    (28594, "iso8859_4", "ISO-8859-4"),
    (28595, "iso8859_5", "ISO-8859-5"),
    (28596, "iso8859_6", "ISO-8859-6"),
    (28597, "iso8859_7", "ISO-8859-7"),
    (28598, "iso8859_8", "ISO-8859-8"),
    (28599, "iso8859_9", "ISO-8859-9"),
    (28603, "iso8859_13", "ISO-8859-13"),
    (28605, "iso8859_15", "ISO-8859-15"),
    (20866, "koi8_r", "KOI8-R"),
    (21866, "koi8_u", "KOI8-U"),
]


# The last byte whose hole keeps its own value (a C1 control).
LAST_C1 = 0x9F
REPLACEMENT = 0xFFFD


def forward_table(codec):
    """The UTF-16 unit of each byte, and the set of bytes the codec leaves
    undefined."""
    decoder = codecs.getdecoder(codec)
    units, holes = [], set()
    for byte in range(256):
        try:
            text, _ = decoder(bytes([byte]), "strict")
        except UnicodeDecodeError:
            units.append(byte if byte <= LAST_C1 else REPLACEMENT)
            holes.add(byte)
            continue
        if len(text) != 1 or ord(text) > 0xFFFF:
            sys.exit(f"{codec}: byte {byte:#04x} is not one UTF-16 unit")
        units.append(ord(text))
    return units, holes


def reverse_index(codec, units, holes):
    """(unit, byte) pairs of the upper half, sorted by unit, one per unit.
    Undefined bytes above the C1 controls hold no character and have no
    entry."""
    for byte in range(128):
        if units[byte] != byte:
            sys.exit(f"{codec}: byte {byte:#04x} is not ASCII")
    best = {}
    for byte in range(128, 256):
        if byte in holes and byte > LAST_C1:
            continue
        unit = units[byte]
        if unit < 128:
            sys.exit(f"{codec}: byte {byte:#04x} maps into ASCII")
        if unit in best:
            sys.exit(f"{codec}: bytes {best[unit]:#04x} and {byte:#04x} both hold U+{unit:04X}")
        best[unit] = byte
    return sorted(best.items())


def check_against_codec(codec, units, holes, reverse):
    """Exits unless the tables agree with Python's codec for every defined
    byte, in both directions, and give the undefined bytes no character."""
    for byte in range(256):
        try:
            expected = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            expected = None
        if (expected is None) != (byte in holes):
            sys.exit(f"{codec}: byte {byte:#04x} defined differently")
        if expected is not None and units[byte] != ord(expected):
            sys.exit(f"{codec}: byte {byte:#04x} reads as U+{units[byte]:04X}, "
                     f"the codec gives U+{ord(expected):04X}")
    for unit, byte in reverse:
        try:
            encoded = chr(unit).encode(codec)
        except UnicodeEncodeError:
            encoded = None
        if byte in holes:
            # Only the C1 controls of holes 0x80-0x9F are written without the
            # codec knowing them.
            if encoded is not None or unit != byte:
                sys.exit(f"{codec}: U+{unit:04X} written as undefined byte {byte:#04x}")
        elif encoded != bytes([byte]):
            sys.exit(f"{codec}: U+{unit:04X} written as {byte:#04x}, the codec gives {encoded!r}")
    written = {byte for _, byte in reverse}
    for byte in range(128, 256):
        if (byte in written) != (byte not in holes or byte <= LAST_C1):
            sys.exit(f"{codec}: byte {byte:#04x} is wrongly in or out of the reverse index")
    if REPLACEMENT in {unit for unit, _ in reverse}:
        sys.exit(f"{codec}: U+FFFD has a byte")


def letter_classes(codec, units, holes):
    """Bitsets of the letters and digits, and the case maps of the upper
    half."""
    alpha, digit = [0] * 32, [0] * 32
    lower, upper = list(range(128, 256)), list(range(128, 256))

    def byte_of(text):
        try:
            encoded = text.encode(codec)
        except UnicodeEncodeError:
            return None
        return encoded[0] if len(encoded) == 1 else None

    for byte in range(256):
        if byte in holes:
            continue
        ch = chr(units[byte])
        if ch.isalpha():
            alpha[byte // 8] |= 1 << (byte % 8)
        elif ch.isdigit():
            digit[byte // 8] |= 1 << (byte % 8)
        if byte >= 128:
            for table, text in ((lower, ch.lower()), (upper, ch.upper())):
                partner = byte_of(text) if len(text) == 1 else None
                if partner is not None:
                    table[byte - 128] = partner
    for byte in range(128):
        ch = chr(byte)
        if (ch.isalpha() != bool(alpha[byte // 8] >> (byte % 8) & 1) or
                ch.isdigit() != bool(digit[byte // 8] >> (byte % 8) & 1)):
            sys.exit(f"{codec}: ASCII byte {byte:#04x} classed wrongly")
    return alpha, digit, lower, upper


def hex_rows(values, per_row, width):
    return [", ".join(f"0x{v:0{width}X}" for v in values[row:row + per_row]) + ","
            for row in range(0, len(values), per_row)]


def ranges(byte_set):
    """Sorted bytes as "0xA1 0xBF-0xDE ..."."""
    out, run = [], []
    for byte in sorted(byte_set):
        if run and byte == run[-1] + 1:
            run.append(byte)
            continue
        if run:
            out.append(run)
        run = [byte]
    if run:
        out.append(run)
    return " ".join(f"0x{r[0]:02X}" if len(r) == 1 else f"0x{r[0]:02X}-0x{r[-1]:02X}" for r in out)


def generate():
    """The text of codepage_tables.cpp."""
    lines = [
        "// Generated by tools/gen_codepages.py from the published tables of the",
        "// single-byte character sets; edit the script, not this file.",
        "// Undefined bytes 0x80-0x9F are the C1 controls of the same value;",
        "// undefined bytes above read as U+FFFD and no character is written as one.",
        '#include "runtime/codepage_tables.h"',
        "",
        "namespace rt::detail {",
        "",
        "// Eight units per line, so that a line is one row of the byte table.",
        "// clang-format off",
        f"const std::array<SingleByteCodePage, {len(CODE_PAGES)}> kSingleByteCodePages = {{{{",
    ]
    for number, codec, name in CODE_PAGES:
        units, holes = forward_table(codec)
        reverse = reverse_index(codec, units, holes)
        check_against_codec(codec, units, holes, reverse)
        controls = {b for b in holes if b <= LAST_C1}
        if holes:
            report = [f"{name}: undefined"]
            if controls:
                report.append(f"{ranges(controls)} (C1 controls)")
            if holes - controls:
                report.append(f"{ranges(holes - controls)} (no character)")
            print(" ".join(report), file=sys.stderr)
        lines.append(f"    // {name}")
        lines.append(f"    {{{number},")
        lines.append("     {{")
        for row in range(0, 256, 8):
            cells = ", ".join(f"0x{u:04X}" for u in units[row:row + 8])
            lines.append(f"         {cells},")
        lines.append("     }},")
        lines.append(f"     {len(reverse)},")
        lines.append("     {{")
        for row in range(0, len(reverse), 4):
            cells = ", ".join(f"{{0x{u:04X}, 0x{b:02X}}}" for u, b in reverse[row:row + 4])
            lines.append(f"         {cells},")
        lines.append("     }},")
        alpha, digit, lower, upper = letter_classes(codec, units, holes)
        for table, per_row in ((alpha, 16), (digit, 16), (lower, 16), (upper, 16)):
            lines.append("     {{")
            lines += [f"         {row}" for row in hex_rows(table, per_row, 2)]
            lines.append("     }},")
        lines[-1] = "     }}},"
    lines += ["}};", "// clang-format on", "", "} // namespace rt::detail", ""]
    return "\n".join(lines)


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    path = args[0] if args else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "runtime", "codepage_tables.cpp")
    text = generate()
    if check:
        with open(path, encoding="ascii", newline="") as f:
            if f.read() != text:
                sys.exit(f"{path} differs from the tables Python's codecs give; "
                         "run tools/gen_codepages.py")
        return
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
