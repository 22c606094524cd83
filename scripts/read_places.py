#!/usr/bin/env python3
"""Reads the places example's files with Python's standard library alone.

Written from docs/format.md and nothing else: it validates the bytes as the
page says tessom does and prints every place and every name of the map in
the fixed text form of `places --text`, so that the two outputs can be
compared (scripts/test does).

    scripts/read_places.py DIR      (DIR holds places.bin and names.bin)

With `--fingerprints FILE` it checks instead that the fingerprint it
computes from each description of FILE (lines of sample name, fingerprint
and description, tab-separated: tests/samples/fingerprints.txt) is the one
the Rust code computed.
"""

import struct
import sys
import zlib

MAGIC = b"TESSOM"
CATEGORIES = {0: "City", 1: "Town", 2: "Village", 3: "Peak", 4: "Lake"}


class Refused(Exception):
    """The bytes are not what the format allows."""


def u(data, width, at=0):
    """The unsigned little-endian integer of `width` bytes at `at`."""
    if at + width > len(data):
        raise Refused(f"{width}-byte integer at {at} past the end ({len(data)} bytes)")
    return int.from_bytes(data[at:at + width], "little")


def is_name_byte(byte):
    """ASCII letters and digits, `_`, and every byte of a non-ASCII char."""
    return byte >= 0x80 or chr(byte).isalnum() or byte == ord("_")


def canonical_text(description):
    """The description with every name left out, as the fingerprint sees it."""
    text, out, at = description.encode("utf-8"), bytearray(), 0
    while at < len(text):
        if not is_name_byte(text[at]) or (at > 0 and is_name_byte(text[at - 1])):
            out.append(text[at])
            at += 1
            continue
        end = at
        while end < len(text) and is_name_byte(text[end]):
            end += 1
        after_word = any(
            text[:at].endswith(word + b" ")
            and (at - len(word) - 1 == 0 or not is_name_byte(text[at - len(word) - 2]))
            for word in (b"struct", b"enum")
        )
        if after_word:
            at = end + (1 if text[end:end + 1] == b" " else 0)
        elif text[end:end + 2] == b": ":
            at = end + 2
        elif text[end:end + 3] == b" = ":
            at = end + 3
        else:
            out += text[at:end]
            at = end
    return bytes(out)


def fingerprint(description):
    """64-bit FNV-1a of the canonical text; 0 for an unknown layout."""
    if "?" in description:
        return 0
    value = 0xCBF29CE484222325
    for byte in canonical_text(description):
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value or 1


# What the two files hold, described as docs/format.md describes layouts.
CATEGORY = "enum Category { City = 0, Town = 1, Village = 2, Peak = 3, Lake = 4 }"
PLACE = (
    "struct Place { id: u32, lat: f64, lon: f64, country: [u8; 2], "
    f"category: {CATEGORY}, population: Option<u32>, "
    "fields<Index16> { name: str, alternate_names: VarTessom<str, Index16> } }"
)
TABLE_LAYOUT = f"VarTessom<{PLACE}, Index32>"
NAMES_LAYOUT = "TessomMap<VarTessom<str, Index32>, [u32]>"


def unstamp(data, layout):
    """The value's bytes of a stamped file written for `layout`; a file
    without the magic bytes is taken as the value itself."""
    if data[:len(MAGIC)] != MAGIC:
        return data
    if len(data) < 24:
        raise Refused("stamped header cut short")
    version, flags = data[6], data[7]
    if version != 1:
        raise Refused(f"header version {version}, this reader reads 1")
    if flags & ~1:
        raise Refused(f"unknown header flags {flags:#04x}")
    written, expected = u(data, 8, 8), fingerprint(layout)
    if written != expected:
        raise Refused(f"written for layout {written:#018x}, this reader reads {expected:#018x}")
    length = u(data, 8, 16)
    start = 28 if flags & 1 else 24
    if len(data) != start + length:
        raise Refused(f"stamp says {length} bytes of value, the file holds {len(data) - start}")
    value = data[start:]
    if flags & 1 and zlib.crc32(value) != u(data, 4, 24):
        raise Refused("the checksum does not match the value's bytes")
    return value


def sequence(data, width):
    """The values of a VarTessomSlice with index entries `width` bytes wide."""
    if not data:
        return []
    count = u(data, width)
    if count == 0:
        raise Refused("a sequence with a count of 0")
    data_start = width * (count + 1)
    if data_start > len(data):
        raise Refused(f"{count} index entries do not fit {len(data)} bytes")
    body = data[data_start:]
    values, prev = [], 0
    for i in range(count):
        end = u(data, width, width * (i + 1))
        if end < prev:
            raise Refused(f"end {i} ({end}) before the end before it ({prev})")
        values.append(body[prev:end])
        prev = end
    if prev != len(body):
        raise Refused(f"the last end ({prev}) is not the data's length ({len(body)})")
    return values


def fields(data, width, count):
    """The fields of a multi-field tail: a sequence of exactly `count`."""
    values = sequence(data, width)
    if len(values) != count:
        raise Refused(f"a tail of {len(values)} fields where {count} are stored")
    return values


def text(data):
    try:
        return bytes(data).decode("utf-8")
    except UnicodeDecodeError as error:
        raise Refused(f"not UTF-8: {error}") from None


def option_u32(data):
    tag, value = data[0], data[1:5]
    if tag == 0:
        if any(value):
            raise Refused("a None with value bytes that are not zero")
        return None
    if tag == 1:
        return u(value, 4)
    raise Refused(f"option tag {tag}")


# A place's sized prefix: id u32, lat f64, lon f64, country [u8; 2],
# category (an enum byte), population Option<u32>; then a tail of two
# fields behind an Index16 index: the name, and the alternate names as a
# VarTessomSlice<str, Index16>.
PREFIX = 4 + 8 + 8 + 2 + 1 + 5


def place(data):
    if len(data) < PREFIX:
        raise Refused(f"a place of {len(data)} bytes, shorter than its {PREFIX}-byte prefix")
    place_id, lat, lon = struct.unpack_from("<Idd", data, 0)
    country = bytes(data[20:22])
    category = CATEGORIES.get(data[22])
    if category is None:
        raise Refused(f"category byte {data[22]}")
    population = option_u32(data[23:28])
    name, alternate = fields(data[PREFIX:], 2, 2)
    return {
        "id": place_id,
        "lat": lat,
        "lon": lon,
        "country": country.decode("utf-8", "replace"),
        "category": category,
        "population": population,
        "name": text(name),
        "alternate_names": [text(n) for n in sequence(alternate, 2)],
    }


def name_map(data):
    """A TessomMap<str, u32> with the default Index32 format."""
    keys_len = u(data, 8)
    if 8 + keys_len > len(data):
        raise Refused(f"keys of {keys_len} bytes past the end")
    keys = [text(k) for k in sequence(data[8:8 + keys_len], 4)]
    values = data[8 + keys_len:]
    if len(values) % 4:
        raise Refused(f"{len(values)} bytes of u32 values")
    values = [u(values, 4, at) for at in range(0, len(values), 4)]
    if len(values) != len(keys):
        raise Refused(f"{len(keys)} keys and {len(values)} values")
    if any(a.encode() >= b.encode() for a, b in zip(keys, keys[1:])):
        raise Refused("the keys are not strictly increasing")
    return list(zip(keys, values))


def line(p):
    population = "-" if p["population"] is None else str(p["population"])
    # repr gives the shortest text that reads back as the same double, as
    # Rust's `{:?}` does, for the magnitudes the example has.
    return "\t".join([
        "place", str(p["id"]), p["name"], p["country"], p["category"],
        repr(p["lat"]), repr(p["lon"]), population, ",".join(p["alternate_names"]),
    ])


def check_fingerprints(path):
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    wrong = [(name, written) for name, written, layout in rows if fingerprint(layout) != int(written, 16)]
    for name, written in wrong:
        print(f"{name}: the fingerprint computed here is not {written}", file=sys.stderr)
    if wrong:
        sys.exit(1)
    print(f"the fingerprints of all {len(rows)} descriptions are those the Rust code computed")


def main(argv):
    if len(argv) == 3 and argv[1] == "--fingerprints":
        check_fingerprints(argv[2])
        return
    if len(argv) != 2:
        sys.exit("usage: scripts/read_places.py DIR | --fingerprints FILE")
    directory = argv[1]
    try:
        with open(f"{directory}/places.bin", "rb") as f:
            table = memoryview(unstamp(f.read(), TABLE_LAYOUT))
        with open(f"{directory}/names.bin", "rb") as f:
            names = memoryview(unstamp(f.read(), NAMES_LAYOUT))
        places = [place(p) for p in sequence(table, 4)]
        entries = name_map(names)
    except Refused as error:
        sys.exit(f"refused: {error}")
    out = sys.stdout
    for p in places:
        out.write(line(p) + "\n")
    for name, place_id in entries:
        out.write(f"name\t{name}\t{place_id}\n")


if __name__ == "__main__":
    main(sys.argv)
