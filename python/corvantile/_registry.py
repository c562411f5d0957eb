"""The classes root as the library writes it: QSettings INI files with the registry's key paths.

The user's file (QUENDRIK_REGISTRY, or Morvexant/ClassesRoot.ini in the user's configuration
folder) is read first, then the same file in each folder of XDG_CONFIG_DIRS; a value comes from
the first file that holds it. Key paths are read in any case, as the platform's registry does: in
each file the spelling asked for, else the least spelling (by code point) equal to it ignoring
case, the rule of the library's own reader.
"""

import os
import re
import sysconfig

_FILE = os.path.join("Morvexant", "ClassesRoot.ini")


def user_file():
    configured = os.environ.get("QUENDRIK_REGISTRY", "")
    if configured:
        return configured
    home = os.environ.get("XDG_CONFIG_HOME", "")
    if not home.startswith("/"):
        home = os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(home, _FILE)


def search_files():
    """The files in the order they are consulted, each once."""
    dirs = [d for d in os.environ.get("XDG_CONFIG_DIRS", "").split(":") if d.startswith("/")]
    files = [user_file()]
    seen = {os.path.normpath(os.path.abspath(files[0]))}
    for d in dirs or ["/etc/xdg"]:
        name = os.path.join(os.path.normpath(d), _FILE)
        if name not in seen:
            files.append(name)
            seen.add(name)
    return files


def _unescape_key(text):
    # QSettings writes '/' as '\' and other characters outside [A-Za-z0-9_.-] as %XX or %UXXXX.
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            out.append("/")
        elif c == "%" and text[i + 1 : i + 2] == "U" and _is_hex(text[i + 2 : i + 6], 4):
            out.append(chr(int(text[i + 2 : i + 6], 16)))
            i += 5
        elif c == "%" and _is_hex(text[i + 1 : i + 3], 2):
            out.append(chr(int(text[i + 1 : i + 3], 16)))
            i += 2
        else:
            out.append(c)
        i += 1
    return "/".join(part for part in "".join(out).split("/") if part)


def _is_hex(text, length):
    return len(text) == length and all(c in "0123456789abcdefABCDEF" for c in text)


_ESCAPES = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v"}


def _unescape_value(raw):
    """A value as QSettings reads it back: a string, or None for a list or a typed value."""
    items = []
    current = []
    quoted = False
    pending_space = ""  # blanks outside quotes count only when more text follows
    i = 0
    while i < len(raw):
        c = raw[i]
        i += 1
        if c == "\\" and i < len(raw):
            e = raw[i]
            i += 1
            if e == "x":
                digits = re.match(r"[0-9a-fA-F]*", raw[i:]).group(0)
                i += len(digits)
                current.append(pending_space + (chr(int(digits, 16)) if digits else ""))
            elif e in "01234567":
                digits = re.match(r"[0-7]*", raw[i - 1 :]).group(0)
                i += len(digits) - 1
                current.append(pending_space + chr(int(digits, 8)))
            else:
                current.append(pending_space + _ESCAPES.get(e, e))
            pending_space = ""
        elif c == '"':
            current.append(pending_space)
            pending_space = ""
            quoted = not quoted
        elif quoted:
            current.append(c)
        elif c == ",":
            items.append("".join(current))
            current, pending_space = [], ""
        elif c in " \t":
            if current:
                pending_space += c
        else:
            current.append(pending_space + c)
            pending_space = ""
    items.append("".join(current))
    if len(items) != 1:
        return None
    value = items[0]
    if value.startswith("@@"):
        return value[1:]
    if value.startswith("@"):
        return None
    return value


def read_file(path):
    """Every value of one INI file by its full key path ("CLSID/{...}/InprocServer32/Default")."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return {}
    values = {}
    section = ""
    for line in lines:
        line = line.strip()
        if not line or line[0] in ";#":
            continue
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            # [General] holds the keys of the root; a section of that name is written %General.
            section = {"General": "", "%General": "General"}.get(name, None)
            if section is None:
                section = _unescape_key(name)
            continue
        key, sep, raw = line.partition("=")
        if not sep:
            continue
        key = _unescape_key(key.strip())
        value = _unescape_value(raw.strip())
        if key and value is not None:
            values[section + "/" + key if section else key] = value
    return values


def _lookup(values, path):
    value = values.get(path)
    if value is not None:
        return value
    folded = path.lower()
    spellings = [key for key in values if key.lower() == folded]
    return values[min(spellings)] if spellings else None


def default_value(key):
    """The default value of a key ("CLSID\\{...}\\InprocServer32"), from the first file with it."""
    path = "/".join(part for part in key.replace("\\", "/").split("/") if part) + "/Default"
    for name in search_files():
        value = _lookup(read_file(name), path)
        if value is not None:
            return value
    return None


def _library_folders():
    # The library folders of the prefixes the packages (/usr) and `cmake --install` (/usr/local
    # by default) use, multiarch first as on Debian.
    arch = sysconfig.get_config_var("MULTIARCH")
    names = ([os.path.join("lib", arch)] if arch else []) + ["lib64", "lib"]
    return [os.path.join(prefix, name) for prefix in ("/usr/local", "/usr") for name in names]


# Where an unregistered library is looked for, in order.
LIBRARY_FOLDERS = _library_folders()
LIBRARY_NAME = "libcorvantile.so.1"


def installed_library():
    """The installed library in the first of LIBRARY_FOLDERS that holds it, or None."""
    for folder in LIBRARY_FOLDERS:
        path = os.path.join(folder, LIBRARY_NAME)
        if os.path.isfile(path):
            return path
    return None
