#!/usr/bin/env python3
"""Reads every sample file of tests/samples with Python's standard library
alone, each by the layout description recorded beside it.

Written from docs/format.md: it parses a layout description (the
"Layout descriptions and fingerprints" section) and reads bytes by it as
the page says each form is stored and validated. It prints one line per
sample with the values read.

    scripts/read_samples.py tests/samples [--verdicts FILE]

With `--verdicts FILE` (written by tests/format_stability.rs when
TESSOM_SAMPLE_VERDICTS names it) it judges instead every changed copy of
every sample that the Rust code judged, each byte changed five ways, the
last one cut off and one added, and fails unless it accepts and refuses
exactly the copies the Rust code does: what the page says is refused is
what is refused.
"""

import os
import struct
import sys

from read_places import Refused, fields, sequence, text, u, unstamp

INDEX_WIDTHS = {"Index8": 1, "Index16": 2, "Index32": 4}
INTEGERS = {f"{sign}{bits}": (bits // 8, sign == "i") for sign in "ui" for bits in (8, 16, 32, 64, 128)}


class Variant(str):
    """A variant's name that orders by its discriminant."""

    def __new__(cls, name, discriminant):
        variant = super().__new__(cls, name)
        variant.discriminant = discriminant
        return variant


class Parser:
    """A layout description as a tree of tuples: (kind, ...)."""

    def __init__(self, description):
        self.text, self.at = description, 0

    def take(self, word):
        if not self.text.startswith(word, self.at):
            raise ValueError(f"expected {word!r} at {self.at} of {self.text!r}")
        self.at += len(word)

    def peek(self, word):
        return self.text.startswith(word, self.at)

    def name(self):
        start = self.at
        while self.at < len(self.text) and (self.text[self.at].isalnum() or self.text[self.at] == "_"):
            self.at += 1
        return self.text[start:self.at]

    def parse(self):
        node = self.type()
        if self.at != len(self.text):
            raise ValueError(f"left over: {self.text[self.at:]!r}")
        return node

    def type(self):
        if self.peek("["):
            self.take("[")
            elem = self.type()
            if self.peek("; "):
                self.take("; ")
                count = int(self.name())
                self.take("]")
                return ("array", elem, count)
            self.take("]")
            return ("slice", elem)
        if self.peek("("):
            self.take("(")
            elems = [self.type()]
            while self.peek(", "):
                self.take(", ")
                elems.append(self.type())
            self.take(")")
            return ("tuple", elems)
        if self.peek("?"):
            self.take("?")
            return ("unknown",)
        word = self.name()
        if word == "struct":
            self.take(" ")
            name = self.name()
            self.take(" {")
            members = self.members()
            return ("struct", name, members)
        if word == "enum":
            self.take(" ")
            name = self.name()
            self.take(" { ")
            variants = {}
            while True:
                variant = self.name()
                self.take(" = ")
                variants[int(self.name())] = variant
                if not self.peek(", "):
                    break
                self.take(", ")
            self.take(" }")
            return ("enum", name, variants)
        if word == "fields":
            self.take("<")
            width = INDEX_WIDTHS[self.name()]
            self.take("> {")
            return ("fields", width, self.members())
        if word in ("Option", "VarTessom", "TessomMap", "NonZero"):
            self.take("<")
            inner = self.type()
            if word == "VarTessom":
                self.take(", ")
                node = ("vartessom", inner, INDEX_WIDTHS[self.name()])
            elif word == "TessomMap":
                self.take(", ")
                node = ("map", inner, self.type())
            else:
                node = (word.lower(), inner)
            self.take(">")
            return node
        if word.startswith("NonZero"):
            return ("nonzero", INTEGERS[word[len("NonZero"):].lower()])
        if word in INTEGERS or word in ("f32", "f64", "bool", "char", "str"):
            return ("prim", word)
        raise ValueError(f"unknown type {word!r} in {self.text!r}")

    def members(self):
        """` a: T, b: U }` (names optional, as the tail's), after the `{`."""
        members = []
        while not self.peek(" }"):
            self.take(", " if members else " ")
            start = self.at
            name = self.name()
            if name and self.peek(": "):
                self.take(": ")
            else:
                self.at, name = start, ""
            members.append((name, self.type()))
        self.take(" }")
        return members


def size(node):
    """The length of a fixed-size form, or None for a variable-size one."""
    kind = node[0]
    if kind == "prim":
        return {"bool": 1, "char": 3, "f32": 4, "f64": 8}.get(node[1]) or INTEGERS.get(node[1], (None,))[0]
    if kind == "nonzero":
        inner = node[1]
        return inner[0] if isinstance(inner, tuple) and isinstance(inner[0], int) else size(inner)
    if kind == "array":
        elem = size(node[1])
        return elem and elem * node[2]
    if kind == "option":
        inner = size(node[1])
        return inner and inner + 1
    if kind == "enum":
        return 1
    if kind in ("tuple", "struct"):
        sizes = [size(t) for t in (node[1] if kind == "tuple" else [t for _, t in node[2]])]
        return None if None in sizes else sum(sizes)
    return None


def read_fixed(node, data):
    kind = node[0]
    if kind == "prim":
        name = node[1]
        if name == "bool":
            if data[0] > 1:
                raise Refused(f"bool byte {data[0]}")
            return bool(data[0])
        if name == "char":
            scalar = u(data, 3)
            if scalar > 0x10FFFF or 0xD800 <= scalar <= 0xDFFF:
                raise Refused(f"char {scalar:#x}")
            return chr(scalar)
        if name in ("f32", "f64"):
            return struct.unpack("<f" if name == "f32" else "<d", bytes(data))[0]
        width, signed = INTEGERS[name]
        return int.from_bytes(data, "little", signed=signed)
    if kind == "nonzero":
        if not any(data):
            raise Refused("a non-zero integer of zero bytes")
        inner = node[1]
        if isinstance(inner, tuple) and isinstance(inner[0], int):
            return int.from_bytes(data, "little", signed=inner[1])
        return read_fixed(inner, data)
    if kind == "enum":
        if data[0] not in node[2]:
            raise Refused(f"byte {data[0]} is no variant of {node[1]}")
        return Variant(node[2][data[0]], data[0])
    if kind == "option":
        tag, value = data[0], data[1:]
        if tag == 0:
            if any(value):
                raise Refused("a None with value bytes that are not zero")
            return None
        if tag != 1:
            raise Refused(f"option tag {tag}")
        return ("Some", read_fixed(node[1], value))
    elems = [(None, node[1])] * node[2] if kind == "array" else (
        [(None, t) for t in node[1]] if kind == "tuple" else node[2])
    values, at = [], 0
    for name, elem in elems:
        width = size(elem)
        values.append((name, read_fixed(elem, data[at:at + width])))
        at += width
    if kind == "struct":
        return {name: value for name, value in values}
    return [value for _, value in values]


def read_all(node, data):
    """A value of `node` that is the whole of `data`; a fixed-size node reads
    the values of a slice of it."""
    kind = node[0]
    width = size(node)
    if width is not None:
        if len(data) % width:
            raise Refused(f"{len(data)} bytes of {width}-byte values")
        return [read_fixed(node, data[at:at + width]) for at in range(0, len(data), width)]
    if kind == "unknown":
        raise Refused("a layout that is not known")
    if kind == "prim":  # str
        return text(data)
    if kind == "slice":
        return read_all(node[1], data)
    if kind == "option":
        if not data:
            raise Refused("an optional value of no bytes")
        if data[0] == 0:
            if len(data) != 1:
                raise Refused("a None followed by bytes")
            return None
        if data[0] != 1:
            raise Refused(f"option tag {data[0]}")
        return ("Some", read_all(node[1], data[1:]))
    if kind == "vartessom":
        return [read_all(node[1], value) for value in sequence(data, node[2])]
    if kind == "fields":
        members = node[2]
        values = fields(data, node[1], len(members))
        read = [(name, read_all(t, value)) for (name, t), value in zip(members, values)]
        return dict(read) if all(name for name, _ in read) else [value for _, value in read]
    if kind == "struct":
        *prefix, (last_name, last) = node[2]
        value, at = {}, 0
        for name, t in prefix:
            width = size(t)
            if at + width > len(data):
                raise Refused(f"{node[1]}: {len(data)} bytes, shorter than the sized prefix")
            value[name] = read_fixed(t, data[at:at + width])
            at += width
        tail = read_all(last, data[at:])
        if last[0] == "fields" and not last_name:
            value.update(tail)
        else:
            value[last_name] = tail
        return value
    if kind == "map":
        keys_len = u(data, 8)
        if 8 + keys_len > len(data):
            raise Refused(f"keys of {keys_len} bytes past the end")
        key_type, value_type = node[1], node[2]
        keys = read_all(key_type, data[8:8 + keys_len])
        values = read_all(value_type, data[8 + keys_len:])
        if len(keys) != len(values):
            raise Refused(f"{len(keys)} keys and {len(values)} values")
        order = [sort_key(k) for k in keys]
        if None not in order and any(a >= b for a, b in zip(order, order[1:])):
            raise Refused("the keys are not strictly increasing")
        return dict(zip(map(str, keys), values))
    raise Refused(f"no reader for {kind}")


def sort_key(value):
    """The key order of docs/format.md, where Python can tell it; None for a
    struct key, which is ordered by its Rust type's own Ord."""
    if isinstance(value, dict):
        return None
    if isinstance(value, Variant):
        return value.discriminant
    if isinstance(value, str):
        return value.encode()
    if value is None:
        return (0,)
    if isinstance(value, tuple):
        inner = sort_key(value[1])
        return None if inner is None else (1, inner)
    if isinstance(value, list):
        parts = [sort_key(v) for v in value]
        return None if None in parts else parts
    return value


# A stamped sample holds a value whose layout is another sample's.
STAMPED = {"stamped table": "make_varule table", "stamped table checksum": "make_varule table",
           "stamped map": "map str u32"}


def read_sample(name, layout, data):
    """The value of sample `name`'s bytes, or None when its description has
    a part that is not known; raises Refused."""
    if name in STAMPED:
        data = unstamp(data, layout)
    if "?" in layout:
        return None
    return ("value", read_all(Parser(layout).parse(), memoryview(data)))


def changed_copies(data):
    """The copies tests/format_stability.rs judges, in its order."""
    for at, byte in enumerate(data):
        for changed in (byte ^ 0x01, (byte + 1) % 256, byte ^ 0x80, 0x00, 0xFF):
            yield data[:at] + bytes([changed]) + data[at + 1:]
    if data:
        yield data[:-1]
    yield data + b"\0"


def judge(name, layout, data, verdicts):
    """The copies of a sample this reader judges otherwise than Rust did."""
    wrong = []
    for i, (copy, verdict) in enumerate(zip(changed_copies(data), verdicts)):
        try:
            accepted = read_sample(name, layout, copy) is not None
        except Refused:
            accepted = False
        if accepted != (verdict == "1"):
            wrong.append(f"copy {i} ({'accepted' if accepted else 'refused'} here)")
    return wrong


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--verdicts"):
        sys.exit("usage: scripts/read_samples.py tests/samples [--verdicts FILE]")
    directory = argv[1]
    with open(os.path.join(directory, "fingerprints.txt"), encoding="utf-8") as f:
        layouts = dict((name, layout) for name, _, layout in (line.rstrip("\n").split("\t") for line in f))
    samples = {}
    for file in sorted(os.listdir(directory)):
        if file.endswith(".bin"):
            name = file[:-len(".bin")].replace("-", " ")
            layout = layouts.get(name) or layouts.get(STAMPED.get(name))
            if layout is None:
                sys.exit(f"sample {name}: no description in fingerprints.txt")
            with open(os.path.join(directory, file), "rb") as f:
                samples[name] = (layout, f.read())
    if len(argv) == 4:
        with open(argv[3], encoding="utf-8") as f:
            verdicts = dict(line.rstrip("\n").split("\t") for line in f if line.strip())
        judged, failed = 0, False
        for name, (layout, data) in samples.items():
            if name not in verdicts:
                sys.exit(f"sample {name}: no verdicts from the Rust code")
            if read_sample(name, layout, data) is None:
                continue
            wrong = judge(name, layout, data, verdicts[name])
            judged += len(verdicts[name])
            if wrong:
                failed = True
                print(f"sample {name}: judged otherwise than the Rust code: {', '.join(wrong[:5])}", file=sys.stderr)
        if failed:
            sys.exit(1)
        print(f"the Python reader accepts and refuses the {judged} changed copies of the samples as the Rust code does")
        return
    for name, (layout, data) in samples.items():
        try:
            value = read_sample(name, layout, data)
        except Refused as error:
            sys.exit(f"sample {name}: refused: {error}")
        print(f"{name}: {'described with an unknown part, not read' if value is None else repr(value[1])}")


if __name__ == "__main__":
    main(sys.argv)
