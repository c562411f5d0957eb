"""Raster documents as clients send them: PWG raster (PWG 5102.4) and Apple raster (image/urf),
written from a one-bit page, rows of 0 (white) and 1 (black) dots."""

import struct


def _pack_line(row_bytes):
    """One line of the PackBits-like scheme both formats share: a line repeat count of 0, then
    runs of up to 128 literal units."""
    out = bytearray([0])
    for start in range(0, len(row_bytes), 128):
        chunk = row_bytes[start:start + 128]
        if len(chunk) == 1:
            out += bytes([0]) + chunk  # one unit "repeated once"
        else:
            out += bytes([257 - len(chunk)]) + chunk
    return bytes(out)


def _one_bit_rows(page):
    for row in page:
        packed = bytearray((len(row) + 7) // 8)
        for x, dot in enumerate(row):
            if dot:
                packed[x // 8] |= 0x80 >> (x % 8)
        yield bytes(packed)


def _grey_rows(page):
    for row in page:
        yield bytes(0 if dot else 255 for dot in row)


def pwg_raster(page, dpi=203, grey=False):
    """A one-page PWG raster: 1-bit device black (1 is black), or 8-bit sGray (0 is black)."""
    height, width = len(page), len(page[0])
    header = bytearray(1796)
    header[0:9] = b"PwgRaster"
    put = lambda offset, value: struct.pack_into(">I", header, offset, value)  # noqa: E731
    put(276, dpi)  # HWResolution
    put(280, dpi)
    put(340, 1)  # NumCopies
    put(352, round(width * 72 / dpi))  # PageSize in points
    put(356, round(height * 72 / dpi))
    put(372, width)  # cupsWidth
    put(376, height)  # cupsHeight
    bits = 8 if grey else 1
    put(384, bits)  # cupsBitsPerColor
    put(388, bits)  # cupsBitsPerPixel
    put(392, width if grey else (width + 7) // 8)  # cupsBytesPerLine
    put(396, 0)  # chunky
    put(400, 18 if grey else 3)  # sGray or black
    put(420, 1)  # cupsNumColors
    put(456, 1)  # CrossFeedTransform
    put(460, 1)  # FeedTransform
    rows = _grey_rows(page) if grey else _one_bit_rows(page)
    return b"RaS2" + bytes(header) + b"".join(_pack_line(r) for r in rows)


def urf(page, dpi=203):
    """A one-page Apple raster in 8-bit sGray."""
    height, width = len(page), len(page[0])
    page_header = struct.pack(">BBBB8xIII8x", 8, 0, 1, 4, width, height, dpi)
    return (b"UNIRAST\0" + struct.pack(">I", 1) + page_header
            + b"".join(_pack_line(r) for r in _grey_rows(page)))
