"""The build backend of the corvantile module (PEP 517 and PEP 660): the package is pure Python,
so a wheel is its files with the metadata beside them, made here with the standard library alone
and without writing into the source folder."""

import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile

_HERE = os.path.dirname(os.path.abspath(__file__))
_PACKAGE = "corvantile"
# What the package holds: its modules, the type stubs and the marker that it is typed.
_SHIPPED = re.compile(r".*\.pyi?$|py\.typed$")


def _project():
    """The [project] strings of pyproject.toml (each written as key = "value")."""
    with open(os.path.join(_HERE, "pyproject.toml"), encoding="utf-8") as f:
        text = f.read()
    table = re.search(r"^\[project\]\n(.*?)(?=^\[|\Z)", text, re.M | re.S).group(1)
    return dict(re.findall(r'^(\S+)\s*=\s*"([^"]*)"\s*$', table, re.M))


def _version():
    """The release of the library the module belongs to: the project's version in the
    CMakeLists.txt of the checkout, or in a source archive the one its PKG-INFO records."""
    cmake = os.path.join(_HERE, os.pardir, "CMakeLists.txt")
    if os.path.isfile(cmake):
        with open(cmake, encoding="utf-8") as f:
            m = re.search(r"^project\(corvantile\s+VERSION\s+(\d+)\.(\d+)\.(\d+)", f.read(), re.M)
        return "%s.%s.%s" % m.groups()
    with open(os.path.join(_HERE, "PKG-INFO"), encoding="utf-8") as f:
        return re.search(r"^Version: (\S+)$", f.read(), re.M).group(1)


def _metadata():
    p = _project()
    version = _version()
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nLicense: %s\n"
            "Requires-Python: %s\n" % (p["name"], version, p["description"], p["license"],
                                       p["requires-python"])), p["name"], version


def _package_files():
    folder = os.path.join(_HERE, _PACKAGE)
    return sorted(os.path.join(_PACKAGE, name) for name in os.listdir(folder)
                  if _SHIPPED.match(name) and os.path.isfile(os.path.join(folder, name)))


def _wheel(directory, files):
    """Writes the wheel of files ({name in the wheel: bytes}) with its metadata; its file name."""
    metadata, name, version = _metadata()
    info = "%s-%s.dist-info" % (name, version)
    files = dict(files)
    files[info + "/METADATA"] = metadata.encode("utf-8")
    files[info + "/WHEEL"] = (b"Wheel-Version: 1.0\nGenerator: wheel_backend\n"
                              b"Root-Is-Purelib: true\nTag: py3-none-any\n")
    record = []
    for path, data in files.items():
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
        record.append("%s,sha256=%s,%d" % (path, digest.decode("ascii"), len(data)))
    record.append(info + "/RECORD,,")
    files[info + "/RECORD"] = ("\n".join(record) + "\n").encode("utf-8")
    wheel = "%s-%s-py3-none-any.whl" % (name, version)
    with zipfile.ZipFile(os.path.join(directory, wheel), "w", zipfile.ZIP_DEFLATED) as z:
        for path, data in files.items():
            z.writestr(zipfile.ZipInfo(path, (1980, 1, 1, 0, 0, 0)), data)
    return wheel


def _read(path):
    with open(os.path.join(_HERE, path), "rb") as f:
        return f.read()


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


get_requires_for_build_editable = get_requires_for_build_wheel


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _wheel(wheel_directory, {path: _read(path) for path in _package_files()})


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    # The source folder goes on the path, so edits take effect without a new install.
    return _wheel(wheel_directory, {_PACKAGE + ".pth": (_HERE + "\n").encode("utf-8")})


def build_sdist(sdist_directory, config_settings=None):
    metadata, name, version = _metadata()
    base = "%s-%s" % (name, version)
    archive = base + ".tar.gz"
    members = {"PKG-INFO": metadata.encode("utf-8")}
    for path in ["pyproject.toml", "wheel_backend.py"] + _package_files():
        members[path] = _read(path)
    target = os.path.join(sdist_directory, archive)
    with tarfile.open(target, "w:gz", format=tarfile.PAX_FORMAT) as t:
        for path, data in members.items():
            entry = tarfile.TarInfo(base + "/" + path)
            entry.size = len(data)
            entry.mode = 0o644
            t.addfile(entry, io.BytesIO(data))
    return archive
