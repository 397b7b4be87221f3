#!/usr/bin/env python3
"""Writes the documents bench_compare measures, the same bytes on every run.

    python3 bench/compare/gen_documents.py OUTPUT_FOLDER

Five documents, each with an XML declaration naming UTF-8:
  records-2MB.xml, records-30MB.xml  records with 3 to 6 attributes, short
                                     texts, entity and character references,
                                     non-ASCII text and two-blank indentation
  mixed-2MB.xml                      paragraphs of text interleaved with inline
                                     elements, comments, CDATA sections and
                                     processing instructions
  records-long-2MB.xml               records of elements with 3 to 6 attributes
                                     and no text, most values longer than 14
                                     bytes (identifiers, paths, times with their
                                     zone, phrases beyond ASCII)
  config-267B.xml                    a configuration as a program reads it at
                                     start: a comment, three levels, short texts
and manifest.tsv, one line per document: file, bytes, elements, attributes.
The comparison program checks every parser's counts against these.

The pseudo-random numbers come from a generator written out below, not from
Python's random module, so that the bytes depend on nothing but this file:
documents.sha256 beside it holds their digests, and scripts/bench.sh checks
them. After a deliberate change here, refresh it with
    (cd OUTPUT_FOLDER && sha256sum *.xml) > bench/compare/documents.sha256
"""

import pathlib
import sys

MiB = 1 << 20


class SplitMix64:
    """The SplitMix64 sequence: small, fast and fully specified."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def pick(self, items):
        return items[self.below(len(items))]


# Non-ASCII words stay within Windows-1252, the 8-bit code page our library
# keeps text in on Linux: a character it cannot hold would be replaced, and
# its save would then write different text than the peers do.
WORDS = [
    "alpha", "beta", "gamma", "delta", "sensor", "valve", "pump", "line",
    "caf\u00e9", "cr\u00e8me", "br\u00fbl\u00e9e", "M\u00fcller", "Stra\u00dfe",
    "se\u00f1or", "s\u00f8nder", "na\u00efve", "\u00e9t\u00e9", "Gr\u00f6\u00dfe",
    "20\u00a0\u00b0C", "\u00bd", "\u201cquoted\u201d", "\u2013", "\u20ac",
]
# Each stands for one character of text; the parsers expand them.
REFERENCES = ["&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#233;", "&#x20AC;", "&#160;"]
STATES = ["active", "idle", "fault", "retired"]
UNITS = ["kg", "m\u00b3", "\u00b0C", "\u20ac", "bar"]


def phrase(rng, words):
    """A few words with now and then a reference between them."""
    parts = []
    for _ in range(words):
        parts.append(rng.pick(WORDS))
        if rng.below(4) == 0:
            parts.append(rng.pick(REFERENCES))
    return " ".join(parts)


class Document:
    """Text with the element and attribute counts of what it holds."""

    def __init__(self, root_line=""):
        self.parts = ['<?xml version="1.0" encoding="UTF-8"?>\n', root_line]
        self.size = sum(len(p.encode("utf-8")) for p in self.parts)
        self.elements = 0
        self.attributes = 0

    def add(self, text, elements=0, attributes=0):
        self.parts.append(text)
        self.size += len(text.encode("utf-8"))
        self.elements += elements
        self.attributes += attributes

    def bytes(self):
        return "".join(self.parts).encode("utf-8")


def record(rng, index):
    """One record element: its text, elements and attributes."""
    attributes = [
        ("id", str(index)),
        ("state", rng.pick(STATES)),
        ("unit", rng.pick(UNITS)),
        ("label", phrase(rng, 2)),
        ("limit", "%d.%02d" % (rng.below(1000), rng.below(100))),
        ("code", "K-%06d" % rng.below(1000000)),
    ][: 3 + rng.below(4)]
    quote = '"' if rng.below(3) else "'"
    head = "".join(" %s=%s%s%s" % (name, quote, value, quote) for name, value in attributes)
    lines = ["  <record%s>\n" % head]
    elements, count = 1, len(attributes)
    lines.append("    <name>%s</name>\n" % phrase(rng, 2 + rng.below(3)))
    lines.append('    <value kind="%s">%d</value>\n' % (rng.pick(["int", "real"]), rng.below(100000)))
    elements, count = elements + 2, count + 1
    if rng.below(2):
        lines.append("    <note>%s</note>\n" % phrase(rng, 3 + rng.below(6)))
        elements += 1
    if rng.below(3) == 0:
        lines.append('    <flag set="yes"/>\n')
        elements, count = elements + 1, count + 1
    lines.append("  </record>\n")
    return "".join(lines), elements, count


def records(target, seed):
    rng = SplitMix64(seed)
    doc = Document("<records>\n")
    doc.elements = 1
    index = 0
    while doc.size < target:
        text, elements, attributes = record(rng, index)
        doc.add(text, elements, attributes)
        index += 1
    doc.add("</records>\n")
    return doc


# Our library holds a value of up to 14 bytes in the node itself and a longer
# one in a block of its own; these values are mostly beyond that, with a short
# one now and then, as identifiers, paths and descriptions are.
FOLDERS = [
    "srv", "plant", "area-3", "line-12", "export", "archive", "M\u00fcller", "Gr\u00f6\u00dfe",
]
FILES = ["log.csv", "readings.xml", "setpoints.json", "report-final.pdf", "trend.dat"]
ZONES = ["Z", "+01:00", "-05:00", "+05:30", "+10:00"]
PEOPLE = [
    "M\u00fcller, J\u00fcrgen", "\u00d8deg\u00e5rd, Ingrid", "N\u00fa\u00f1ez, Mar\u00eda",
    "Smith, Anne", "Dubois, Fran\u00e7ois", "Kowalski, Piotr",
]
MAILS = ["j.mueller", "i.odegaard", "m.nunez", "anne.smith", "f.dubois", "ops"]


def hexdigits(rng, count):
    return "".join("0123456789abcdef"[rng.below(16)] for _ in range(count))


def guid(rng):
    return "-".join(hexdigits(rng, n) for n in (8, 4, 4, 4, 12))


def path(rng):
    folders = [rng.pick(FOLDERS) for _ in range(1 + rng.below(4))]
    return "/" + "/".join(folders) + "/" + rng.pick(FILES)


def timestamp(rng):
    return "20%02d-%02d-%02dT%02d:%02d:%02d.%03d%s" % (
        rng.below(30), 1 + rng.below(12), 1 + rng.below(28), rng.below(24), rng.below(60),
        rng.below(60), rng.below(1000), rng.pick(ZONES))


def element_line(rng, indent, name, attributes, end):
    """One start tag, each value quoted as the generator of records does."""
    quote = '"' if rng.below(3) else "'"
    head = "".join(" %s=%s%s%s" % (n, quote, v, quote) for n, v in attributes)
    return "%s<%s%s%s\n" % (indent, name, head, end)


def long_record(rng, index):
    """One item and its revisions, all elements with attributes only."""
    attributes = [
        ("guid", guid(rng)),
        ("path", path(rng)),
        ("created", timestamp(rng)),
        ("title", phrase(rng, 3 + rng.below(5))),
        ("owner", rng.pick(PEOPLE)),
        ("state", rng.pick(STATES)),
    ][: 3 + rng.below(4)]
    lines = [element_line(rng, "  ", "item", attributes, ">")]
    elements, count = 1, len(attributes)
    for revision in range(1 + rng.below(3)):
        attributes = [
            ("at", timestamp(rng)),
            ("author", "%s@plant-%d.example.org" % (rng.pick(MAILS), rng.below(10))),
            ("hash", hexdigits(rng, 40)),
            ("comment", phrase(rng, 2 + rng.below(6))),
            ("number", "%d.%d" % (index, revision)),
            ("size", str(rng.below(10000000))),
        ][: 3 + rng.below(4)]
        lines.append(element_line(rng, "    ", "revision", attributes, "/>"))
        elements, count = elements + 1, count + len(attributes)
    lines.append("  </item>\n")
    return "".join(lines), elements, count


def records_long(target, seed):
    rng = SplitMix64(seed)
    doc = Document(
        '<items source="/srv/plant/export/items.xml" created="2024-02-29T23:59:59.999+01:00"'
        ' schema="urn:example:plant:items:2">\n'
    )
    doc.elements, doc.attributes = 1, 3
    index = 0
    while doc.size < target:
        text, elements, attributes = long_record(rng, index)
        doc.add(text, elements, attributes)
        index += 1
    doc.add("</items>\n")
    return doc


CONFIG = """<!-- Read once at start-up. -->
<hostConfig version="3">
  <listen>
    <address>10.0.0.1</address>
    <port>80</port>
  </listen>
  <store mode="append">
    <folder>cubes</folder>
    <days>30</days>
  </store>
</hostConfig>
"""


def config():
    doc = Document()
    doc.add(CONFIG, 7, 2)
    # Its name gives its size.
    assert doc.size == 267, doc.size
    return doc


def inline(rng):
    """One piece of a paragraph: text, or a node of another kind with text."""
    kind = rng.below(10)
    if kind == 0:
        return "<b>%s</b>" % phrase(rng, 1 + rng.below(3)), 1, 0
    if kind == 1:
        return "<em>%s</em>" % phrase(rng, 1 + rng.below(3)), 1, 0
    if kind == 2:
        target = rng.below(1000)
        return '<link href="#s%d" title="%s">%s</link>' % (target, phrase(rng, 2), phrase(rng, 2)), 1, 2
    if kind == 3:
        return "<!-- %s -->" % " ".join(rng.pick(WORDS) for _ in range(3)), 0, 0
    if kind == 4:
        return "<![CDATA[if (a < b && c > d) { %s }]]>" % rng.pick(WORDS), 0, 0
    if kind == 5:
        return '<?index term="%s"?>' % rng.pick(WORDS[:8]), 0, 0
    return phrase(rng, 2 + rng.below(8)), 0, 0


def mixed(target, seed):
    rng = SplitMix64(seed)
    doc = Document('<?xml-stylesheet type="text/xsl" href="book.xsl"?>\n<book lang="fr">\n')
    doc.elements, doc.attributes = 1, 1
    section = 0
    while doc.size < target:
        doc.add('  <section id="s%d">\n    <title>%s</title>\n' % (section, phrase(rng, 3)), 2, 1)
        for _ in range(2 + rng.below(4)):
            pieces = [inline(rng) for _ in range(4 + rng.below(12))]
            text = " ".join(p[0] for p in pieces)
            doc.add(
                "    <para>%s</para>\n" % text,
                1 + sum(p[1] for p in pieces),
                sum(p[2] for p in pieces),
            )
        doc.add("  </section>\n")
        section += 1
    doc.add("</book>\n")
    return doc


DOCUMENTS = [
    ("records-2MB.xml", lambda: records(2 * MiB, 1)),
    ("records-30MB.xml", lambda: records(30 * MiB, 2)),
    ("mixed-2MB.xml", lambda: mixed(2 * MiB, 3)),
    ("records-long-2MB.xml", lambda: records_long(2 * MiB, 4)),
    ("config-267B.xml", config),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_documents.py OUTPUT_FOLDER")
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    manifest = ["# file\tbytes\telements\tattributes\n"]
    for name, make in DOCUMENTS:
        doc = make()
        data = doc.bytes()
        (folder / name).write_bytes(data)
        manifest.append("%s\t%d\t%d\t%d\n" % (name, len(data), doc.elements, doc.attributes))
    (folder / "manifest.tsv").write_text("".join(manifest), encoding="utf-8")


if __name__ == "__main__":
    main()
