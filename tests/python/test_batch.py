"""Labels from data and the newer file forms, as a user meets them: the shipping-label batch of
examples/batch through quendrik --data and from examples/python/batch_from_csv.py gives the same
files, whose symbols an independent reader finds; SaveLabelAs by name writes PNG, SVG and PDF that
Pillow, rsvg-convert and poppler read back."""

import csv
import os
import subprocess
import sys

import pytest
from PIL import Image

import corvantile
from conftest import LIBRARY, QUENDRIK, ROOT, register

ZXING = "/usr/bin/ZXingReader"
EXAMPLES = os.path.join(ROOT, "examples")


def decoded(path):
    """Every symbol ZXing finds in an image file: {format: text}."""
    r = subprocess.run([ZXING, str(path)], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    found = {}
    for block in r.stdout.strip().split("\n\n"):
        fields = dict(line.split(":", 1) for line in block.splitlines() if ":" in line)
        if "Format" in fields:
            found[fields["Format"].strip()] = fields["Text"].strip()[1:-1]
    return found


def one_bit_png(path):
    """Whether the file is a PNG of one bit a pixel (IHDR's bit depth), black and white only."""
    with open(path, "rb") as f:
        head = f.read(33)
    with Image.open(path) as image:
        colours = {c for _, c in image.convert("L").getcolors()}
    return head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR" and head[24] == 1 \
        and colours <= {0, 255}


def records():
    with open(os.path.join(EXAMPLES, "batch", "orders.csv"), encoding="utf-8-sig",
              newline="") as f:
        return list(csv.DictReader(f))


@pytest.fixture(scope="module")
def batch(tmp_path_factory):
    base = tmp_path_factory.mktemp("batch")
    package = os.path.dirname(os.path.dirname(os.path.abspath(corvantile.__file__)))
    env = dict(os.environ, QUENDRIK_REGISTRY=str(base / "classes.ini"),
               XDG_CONFIG_DIRS=str(base / "xdg"), PYTHONPATH=package)
    register(env=env)
    # The script as the main job runs it, from a folder that has out/batch.
    (base / "out" / "batch").mkdir(parents=True)
    ran = {"quendrik": subprocess.run(
        [QUENDRIK, "--data", os.path.join(EXAMPLES, "batch", "orders.csv"),
         os.path.join(EXAMPLES, "batch", "shipping_label.qs")],
        capture_output=True, text=True, env=env, cwd=str(base), timeout=120)}
    ran["python"] = subprocess.run(
        [sys.executable, os.path.join(EXAMPLES, "python", "batch_from_csv.py"),
         str(base / "py")], capture_output=True, text=True, env=env, cwd=str(base), timeout=120)
    return base / "out" / "batch", base / "py" / "batch", ran


def test_quendrik_and_python_make_the_same_files(batch):
    ours, python, ran = batch
    for host, r in ran.items():
        assert r.returncode == 0, "%s: %s" % (host, r.stderr)
    n = len(records())
    assert ran["quendrik"].stderr == "quendrik: %d of %d records printed\n" % (n, n)
    names = sorted(os.listdir(ours))
    assert names == sorted(os.listdir(python))
    assert names == sorted("%s.%s" % (r["order"], ext) for r in records() for ext in ("png", "prn"))
    for name in names:
        with open(ours / name, "rb") as a, open(python / name, "rb") as b:
            assert a.read() == b.read(), name


def test_each_label_carries_its_record(batch):
    ours, _, _ = batch
    for record in records():
        png = ours / (record["order"] + ".png")
        assert one_bit_png(png)
        with Image.open(png) as image:
            assert image.size == (800, 480)  # 100 x 60 mm at 8 dots a millimetre
            assert [round(d, 1) for d in image.info["dpi"]] == [203.2, 203.2]
        assert decoded(png) == {"Code128": record["order"]}, record["order"]
        # ZXing's Data Matrix detector loses the symbol among the frame and the bars of the whole
        # label; it finds it in the part above the dividing line (35 mm down).
        with Image.open(png) as image:
            image.crop((0, 0, 800, 35 * 8)).save(png.parent.parent / "top.png")
        assert decoded(png.parent.parent / "top.png") == {
            "DataMatrix": "01%s17%s10%s" % (record["gtin"], record["expiry"], record["lot"])
        }, record["order"]
    # The field pieces, taken as a number, is the copy count: every script is the same head and
    # one image block of a fixed size a piece.
    sizes = {int(r["pieces"]): os.path.getsize(ours / (r["order"] + ".prn")) for r in records()}
    assert len(sizes) >= 3
    one, two = sizes[1], sizes[2]
    block = two - one
    assert block > 800 // 8 * 480  # at least the 100 x 60 mm image's bytes
    for pieces, size in sizes.items():
        assert size == one + (pieces - 1) * block, pieces


# --- SaveLabelAs by name --------------------------------------------------------------------

VALUE = "PNG-SVG-PDF 42"
QR = "Ярлык: 3 места"


@pytest.fixture
def composed(label):
    label.BeginLabel(60, 40)
    label.DrawText(2, 2, 58, 9, "Печать & <ярлыков>", "Liberation Sans", 12, "bold", 204, 0, 1,
                   1, 0, 0)
    label.DrawBarcode(2, 10, 40, 36, 0, 8, VALUE, 0, 1, "Liberation Sans", 8, "", 204)
    label.Draw2DBarcode(42, 12, 58, 28, 0, 1, QR, "")
    label.DrawEllipse(44, 30, 56, 38, 2)
    assert label.ErrorType == 0, label.ErrorDescription
    return label


def test_png_is_the_bitmap_at_its_resolution(composed, tmp_path):
    composed.SaveLabelAs(str(tmp_path / "label.bin"), "png")
    composed.SaveLabelToFile(str(tmp_path / "label.bmp"))
    assert composed.ErrorType == 0, composed.ErrorDescription
    with Image.open(tmp_path / "label.bin") as png, Image.open(tmp_path / "label.bmp") as bmp:
        assert png.format == "PNG"
        assert png.size == bmp.size == (480, 320)
        assert [round(d, 1) for d in png.info["dpi"]] == [203.2, 203.2]
        assert png.convert("L").tobytes() == bmp.convert("L").tobytes()
    assert one_bit_png(tmp_path / "label.bin")
    assert decoded(tmp_path / "label.bin") == {"Code128": VALUE, "QRCode": QR}


def test_svg_renders_to_the_label(composed, tmp_path):
    composed.SaveLabelAs(str(tmp_path / "label.svg"), "SVG")
    assert composed.ErrorType == 0, composed.ErrorDescription
    with open(tmp_path / "label.svg", encoding="utf-8") as f:
        text = f.read()
    assert 'width="60mm"' in text and 'height="40mm"' in text
    assert "Печать &amp; &lt;ярлыков&gt;" in text  # text as text, escaped
    r = subprocess.run(["rsvg-convert", "-w", "480", "-h", "320", "-b", "white", "-o",
                        str(tmp_path / "svg.png"), str(tmp_path / "label.svg")],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    assert decoded(tmp_path / "svg.png") == {"Code128": VALUE, "QRCode": QR}


def test_pdf_is_one_page_of_the_label_size(composed, tmp_path):
    composed.SaveLabelAs(str(tmp_path / "label.pdf"), "PDF")
    assert composed.ErrorType == 0, composed.ErrorDescription
    info = subprocess.run(["pdfinfo", str(tmp_path / "label.pdf")], capture_output=True,
                          text=True, timeout=60)
    assert info.returncode == 0, info.stderr
    fields = dict(line.split(":", 1) for line in info.stdout.splitlines() if ":" in line)
    assert fields["Pages"].strip() == "1"
    width, _, height = fields["Page size"].split()[:3]
    assert abs(float(width) - 60 * 72 / 25.4) < 0.5 and abs(float(height) - 40 * 72 / 25.4) < 0.5
    fonts = subprocess.run(["pdffonts", str(tmp_path / "label.pdf")], capture_output=True,
                           text=True, timeout=60)
    assert any(line.split()[-5:-4] == ["yes"] or " yes " in line
               for line in fonts.stdout.splitlines()[2:]), fonts.stdout
    r = subprocess.run(["pdftoppm", "-r", "203.2", "-gray", "-singlefile", "-png",
                        str(tmp_path / "label.pdf"), str(tmp_path / "page")],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    assert decoded(tmp_path / "page.png") == {"Code128": VALUE, "QRCode": QR}


@pytest.mark.parametrize("fmt, name", [("", "x.png"), ("TIFF", "x.tiff"), (" PNG", "x.png")])
def test_an_unknown_form_writes_nothing_and_keeps_the_file(composed, tmp_path, fmt, name):
    target = tmp_path / name
    target.write_bytes(b"old")
    composed.SaveLabelAs(str(target), fmt)
    assert composed.ErrorType == 1
    assert composed.ErrorDescription == (
        "ошибка сохранения этикетки в файл : unknown format "
        "(PNG, SVG, PDF, BMP, PCX, WMF or EMF): " + fmt)
    assert target.read_bytes() == b"old"
    assert os.listdir(tmp_path) == [name]


def test_a_failed_save_keeps_the_old_file(composed, tmp_path):
    composed.SaveLabelAs(str(tmp_path / "missing" / "x.pdf"), "PDF")
    assert composed.ErrorType == 1
    assert composed.ErrorDescription.startswith("ошибка сохранения этикетки в файл : ")
    assert "missing" in composed.ErrorDescription
    composed.SaveLabelAs("  ", "PNG")
    assert composed.ErrorDescription == "ошибка сохранения этикетки в файл, не задано имя файла"
