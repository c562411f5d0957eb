"""The classes root as the library writes it: INI files in QSettings' layout with the registry's
key paths.

The user's file (QUENDRIK_REGISTRY, or Morvexant/ClassesRoot.ini in the user's configuration
folder) is read first, then the same file in each folder of XDG_CONFIG_DIRS; a value comes from
the first file that holds it. Every line is read by the rules of the library's own reader
(src/adapters/ClassesRootFile.h); both pass the cases of tests/data/classes_root_cases.json.
"""

import os
import stat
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


class Refused(Exception):
    """A file of the classes root that exists and cannot be read; the text names it."""


_LARGEST = 4 << 20
_BOM = b"\xef\xbb\xbf"
_BLANKS = " \t"


def _lower_ascii(text):
    # Only ASCII letters are folded, as the library does.
    return text.translate(_ASCII_LOWER)


_ASCII_LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


def _hex(text, at, count):
    digits = text[at:at + count]
    if len(digits) == count and all(c in "0123456789abcdefABCDEF" for c in digits):
        return int(digits, 16)
    return None


def _key_path(text):
    """A key or section name as written, as a path: parts joined by '/', empty parts dropped.
    '\\' separates parts too; %XX and %UXXXX stand for a character."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        code = _hex(text, i + 2, 4) if c == "%" and text[i + 1:i + 2] == "U" else None
        if code is not None:
            out.append(chr(code))
            i += 6
            continue
        code = _hex(text, i + 1, 2) if c == "%" else None
        if code is not None:
            out.append(chr(code))
            i += 3
            continue
        out.append("/" if c == "\\" else c)
        i += 1
    return "/".join(part for part in "".join(out).split("/") if part)


def _section_path(name):
    if _lower_ascii(name) == "general":
        return ""
    if _lower_ascii(name) == "%general":
        return "General"
    return _key_path(name)


_ESCAPES = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v"}
_HEX = "0123456789abcdefABCDEF"
_OCTAL = "01234567"


def _value(raw):
    """A value as written (blanks around it already gone), or None when it is no string: a list
    (',' outside quotes), a typed value ('@' but not '@@' first), an unfinished escape or an open
    quote."""
    out = []
    quoted = False
    i = 0
    while i < len(raw):
        c = raw[i]
        i += 1
        if c == '"':
            quoted = not quoted
        elif c == "," and not quoted:
            return None
        elif c != "\\":
            out.append(c)
        elif i == len(raw):
            return None
        else:
            e = raw[i]
            i += 1
            if e == "x":
                digits = 0
                code = 0
                while digits < 4 and i < len(raw) and raw[i] in _HEX:
                    code = code * 16 + int(raw[i], 16)
                    i += 1
                    digits += 1
                if digits == 0:
                    return None
                out.append(chr(code))
            elif e in _OCTAL:
                code = int(e)
                digits = 1
                while digits < 3 and i < len(raw) and raw[i] in _OCTAL:
                    code = code * 8 + int(raw[i])
                    i += 1
                    digits += 1
                out.append(chr(code))
            else:
                out.append(_ESCAPES.get(e, e))
    if quoted:
        return None
    value = "".join(out)
    if value.startswith("@@"):
        return value[1:]
    if value.startswith("@"):
        return None
    return value


def _utf8(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def parse(data):
    """Every readable value of a file's bytes by its full key path, the last of a key counting."""
    if data.startswith(_BOM):
        data = data[len(_BOM):]
    values = {}
    section = ""
    hidden = False
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for raw in lines:
        if raw.endswith(b"\r"):
            raw = raw[:-1]
        trimmed = raw.strip(b" \t")
        if trimmed.startswith(b"["):
            # A header that is not whole hides the keys up to the next one.
            text = _utf8(trimmed)
            hidden = not (len(trimmed) >= 2 and trimmed.endswith(b"]") and text is not None)
            if not hidden:
                section = _section_path(text[1:-1].strip(_BLANKS))
            continue
        if hidden or not trimmed or trimmed[:1] in (b";", b"#"):
            continue
        text = _utf8(raw)
        if text is None:
            continue
        key, sep, rest = text.partition("=")
        if not sep:
            continue
        key = _key_path(key.strip(_BLANKS))
        if not key:
            continue
        value = _value(rest.strip(_BLANKS))
        if value is not None:
            values[section + "/" + key if section else key] = value
    return values


def read_file(path):
    """Every value of one file by its full key path ("CLSID/{...}/InprocServer32/Default"); none
    for a file that does not exist. Refused for one that is not a regular file, cannot be read
    or is larger than 4 MiB."""
    try:
        # Without O_NONBLOCK, opening a FIFO would wait for a writer.
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except (FileNotFoundError, NotADirectoryError):
        return {}
    except OSError as e:
        raise Refused("cannot read the classes root %s: %s" % (path, os.strerror(e.errno))) from None
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            raise Refused("the classes root %s is not a regular file" % path)
        chunks = []
        size = 0
        while size <= _LARGEST:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            chunks.append(chunk)
            size += len(chunk)
        data = b"".join(chunks)
    except OSError as e:
        raise Refused("cannot read the classes root %s: %s" % (path, os.strerror(e.errno))) from None
    finally:
        os.close(fd)
    if len(data) > _LARGEST:
        raise Refused("the classes root %s is larger than 4 MiB" % path)
    return parse(data)


def _code_units(text):
    return text.encode("utf-16-be", "surrogatepass")


def _lookup(values, path):
    """The spelling asked for, else the least spelling (by UTF-16 code unit) equal to it but for
    the case of ASCII letters."""
    value = values.get(path)
    if value is not None:
        return value
    folded = _lower_ascii(path)
    spellings = [key for key in values if _lower_ascii(key) == folded]
    return values[min(spellings, key=_code_units)] if spellings else None


def default_value(key):
    """The default value of a key ("CLSID\\{...}\\InprocServer32"), from the first file with it;
    Refused when a file of the classes root is."""
    path = _key_path(key + "/Default")
    files = [read_file(name) for name in search_files()]  # every file, so a refusal always counts
    for values in files:
        value = _lookup(values, path)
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
