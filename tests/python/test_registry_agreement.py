"""The module's classes-root reader and the library's read the same in hostile files: mutations of
the table's files and of a registration, compared value for value with what the library reads
(tests/hosts/classes_root_dump.cpp)."""

import json
import os
import random
import subprocess

from corvantile import _registry
from conftest import CLASSES_ROOT_DUMP
from test_registry_cases import CASES

# A file as the registration writes it.
REGISTERED = (
    b"[CLSID]\n"
    b"%7BE92B59C3-1C08-4D3C-95D1-E390E99ECDDA%7D\\Default=LabelImage Object\n"
    b"%7BE92B59C3-1C08-4D3C-95D1-E390E99ECDDA%7D\\InprocServer32\\Default="
    b"\"/opt/lib dir, \\\"q\\\"/libcorvantile.so.1\"\n"
    b"\n[Corvantile.LabelImage]\nClsid\\Default={E92B59C3-1C08-4D3C-95D1-E390E99ECDDA}\n"
    b"Default=LabelImage Object\n")

# What mutations put into a file: the characters the reader gives a meaning, and some it must not.
PIECES = [b"[", b"]", b"\\", b"=", b",", b"\"", b"@", b"@@", b"%", b"%7B", b"%U0041", b"%zz",
          b";", b"#", b" ", b"\t", b"\r", b"\n", b"\r\n", b"\x00", b"\x0b", b"\x0c", b"\x1c",
          b"\xc2\x85", b"\xe2\x80\xa8", b"\xc3\xa9", b"\xd0\x9a", b"\xf0\x9f\x98\x80", b"\xff",
          b"\xed\xa0\x80", b"\xef\xbb\xbf", b"\\x", b"\\x41", b"\\0", b"\\101", b"\\n", b"\\\\",
          b"/", b"x", b"0", b"7", b"F", b"a", b"U", b"General", b"[General]", b"{A}, {B}",
          b"Default"]


def mutated(rng, seed):
    data = bytearray(seed)
    for _ in range(rng.randint(1, 4)):
        op = rng.randrange(4)
        at = rng.randint(0, len(data))
        if op == 0:
            data[at:at] = rng.choice(PIECES)
        elif op == 1:
            del data[at:at + rng.randint(1, 4)]
        elif op == 2:
            data[at:at + 1] = rng.choice(PIECES)
        else:
            lines = bytes(data).split(b"\n")
            i = rng.randrange(len(lines))
            lines.insert(rng.randrange(len(lines) + 1), lines[i])
            data = bytearray(b"\n".join(lines))
    return bytes(data)


def escaped(text):
    """As the dump writes text: printable ASCII, '\\\\' and \\uXXXX for each other code unit."""
    units = text.encode("utf-16-be", "surrogatepass")
    out = []
    for i in range(0, len(units), 2):
        unit = int.from_bytes(units[i:i + 2], "big")
        if unit == 0x5C:
            out.append("\\\\")
        elif 0x20 <= unit < 0x7F:
            out.append(chr(unit))
        else:
            out.append("\\u%04X" % unit)
    return "".join(out)


def module_reads(path):
    try:
        values = _registry.read_file(path)
    except _registry.Refused as refused:
        return ["REFUSED " + escaped(str(refused))]
    keys = sorted(values, key=lambda key: key.encode("utf-16-be", "surrogatepass"))
    return ["%s\t%s" % (escaped(key), escaped(values[key])) for key in keys]


def library_reads(paths):
    r = subprocess.run([CLASSES_ROOT_DUMP, *paths], capture_output=True, timeout=60, check=True)
    files = []
    for line in r.stdout.decode("ascii").split("\n")[:-1]:
        if line.startswith("FILE "):
            files.append([])
        else:
            files[-1].append(line)
    return files


def test_both_readers_read_the_same(tmp_path):
    seeds = [REGISTERED] + [c["user"].encode("utf-8", "surrogatepass") if "user" in c
                            else bytes.fromhex(c["user_hex"]) for c in CASES
                            if "user" in c or "user_hex" in c]
    rng = random.Random(20261231)
    files = []
    for i in range(600):
        path = str(tmp_path / ("%03d.ini" % i))
        with open(path, "wb") as f:
            f.write(mutated(rng, rng.choice(seeds)))
        files.append(path)
    os.mkfifo(tmp_path / "fifo.ini")
    files.append(str(tmp_path / "fifo.ini"))
    differ = []
    for path, library in zip(files, library_reads(files)):
        module = module_reads(path)
        if module != library:
            with open(path, "rb") as f:
                differ.append((f.read() if os.path.isfile(path) else path, module, library))
    assert not differ, "%d of %d files read differently, the first:\n%s" % (
        len(differ), len(files), json.dumps([repr(d) for d in differ[0]], indent=1))
