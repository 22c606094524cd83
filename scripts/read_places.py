#!/usr/bin/env python3
"""Reads the places example's files with Python's standard library alone.

Written from docs/format.md and nothing else: it validates the bytes as the
page says tessom does and prints every place and every name of the map in
the fixed text form of `places --text`, so that the two outputs can be
compared (scripts/test does).

    scripts/read_places.py DIR      (DIR holds places.bin and names.bin)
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


def unstamp(data):
    """The value's bytes of a stamped file; a file without the magic bytes
    is taken as the value itself."""
    if data[:len(MAGIC)] != MAGIC:
        return data
    if len(data) < 24:
        raise Refused("stamped header cut short")
    version, flags = data[6], data[7]
    if version != 1:
        raise Refused(f"header version {version}, this reader reads 1")
    if flags & ~1:
        raise Refused(f"unknown header flags {flags:#04x}")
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


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    directory = argv[1]
    try:
        with open(f"{directory}/places.bin", "rb") as f:
            table = memoryview(unstamp(f.read()))
        with open(f"{directory}/names.bin", "rb") as f:
            names = memoryview(unstamp(f.read()))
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
