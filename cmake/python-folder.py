"""Prints the folder, relative to PREFIX, where this interpreter finds modules installed under
PREFIX: a folder of its own search path there when it has one (Debian's interpreter searches
lib/python3.X/dist-packages under /usr/local), else the folder its layout for a prefix gives.

    python3 python-folder.py PREFIX
"""
import os
import site
import sys
import sysconfig


def folder(prefix: str) -> str:
    prefix = os.path.normpath(os.path.abspath(prefix))
    for searched in site.getsitepackages():
        relative = os.path.relpath(os.path.normpath(searched), prefix)
        if relative.split(os.sep)[0] in ("lib", "lib64"):
            return relative
    purelib = sysconfig.get_path("purelib", "posix_prefix",
                                 vars={"base": prefix, "platbase": prefix})
    return os.path.relpath(purelib, prefix)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python-folder.py PREFIX")
    print(folder(sys.argv[1]))
