"""The printer application as clients and printers meet it: a server of its own on a free
loopback port, with a spool folder, state and local socket of its own (SNAP_COMMON, which PAPPL's
main loop puts both under), printers on socket devices served by listeners in the test, and CUPS's
ipptool talking to it. CTest names the program, the library and the results folder."""

import atexit
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
APP = os.environ.get("PRINTER_APP") or os.path.join(ROOT, "build", "bin", "corvantile-printer-app")
LIBRARY = os.environ.get("CORVANTILE_LIBRARY") or os.path.join(ROOT, "build", "bin",
                                                              "libcorvantile.so")
RESULTS = os.environ.get("PRINTER_APP_RESULTS") or os.path.join(ROOT, "build",
                                                               "printer-app-results")
HERE = os.path.dirname(os.path.abspath(__file__))
# Seconds a job may make no progress before the application ends it (its -o device-timeout).
DEVICE_TIMEOUT = 3

os.environ.setdefault("QUENDRIK_UI", "headless")
HOME = tempfile.mkdtemp(prefix="corvantile-home.")
atexit.register(shutil.rmtree, HOME, ignore_errors=True)
os.environ["HOME"] = HOME
for variable, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
                         ("XDG_DATA_HOME", ".local/share"), ("XDG_RUNTIME_DIR", "run")):
    os.makedirs(os.path.join(HOME, folder), mode=0o700)
    os.environ[variable] = os.path.join(HOME, folder)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Listener:
    """A network printer on a loopback port: keeps what each connection sent. mode "read" reads
    everything; "slow" reads 40 kB a second; "never-read" accepts and never reads; "reset" reads
    `reset_after` bytes and then resets the connection."""

    def __init__(self, mode="read", reset_after=0):
        self.mode, self.reset_after = mode, reset_after
        self.jobs, self.lock = [], threading.Condition()
        self.reading = 0  # connections accepted whose reader has not finished
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if mode == "never-read":
            # A printer with a small buffer: set before listening, so that the connection's
            # window is small from the start and a label of some size cannot all land in it.
            self.server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.port = self.server.getsockname()[1]
        self.held = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    @property
    def uri(self):
        return f"socket://127.0.0.1:{self.port}"

    def _serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            if self.mode == "never-read":
                self.held.append(connection)
                continue
            with self.lock:
                self.reading += 1
            threading.Thread(target=self._read, args=(connection,), daemon=True).start()

    def _read(self, connection):
        try:
            self._take(connection)
        finally:
            with self.lock:
                self.reading -= 1
                self.lock.notify_all()

    def _take(self, connection):
        data = bytearray()
        connection.settimeout(60)
        with connection:
            while True:
                try:
                    chunk = connection.recv(2048 if self.mode == "slow" else 65536)
                except OSError:
                    break
                if not chunk:
                    break
                data += chunk
                if self.mode == "slow":
                    time.sleep(0.05)
                if self.mode == "reset" and len(data) >= self.reset_after:
                    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                          b"\x01\x00\x00\x00\x00\x00\x00\x00")
                    break
        if not data:
            return  # a connection that sent nothing (PAPPL looking at the printer) is no job
        with self.lock:
            self.jobs.append(bytes(data))
            self.lock.notify_all()

    def settled_jobs(self, timeout=30):
        """The number of jobs once every connection accepted so far has been read to its end: a
        job the application reported done may still be on its way into the list."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while self.reading > 0:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.lock.wait(left)
            return len(self.jobs)

    def wait_jobs(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        with self.lock:
            while len(self.jobs) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.lock.wait(left)
            return list(self.jobs)

    def close(self):
        self.server.close()
        for connection in self.held:
            connection.close()


class App:
    """The application's server and its command line, with a folder of their own."""

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        # A plain file stands in for the parallel port LABELFILE (port://LABELFILE).
        self.port_file = os.path.join(folder, "port.bin")
        open(self.port_file, "wb").close()
        self.env = dict(os.environ, SNAP_COMMON=os.path.join(folder, "state"),
                        QUENDRIK_PORT_LABELFILE=self.port_file)
        os.makedirs(self.env["SNAP_COMMON"], exist_ok=True)
        os.makedirs(os.path.join(folder, "spool"), exist_ok=True)
        self.log = os.path.join(folder, "log.txt")
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [APP, "server", "-o", f"server-port={self.port}", "-o", "listen-hostname=localhost",
             "-o", f"spool-directory={self.folder}/spool", "-o", f"log-file={self.log}",
             "-o", "log-level=debug", "-o", f"device-timeout={DEVICE_TIMEOUT}"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            assert self.process.poll() is None, self.process.stdout.read().decode()
            try:
                urllib.request.urlopen(f"http://localhost:{self.port}/", timeout=2).read()
                time.sleep(1.1)  # printer-up-time counts whole seconds from 0
                return
            except OSError:
                time.sleep(0.1)
        raise AssertionError("the printer application did not answer")

    def stop(self):
        if self.process is None:
            return
        self.cli("shutdown", check=False)
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=15)
        self.process = None

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def cli(self, *args, check=True, timeout=60):
        r = subprocess.run([APP, *args], env=self.env, capture_output=True, text=True,
                           timeout=timeout)
        if check:
            assert r.returncode == 0, f"{args}: {r.stdout}{r.stderr}"
        return r

    def uri(self, printer):
        return f"ipp://localhost:{self.port}/ipp/print/{printer}"

    def add(self, printer, driver, device):
        self.cli("add", "-d", printer, "-m", driver, "-v", device)

    def ipptool(self, printer, test, *args, timeout=300):
        return subprocess.run(["ipptool", "-t", "-T", "30", *args, self.uri(printer), test],
                              capture_output=True, text=True, timeout=timeout)

    def print_file(self, printer, path, filetype, copies=1, darkness=0, media=None, gap=2,
                   orientation=3, speed=7620):
        """Prints with Print-Job and waits for the job's end; ipptool's report."""
        return self.ipptool(printer, os.path.join(HERE, "print-label.test"), "-f", path,
                            "-d", f"filetype={filetype}", "-d", f"copies={copies}",
                            "-d", f"darkness={darkness}", "-d", f"gap={gap}",
                            "-d", f"orientation={orientation}", "-d", f"speed={speed}",
                            "-d", f"media={media or 'om_58x40mm_58x40mm'}", "-v")


@pytest.fixture(scope="module")
def app(tmp_path_factory):
    server = App(str(tmp_path_factory.mktemp("printer-app")))
    server.start()
    yield server
    server.stop()


@pytest.fixture
def listener():
    made = []

    def make(mode="read", reset_after=0):
        made.append(Listener(mode, reset_after))
        return made[-1]

    yield make
    for one in made:
        one.close()


@pytest.fixture(scope="session")
def results():
    os.makedirs(RESULTS, exist_ok=True)
    return RESULTS
