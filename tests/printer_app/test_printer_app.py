"""The printer application from outside: IPP Everywhere conformance, the bytes a page becomes
against the library's own script for the same bitmap, a PDF through a CUPS queue, the web pages,
the state across a restart, and faulty printers and documents."""

import os
import re
import socket
import shutil
import subprocess
import tempfile
import time
import urllib.request

import pytest
from PIL import Image

import corvantile
import rasters
from conftest import DEVICE_TIMEOUT, LIBRARY, ROOT, Listener

# The families' drivers, their PrinterType codes and a label size each prints.
FAMILIES = [("ez2", 1, 58, 40), ("ez4", 2, 100, 150), ("citizen521", 3, 58, 40)]


def media_name(width, height):
    return f"om_{width}x{height}mm_{width}x{height}mm"


def at_203_dpi(millimetres):
    """The dots PAPPL's raster path keeps of a length of the medium: it works at the whole
    203 dots an inch IPP can say, a little less than the printers' 8 dots a millimetre."""
    return millimetres * 100 * 203 // 2540


def page_of(width_mm, height_mm, used=None):
    """A page of one dot a pixel at 8 dots a millimetre: a frame around the used part (all of it,
    or `used` dots across and down), a filled block, a diagonal and a checkerboard, none of it
    symmetric."""
    width, height = width_mm * 8, height_mm * 8
    used_width, used_height = used or (width, height)
    rows = [[0] * width for _ in range(height)]
    for x in range(used_width):
        rows[0][x] = rows[used_height - 1][x] = 1
    for y in range(used_height):
        rows[y][0] = rows[y][used_width - 1] = 1
        rows[y][(y * 3) % used_width] = 1
    for y in range(10, 10 + height // 4):
        for x in range(12, 12 + width // 3):
            rows[y][x] = 1
    for y in range(height // 2, height // 2 + 64):
        for x in range(width // 2, min(width, width // 2 + 64)):
            rows[y][x] = (x // 4 + y // 4) % 2
    return rows


def image_of(rows, mode="1"):
    image = Image.new("L", (len(rows[0]), len(rows)), 255)
    image.putdata([0 if dot else 255 for row in rows for dot in row])
    return image.convert("1", dither=Image.Dither.NONE) if mode == "1" else image


def library_script(folder, code, width_mm, height_mm, rows, copies=1, darkness=5, gap=2,
                   speed=2):
    """What EZPrintLabel writes for a label of that size with the page drawn at true size."""
    bmp = os.path.join(folder, "page.bmp")
    image_of(rows).save(bmp)
    out = os.path.join(folder, "library.prn")
    with corvantile.Dispatch("Corvantile.LabelImage", library=LIBRARY) as label:
        label.BeginLabel(width_mm, height_mm)
        label.DrawImage(bmp, 0, 0, width_mm, height_mm, 0)
        label.PrinterType = code
        label.Darkness = darkness
        label.LabelGap = gap
        label.PrintSpeed = speed
        label.EZPrintLabel(copies, "FILE_REWRITE", out)
        assert label.ErrorType == 0, label.ErrorDescription
    with open(out, "rb") as f:
        return f.read()


def job_report(report):
    """job-state and job-state-reasons as ipptool displayed them last."""
    states = re.findall(r"job-state \(enum\) = (\S+)", report)
    reasons = re.findall(r"job-state-reasons \([^)]*\) = (\S+)", report)
    messages = re.findall(r"job-state-message \([^)]*\) = (.*)", report)
    return (states[-1] if states else None, reasons[-1] if reasons else "",
            messages[-1] if messages else "")


@pytest.fixture(scope="module")
def printers(app):
    """One printer a family on a reading listener."""
    made = {}
    for driver, code, width, height in FAMILIES:
        printer = Listener()
        app.add(f"bytes-{driver}", driver, printer.uri)
        made[driver] = printer
    yield made
    for printer in made.values():
        printer.close()


# ---- IPP Everywhere ---------------------------------------------------------------------------

@pytest.mark.parametrize("driver", [f[0] for f in FAMILIES])
def test_ipp_everywhere_conformance(app, listener, results, tmp_path, driver):
    printer = listener()
    app.add(f"conformance-{driver}", driver, printer.uri)
    time.sleep(1.1)  # printer-up-time counts whole seconds from the printer's creation
    document = tmp_path / "page.png"
    image_of(page_of(58, 40)).save(document)
    r = app.ipptool(f"conformance-{driver}", "ipp-everywhere.test", "-f", str(document))
    with open(os.path.join(results, f"ipp-everywhere-{driver}.txt"), "w") as f:
        f.write(r.stdout + r.stderr)
    failed = [line.strip() for line in r.stdout.splitlines() if "[FAIL]" in line]
    assert failed == [] and r.returncode == 0, r.stdout[-4000:]
    assert r.stdout.count("[PASS]") >= 30


# ---- the bytes ------------------------------------------------------------------------------------

def raster_page(rows, used):
    """The page a raster client sends: the medium at 203 dpi, as PAPPL takes it."""
    return [row[:used[0]] for row in rows[:used[1]]]


def write_document(folder, kind, rows):
    path = os.path.join(folder, "page." + kind)
    if kind == "png":
        image_of(rows).save(path)
        return path, "image/png"
    if kind == "grey.png":
        image_of(rows, "L").save(path)
        return path, "image/png"
    data = {"pwg": lambda: rasters.pwg_raster(rows), "grey.pwg": lambda: rasters.pwg_raster(
        rows, grey=True), "urf": lambda: rasters.urf(rows)}[kind]()
    with open(path, "wb") as f:
        f.write(data)
    return path, "image/urf" if kind == "urf" else "image/pwg-raster"


@pytest.mark.parametrize("driver,code,width,height", FAMILIES)
@pytest.mark.parametrize("kind", ["png", "grey.png", "pwg", "grey.pwg", "urf"])
@pytest.mark.parametrize("copies,darkness,level,gap", [(1, 0, 5, 2), (2, -71, 0, 2),
                                                       (3, 29, 7, 0)])
def test_page_gives_the_library_script(app, printers, tmp_path, driver, code, width, height,
                                       kind, copies, darkness, level, gap):
    # Images keep every dot of the label; rasters what PAPPL keeps of them.
    used = None if kind.endswith("png") else (at_203_dpi(width), at_203_dpi(height))
    rows = page_of(width, height, used)
    path, filetype = write_document(str(tmp_path), kind, rows if used is None else
                                    raster_page(rows, used))
    printer = printers[driver]
    before = printer.settled_jobs()
    r = app.print_file(f"bytes-{driver}", path, filetype, copies=copies, darkness=darkness,
                       media=media_name(width, height), gap=gap)
    state, reasons, message = job_report(r.stdout)
    assert state == "completed", (reasons, message, r.stdout[-2000:])
    received = printer.wait_jobs(before + 1)[before]
    expected = library_script(str(tmp_path), code, width, height, rows, copies, level, gap)
    assert received == expected


@pytest.mark.parametrize("ipp_speed,speed", [(5080, 1), (7620, 2)])
def test_print_speed_is_the_library_speed(app, printers, tmp_path, ipp_speed, speed):
    rows = page_of(58, 40)
    path, filetype = write_document(str(tmp_path), "png", rows)
    before = printers["ez2"].settled_jobs()
    r = app.print_file("bytes-ez2", path, filetype, speed=ipp_speed)
    assert job_report(r.stdout)[0] == "completed", r.stdout[-2000:]
    assert printers["ez2"].wait_jobs(before + 1)[before] == library_script(
        str(tmp_path), 1, 58, 40, rows, speed=speed)


def test_landscape_image_is_turned_onto_the_label(app, printers, tmp_path):
    """orientation-requested landscape turns the image a quarter counter-clockwise: a portrait
    image of the label turned clockwise prints as the label itself."""
    rows = page_of(58, 40)
    path = tmp_path / "portrait.png"
    image_of(rows).rotate(-90, expand=True).save(path)
    before = printers["ez2"].settled_jobs()
    r = app.print_file("bytes-ez2", str(path), "image/png", orientation=4)
    assert job_report(r.stdout)[0] == "completed", r.stdout[-2000:]
    assert printers["ez2"].wait_jobs(before + 1)[before] == library_script(
        str(tmp_path), 1, 58, 40, rows)


@pytest.mark.parametrize("driver,feed", [("ez4", b"\x0c"), ("citizen521", b"\x02F")])
def test_identify_feeds_one_label(app, listener, driver, feed):
    printer = listener()
    app.add(f"identify-{driver}", driver, printer.uri)
    r = app.ipptool(f"identify-{driver}", os.path.join(os.path.dirname(__file__),
                                                      "identify.test"))
    assert r.returncode == 0, r.stdout
    assert printer.wait_jobs(1) == [feed]


def test_photo_is_dithered_and_continuous_stock_has_no_gap(app, printers, tmp_path):
    """A JPEG photograph goes through the ordered dither: a flat mid-grey becomes about half
    black dots, where the threshold of drawings would make it all white or all black."""
    path = tmp_path / "grey.jpg"
    Image.new("L", (58 * 8, 40 * 8), 128).save(path, quality=95)
    before = printers["ez2"].settled_jobs()
    r = app.ipptool("bytes-ez2", os.path.join(os.path.dirname(__file__), "print-label.test"),
                    "-f", str(path), "-d", "filetype=image/jpeg", "-d", "copies=1",
                    "-d", "darkness=0", "-d", "gap=2", "-d", "orientation=3",
                    "-d", "speed=7620", "-d", "media=om_58x40mm_58x40mm", "-v")
    assert job_report(r.stdout)[0] == "completed", r.stdout[-2000:]
    script = printers["ez2"].wait_jobs(before + 1)[before]
    rows = script.split(b"\x1bG55")[1:]
    black = sum(bin(b).count("1") for row in rows for b in row[:55])
    assert 0.4 < black / (440 * 320) < 0.6
    # The same label on continuous stock: pitch 40 + 0 mm.
    r = app.cli("submit", "-d", "bytes-ez2", "-o", "media-type=continuous", str(path))
    script = printers["ez2"].wait_jobs(before + 2)[before + 1]
    assert script.startswith(b"\x1bQ064"), script[:16]  # 8 x (48 mod 40)


def test_a_smaller_image_is_centred(app, printers, tmp_path):
    """An image smaller than the label lands in its middle, one pixel a dot."""
    rows = page_of(50, 30)  # smaller than 58 x 40
    path, filetype = write_document(str(tmp_path), "png", rows)
    before = printers["ez2"].settled_jobs()
    r = app.print_file("bytes-ez2", path, filetype, media=media_name(58, 40))
    assert job_report(r.stdout)[0] == "completed"
    left, top = (58 * 8 - len(rows[0])) // 2, (40 * 8 - len(rows)) // 2
    padded = [[0] * (58 * 8) for _ in range(40 * 8)]
    for y, row in enumerate(rows):
        padded[top + y][left:left + len(row)] = row
    expected = library_script(str(tmp_path), 1, 58, 40, padded)
    assert printers["ez2"].wait_jobs(before + 1)[before] == expected


def test_wider_label_than_the_family_takes_is_not_offered(app, printers, tmp_path):
    """EZ2 takes labels up to 58 mm: a wider medium is not among its sizes, and a job asking for
    one is told so (and printed on the loaded labels)."""
    rows = page_of(58, 40)
    path, filetype = write_document(str(tmp_path), "png", rows)
    r = app.print_file("bytes-ez2", path, filetype, media="custom_60x40mm_60x40mm")
    assert "Ignoring unsupported media keyword value" in r.stdout, r.stdout[-2000:]
    r = app.ipptool("bytes-ez2", "get-printer-attributes.test", "-v")
    assert "custom_max_58x300mm" in r.stdout


def test_named_port_device(app, tmp_path):
    """port://NAME prints where the library's thermal jobs to the port NAME go: here a file,
    which keeps every job."""
    app.add("port", "citizen521", "port://LABELFILE")
    rows = page_of(58, 40)
    path, filetype = write_document(str(tmp_path), "png", rows)
    for copies in (1, 2):
        r = app.print_file("port", path, filetype, copies=copies)
        assert job_report(r.stdout)[0] == "completed", r.stdout[-2000:]
    with open(app.port_file, "rb") as f:
        assert f.read() == (library_script(str(tmp_path), 3, 58, 40, rows, copies=1)
                            + library_script(str(tmp_path), 3, 58, 40, rows, copies=2))


# ---- a PDF through CUPS ---------------------------------------------------------------------------

PDF = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
       b"2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
       b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 164.41 113.39]/Contents 4 0 R>>endobj\n"
       b"4 0 obj<</Length 39>>stream\n0 g 20 20 60 40 re f 100 60 40 30 re f\nendstream endobj\n"
       b"trailer<</Root 1 0 R>>\n%%EOF\n")


def test_pdf_through_a_cups_queue(app, listener, tmp_path):
    printer = listener()
    app.add("pdf", "ez2", printer.uri)
    folder = tempfile.mkdtemp(prefix="corvantile-cups.")
    script = os.path.join(ROOT, "scripts", "private-cups.sh")
    try:
        started = subprocess.run(["bash", script, "start", folder], capture_output=True,
                                 text=True, timeout=60)
        assert started.returncode == 0, started.stderr
        server = os.path.join(folder, "cups.sock")
        made = subprocess.run(["lpadmin", "-h", server, "-p", "labels", "-E", "-v",
                               app.uri("pdf"), "-m", "everywhere"], capture_output=True,
                              text=True, timeout=120)
        assert made.returncode == 0, made.stderr
        # The scheduler asks the printer for its attributes and writes the queue's PPD in the
        # background; a job sent before that finds no filters for the queue.
        ppd = os.path.join(folder, "root", "ppd", "labels.ppd")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not (
                os.path.exists(ppd) and "*cupsFilter2" in open(ppd, errors="replace").read()):
            time.sleep(0.2)
        assert os.path.exists(ppd), "the scheduler made no PPD for the queue"
        time.sleep(0.5)  # and reads it
        document = tmp_path / "label.pdf"
        document.write_bytes(PDF)
        sent = subprocess.run(["lp", "-h", server, "-d", "labels", "-o",
                               "media=om_58x40mm_58x40mm", str(document)],
                              capture_output=True, text=True, timeout=60)
        assert sent.returncode == 0, sent.stderr
        jobs = printer.wait_jobs(1, timeout=120)
        if not jobs:
            lines = open(ppd, errors="replace").read().splitlines()
            filters = [line for line in lines if "Filter" in line]
            log = open(os.path.join(folder, "log", "error_log"), errors="replace").read()
            raise AssertionError(log[-3000:] + "\n".join(filters))
    finally:
        subprocess.run(["bash", script, "stop", folder], capture_output=True, timeout=60)
        shutil.rmtree(folder, ignore_errors=True)
    script_bytes = jobs[0]
    # An EZ2 job of a 58 x 40 mm label: pitch, centring, speed, darkness, then 320 rows of the
    # head's 55 bytes with black in them, and the form feed.
    assert script_bytes.startswith(b"\x1bQ048\x1bM01\x1bS2\x1bD5")
    rows = script_bytes.split(b"\x1bG55")[1:]
    assert len(rows) == 320
    assert sum(bin(b).count("1") for row in rows for b in row[:55]) > 2000
    assert script_bytes.endswith(b"\x0c")


# ---- the web pages ------------------------------------------------------------------------------

def test_web_pages_in_russian_and_english(app, printers, results):
    page = f"http://localhost:{app.port}/bytes-ez2/printing"
    for language, text in (("ru", "Зазор между этикетками (мм)"),
                           ("en", "Gap between labels (mm)")):
        request = urllib.request.Request(page, headers={"Accept-Language": language})
        html = urllib.request.urlopen(request, timeout=10).read().decode()
        assert text in html, language
        assert 'name="label-gap"' in html and 'name="forward-paper"' in html


def test_add_printer_page_and_device_list(app, printers):
    """The page that adds a printer by device lists the drivers and the named ports; neither it
    nor the devices sub-command brings the server down where no Avahi daemon runs (PAPPL's
    listing of network printers used to abort the whole program there)."""
    html = urllib.request.urlopen(f"http://localhost:{app.port}/addprinter",
                                  timeout=30).read().decode()
    for text in ("EZ2 (BZB2)", "EZ4", "Citizen CLP-521", "port://LABELFILE"):
        assert text in html
    listed = app.cli("devices", timeout=120)
    assert "port://LABELFILE" in listed.stdout
    assert_serving(app)


def test_screenshot_of_the_printer_page(app, printers, results, tmp_path):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    assert chromium, "chromium is installed by scripts/install-deps.sh"
    shot = os.path.join(results, "printer-page.png")
    if os.path.exists(shot):
        os.remove(shot)
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", f"--user-data-dir={tmp_path / 'profile'}",
               "--lang=ru", "--accept-lang=ru", "--window-size=1024,1400", f"--screenshot={shot}",
               f"http://localhost:{app.port}/bytes-ez2/printing"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    subprocess.run(command, capture_output=True, timeout=120)
    with Image.open(shot) as image:
        assert image.size == (1024, 1400)
        # Not a blank page: the form's text and fields are drawn.
        assert len(set(image.convert("L").getdata())) > 8


# ---- state ---------------------------------------------------------------------------------------

def test_printers_and_defaults_survive_a_restart(app, listener, tmp_path):
    printer = listener()
    app.add("kept", "ez4", printer.uri)
    # Defaults set as a user sets them: the library's label gap, and the darkness (0-100).
    app.cli("modify", "-d", "kept", "-o", "label-gap=7")
    app.cli("modify", "-d", "kept", "-o", "printer-darkness-configured=100")
    used = (at_203_dpi(58), at_203_dpi(40))
    rows = page_of(58, 40, used)
    path, filetype = write_document(str(tmp_path), "pwg", raster_page(rows, used))
    r = app.ipptool("kept", "print-job-and-wait.test", "-f", path, "-d",
                    f"filetype={filetype}")
    assert r.returncode == 0, r.stdout[-2000:]
    first = printer.wait_jobs(1)[0]
    app.stop()
    app.start()
    assert "kept" in app.cli("printers").stdout.split()
    r = app.ipptool("kept", "print-job-and-wait.test", "-f", path, "-d",
                    f"filetype={filetype}")
    assert r.returncode == 0, r.stdout[-2000:]
    second = printer.wait_jobs(2)[1]
    expected = library_script(str(tmp_path), 2, 58, 40, rows, darkness=7, gap=7)
    # The finished job arrived whole before the stop; the defaults hold after it.
    assert first == expected
    assert second == expected


# ---- faults --------------------------------------------------------------------------------------

def assert_serving(app, printer="bytes-ez2"):
    assert app.alive()
    assert app.ipptool(printer, "get-printer-attributes.test").returncode == 0


def timed_print(app, printer, path, filetype, **options):
    started = time.monotonic()
    r = app.print_file(printer, path, filetype, **options)
    return r, time.monotonic() - started


@pytest.mark.parametrize("fault,copies", [("refused", 1), ("never-read", 1),
                                          ("never-read", 40), ("reset", 40)])
def test_faulty_printer_ends_the_job_with_its_reason(app, printers, listener, tmp_path, fault,
                                                     copies):
    if fault == "refused":
        # A port of the loopback address nobody listens at.
        with socket.socket() as unused:
            unused.bind(("127.0.0.1", 0))
            uri = f"socket://127.0.0.1:{unused.getsockname()[1]}"
    else:
        uri = listener(fault, reset_after=5000).uri
    name = f"fault-{fault}-{copies}"
    app.add(name, "ez4", uri)
    rows = page_of(100, 150)
    path, filetype = write_document(str(tmp_path), "pwg", rows)
    r, took = timed_print(app, name, path, filetype, copies=copies,
                          media=media_name(100, 150))
    state, reasons, message = job_report(r.stdout)
    assert state in ("aborted", "canceled"), r.stdout[-2000:]
    assert reasons in ("aborted-by-system", "errors-detected"), reasons
    assert message, r.stdout[-2000:]
    assert took < DEVICE_TIMEOUT + 20
    with open(app.log, errors="replace") as log:
        assert message.strip('"') in log.read() or "did not" in message
    assert_serving(app)


@pytest.mark.parametrize("document", ["truncated", "garbage-png", "bad-header"])
def test_broken_document_aborts_its_job_only(app, printers, tmp_path, document):
    used = (at_203_dpi(58), at_203_dpi(40))
    rows = page_of(58, 40, used)
    good, filetype = write_document(str(tmp_path), "pwg", raster_page(rows, used))
    data = open(good, "rb").read()
    broken = tmp_path / "broken"
    if document == "truncated":
        broken.write_bytes(data[: len(data) // 2])
    elif document == "garbage-png":
        broken.write_bytes(b"\x89PNG\r\n\x1a\n" + os.urandom(3000))
        filetype = "image/png"
    else:
        # A page header claiming a page of 4 billion dots a row.
        bad = bytearray(data)
        bad[4 + 372:4 + 376] = b"\xff\xff\xff\xf0"
        broken.write_bytes(bytes(bad))
    r = app.print_file("bytes-ez2", str(broken), filetype)
    state, reasons, message = job_report(r.stdout)
    # A truncated raster may print the part that arrived; the others print nothing.
    if document != "truncated":
        assert state == "aborted", r.stdout[-2000:]
    assert_serving(app)
    before = printers["ez2"].settled_jobs()
    r = app.print_file("bytes-ez2", good, "image/pwg-raster")
    assert job_report(r.stdout)[0] == "completed"
    assert printers["ez2"].wait_jobs(before + 1)[before] == library_script(
        str(tmp_path), 1, 58, 40, rows)


def test_cancelled_job_stops_sending(app, listener, tmp_path):
    slow = listener("slow")
    app.add("cancelled", "ez4", slow.uri)
    rows = page_of(100, 150)
    path, filetype = write_document(str(tmp_path), "png", rows)
    # 200 labels of 100 x 150 mm: 24 MB, ten minutes at the printer's pace.
    printing = subprocess.Popen(
        ["ipptool", "-t", "-d", f"filetype={filetype}", "-d", "copies=200", "-d", "darkness=0",
         "-d", "gap=2", "-d", "orientation=3", "-d", "speed=7620",
         "-d", f"media={media_name(100, 150)}", "-f", path,
         app.uri("cancelled"), os.path.join(os.path.dirname(__file__), "print-label.test")],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        deadline = time.monotonic() + 20
        jobs = ""
        while time.monotonic() < deadline and not re.search(r"\d", jobs):
            jobs = app.cli("jobs", "-d", "cancelled").stdout
            time.sleep(0.2)
        job = re.search(r"(\d+)", jobs).group(1)
        time.sleep(1)
        app.cli("cancel", "-d", "cancelled", "-j", job)
        report, _ = printing.communicate(timeout=30)
    finally:
        printing.kill()
    assert "canceled" in report, report[-2000:]
    # What was on its way drains at full speed; then the connection ends, far from the whole job.
    slow.mode = "read"
    received = slow.wait_jobs(1, timeout=60)
    assert len(received) == 1 and len(received[0]) < 12_000_000, len(received[0])
    assert_serving(app, "cancelled")
