"""Objects and threads: an object is released on the thread that made it, as it is called there.
Its last reference dropped in a worker, or a collection that runs there, hands the release to the
owner, which does it at its next call into the module; the worker never waits for it, while the
owner may be waiting for the worker. Each case runs in a child process, so that a release that
hangs fails the case instead of the run."""

import os
import subprocess
import sys

import pytest

import corvantile
from conftest import LIBRARY

# What a release on a worker may take before it counts as waiting for the thread waiting for it.
RELEASE_LIMIT = 5

# The child: makes the object on its main thread, lets a worker take the last reference with the
# way of the case, and prints how many objects the library counts after the worker returned and
# after the main thread's next call into the module.
CHILD = r"""
import ctypes, gc, os, sys, threading
import corvantile

library, way, limit = sys.argv[1], sys.argv[2], float(sys.argv[3])
count = ctypes.CDLL(library).DllCanUnloadNow  # S_OK (0) when no object is left, S_FALSE (1)
label = corvantile.Dispatch("Corvantile.LabelImage", library=library)
if label.WinPageWidth <= 0:
    sys.exit("the object has no page printer")
if way != "no window":
    label.WinBeginNewDocument()
    label.WinAddCurrentLabel(10, 10)
    label.WinPreview()
held = [label]
if way == "collected":
    gc.disable()
    held.append(held)  # a cycle: only the collector frees it
del label
work = {"collected": gc.collect}.get(way, held.clear)
if way == "collected":
    held = None
worker = threading.Thread(target=work, daemon=True)
worker.start()
worker.join(limit)
if worker.is_alive():
    print("the release on the worker did not return", flush=True)
    os._exit(2)
print(count(), flush=True)
corvantile.ServiceWindows(False)
print(count(), flush=True)
"""


@pytest.mark.parametrize("way", ["dropped", "collected", "no window"])
def test_release_on_a_worker_is_handed_to_the_owner(way, installed_printer):
    env = dict(os.environ, CUPS_SERVER=installed_printer,
               PYTHONPATH=os.path.dirname(os.path.dirname(corvantile.__file__)))
    child = subprocess.run([sys.executable, "-c", CHILD, LIBRARY, way, str(RELEASE_LIMIT)],
                           capture_output=True, text=True, env=env, timeout=RELEASE_LIMIT + 30)
    # Still there when the worker is done, released by the owner's next call.
    assert (child.returncode, child.stdout.split()) == (0, ["1", "0"]), child.stdout + child.stderr
