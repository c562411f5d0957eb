#!/usr/bin/env python3
"""Writes the type stub of the corvantile module (python/corvantile/__init__.pyi) from the type
library of a built library: the LabelImage members with their parameter names and types, so a
type checker and an editor know them. With --check it compares a stub with its output instead
(the python_stub test).

    python3 scripts/python-stub.py build/bin/libcorvantile.so > python/corvantile/__init__.pyi
    python3 scripts/python-stub.py build/bin/libcorvantile.so --check python/corvantile/__init__.pyi
"""

import difflib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "python"))

from corvantile import _ole, _typelib  # noqa: E402

# Argument and result types by the type library's names.
_ARGUMENT = {"long": "int", "BSTR": "str", "VARIANT": "_Value"}
_RESULT = {"long": "int", "BSTR": "str", "VARIANT": "Any"}

_HEAD = '''\
# The corvantile module's types. Made by scripts/python-stub.py from the library's type library:
# run it again when a member changes, rather than editing this file.
import os
from types import TracebackType
from typing import Any, Literal, overload

__all__ = ["Dispatch", "CDispatch", "com_error", "Empty", "ServiceWindows"]

class _EmptyType:
    def __bool__(self) -> Literal[False]: ...

Empty: _EmptyType

# What an argument of type VARIANT takes.
_Value = int | float | str | bool | None | _EmptyType | os.PathLike[str]
_ExcepInfo = tuple[int, str | None, str | None, str | None, int, int]

class com_error(Exception):
    def __init__(self, hresult: int, strerror: str | None, excepinfo: _ExcepInfo | None = ...,
                 argerror: int | None = ...) -> None: ...
    args: tuple[int, str | None, _ExcepInfo | None, int | None]
    @property
    def hresult(self) -> int: ...
    @property
    def strerror(self) -> str | None: ...
    @property
    def excepinfo(self) -> _ExcepInfo | None: ...
    @property
    def argerror(self) -> int | None: ...

class CDispatch:
    def __getattr__(self, name: str) -> Any: ...
    def __setattr__(self, name: str, value: Any) -> None: ...
    def __enter__(self) -> CDispatch: ...
    def __exit__(self, kind: type[BaseException] | None, value: BaseException | None,
                 traceback: TracebackType | None) -> None: ...

def ServiceWindows(wait: bool = ...) -> None: ...
'''


def stub(idl):
    members = _typelib.members(idl)
    puts = {m.name for m in members if m.kind == "property put"}
    # Not derived from CDispatch, whose attributes are any: a misspelt member is an error here
    # (at run time names also match in another case).
    lines = [_HEAD, "",
             "# A LabelImage object: the members of ILabelImage, ILabelImage2 and ILabelImage3.",
             "class _LabelImage:",
             "    def __enter__(self) -> _LabelImage: ...",
             "    def __exit__(self, kind: type[BaseException] | None, value: BaseException | None,",
             "                 traceback: TracebackType | None) -> None: ..."]
    for m in members:
        if m.kind == "property get":
            lines += ["    @property",
                      "    def %s(self) -> %s: ..." % (m.name, _RESULT[m.result])]
            if m.name in puts:
                value = next(p for p in members if p.name == m.name and p.kind == "property put")
                lines += ["    @%s.setter" % m.name,
                          "    def %s(self, value: %s) -> None: ..."
                          % (m.name, _ARGUMENT[value.params[0][0]])]
        elif m.kind in ("method", "function"):
            params = "".join(", %s: %s" % (name, _ARGUMENT[kind]) for kind, name in m.params)
            result = _RESULT[m.result] if m.result else "None"
            lines.append("    def %s(self%s) -> %s: ..." % (m.name, params, result))
    progid, clsid = _ole.LABELIMAGE_PROGID, _ole.CLSID_LABELIMAGE_TEXT
    lines += ["",
              "@overload",
              'def Dispatch(progid: Literal["%s", "%s"],' % (progid, clsid),
              "             library: str | os.PathLike[str] | None = ...) -> _LabelImage: ...",
              "@overload",
              "def Dispatch(progid: str, library: str | os.PathLike[str] | None = ...) -> CDispatch: ...",
              ""]
    return "\n".join(lines)


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 3) or (len(args) == 3 and args[1] != "--check"):
        sys.exit("usage: python-stub.py LIBRARY [--check STUB]")
    text = stub(_ole.Library(args[0]).CorvantileTypeLibraryText())
    if len(args) == 1:
        sys.stdout.write(text)
        return
    with open(args[2], encoding="utf-8") as f:
        committed = f.read()
    if committed != text:
        sys.stdout.writelines(difflib.unified_diff(
            committed.splitlines(True), text.splitlines(True), args[2], "type library"))
        sys.exit("%s is not the stub of the type library; write it again with\n"
                 "  python3 scripts/python-stub.py %s > %s" % (args[2], args[0], args[2]))
    print("%s: the stub of the type library" % args[2])


if __name__ == "__main__":
    main()
