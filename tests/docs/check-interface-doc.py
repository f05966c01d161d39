#!/usr/bin/env python3
# docs/interface.md and its picture against the library: every answer they show is what the library answers.
#   check-interface-doc.py LIBRARY SOURCE_DIR
#
# Each table of calls (a first column `name(args)`, a second column the
# result) runs in a process of its own, row after row, so that a read-back
# sees the writes above it; so do the picture's labels "name(args) = value",
# in the file's order. The table of answers by channel calls each operation
# with channels 0 and 1, several others and several negative ones. The table
# of families names every export of the library and no other.
import ctypes
import re
import subprocess
import sys

OTHER = (2, 7, 1000, 2147483647)
NEGATIVE = (-1, -1000, -2147483648)
ABSENT = {"crsa", "crsad", "crsb", "stdeas", "stdsas", "stdrsas"}


def literal(text):
    """A value as the page writes it: "text", a real number (with . or e) or an integer."""
    text = text.strip()
    if text.startswith('"') and text.endswith('"'):
        return text[1:-1].encode("cp1252")
    if re.fullmatch(r"-?\d+", text):
        return int(text)
    return float(text)


def ctype(value):
    return ctypes.c_char_p if isinstance(value, bytes) else ctypes.c_double if isinstance(value, float) else ctypes.c_int


def call(lib, expression, expected):
    m = re.fullmatch(r"(\w+)\((.*)\)", expression.strip())
    if not m:
        raise ValueError(f"not a call: {expression}")
    name, args = m.group(1), [literal(a) for a in re.findall(r'"[^"]*"|[^,\s][^,]*', m.group(2))]
    fn = getattr(lib, name)
    fn.argtypes = [ctype(a) for a in args]
    fn.restype = ctype(expected)
    got = fn(*args)
    return name, got


def check(lib, expression, expected_text, where, failures):
    expected = literal(expected_text)
    _, got = call(lib, expression, expected)
    if got != expected or (isinstance(expected, float) and repr(got) != repr(expected)):
        failures.append(f"{where}: {expression} is {got!r}, the page says {expected_text}")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def code(cell):
    m = re.fullmatch(r"`([^`]*)`(.*)", cell)
    return m.group(1) if m else None


def tables(markdown):
    """Each table as its header's cells and its rows' cells."""
    block = []
    for line in markdown.splitlines() + [""]:
        if line.startswith("|"):
            block.append(cells(line))
        elif block:
            yield block[0], block[2:]
            block = []


def main(library, source):
    load = lambda: ctypes.CDLL(library, mode=ctypes.RTLD_LOCAL)
    failures = []
    page = open(f"{source}/docs/interface.md", encoding="utf-8").read()
    checked = 0
    for header, rows in tables(page):
        if header[:2] == ["call", "result"]:
            run_in_child(library, [(code(r[0]), code(r[1])) for r in rows], failures, "docs/interface.md")
            checked += len(rows)
        elif header[:5] == ["operation", "channel 0", "channel 1", "another", "negative"]:
            lib = load()
            for r in rows:
                op = code(r[0])
                for channels, cell in zip(((0,), (1,), OTHER, NEGATIVE), r[1:5]):
                    for ch in channels:
                        check(lib, f"{op}({ch})", code(cell), "docs/interface.md", failures)
                        checked += 1
        elif header[:2] == ["operation", "text"]:
            lib = load()
            for r in rows:
                check(lib, f"{code(r[0])}()", code(r[1]), "docs/interface.md", failures)
                checked += 1
        elif header[:2] == ["operation", "plain"]:
            named = {code(c) for r in rows for c in r[1:] if code(c)}
            lib = load()
            for name in sorted(named | ABSENT):
                present = hasattr(lib, name)
                if present != (name in named):
                    failures.append(f"docs/interface.md: {name} is {'' if present else 'not '}in the library, "
                                    f"the families table says the opposite")
            if len(named) != 80:
                failures.append(f"docs/interface.md: the families table names {len(named)} exports, not 80")
            checked += len(named)
    svg = open(f"{source}/docs/interface.svg", encoding="utf-8").read()
    labels = re.findall(r">(\w+\([^)]*\)) = (\S+?)(?:\s[^<]*)?<", svg)
    run_in_child(library, labels, failures, "docs/interface.svg")
    checked += len(labels)
    if not labels:
        failures.append("docs/interface.svg: no label of the form name(args) = value")
    for f in failures:
        print(f)
    print(f"{checked} values checked, {len(failures)} wrong")
    return 1 if failures else 0


def run_in_child(library, rows, failures, where):
    """The rows in order against a library loaded afresh, in a process of its own."""
    child = subprocess.run([sys.executable, __file__, "--rows", library],
                           input="\n".join(f"{a}\t{b}" for a, b in rows), capture_output=True, text=True)
    if child.returncode != 0:
        failures.append(f"{where}: {child.stderr.strip() or child.stdout.strip()}")
    else:
        failures.extend(f"{where}: {line}" for line in child.stdout.splitlines() if line)


def rows_child(library):
    lib = ctypes.CDLL(library)
    failures = []
    for line in sys.stdin.read().splitlines():
        expression, expected = line.split("\t")
        check(lib, expression, expected, "", failures)
    print("\n".join(f.removeprefix(": ") for f in failures))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--rows":
        sys.exit(rows_child(sys.argv[2]))
    if len(sys.argv) != 3:
        sys.exit("usage: check-interface-doc.py LIBRARY SOURCE_DIR")
    sys.exit(main(sys.argv[1], sys.argv[2]))
