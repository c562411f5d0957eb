#!/usr/bin/env python3
"""Writes the generated part of the seed corpus: inputs laid out as the bitmap, barcode, PDF417
and dispatch targets read them (the script target's seeds are the example scripts, the
page-document seeds are saved documents). Run from the repository root: python3 fuzz/make_seeds.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def u16(v):
    return struct.pack('<H', v)


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def ranged(value, low):
    """What Input::range(low, high) reads back as value."""
    return u32(value - low)


def barcode(name, typ, value, flags=1 | 8 | 16, angle=0, font=16, width=380, height=150):
    data = (bytes([typ, flags]) + ranged(angle, -720) + ranged(font, -50) + bytes([0, 0]) +
            ranged(10, -1) + ranged(0, -1) + bytes([0, 0, 1]) + ranged(width, 0) +
            ranged(height, 0) + u16(len(value)) + value)
    write('barcode', name, data)


def pdf417(name, mode, cols, rows, level, truncated, value):
    data = (bytes([mode]) + ranged(cols, -2) + ranged(rows, -2) + bytes([level, truncated]) +
            u16(len(value)) + value)
    write('pdf417', name, data)


def symbols2d(name, symbology, value, options=b'', box=(2, 2, 40, 23), rotation=0, mode=0,
              cols=4, rows=0, level=0, truncated=0):
    left, top, right, bottom = box
    data = (ranged(symbology, -1) + ranged(rotation, -720) + ranged(left, -5) + ranged(top, -5) +
            ranged(right, -5) + ranged(bottom, -5) + ranged(mode, -1) + ranged(cols, -1) +
            ranged(rows, -1) + ranged(level, -1) + ranged(truncated, 0) + u16(len(options)) +
            options)
    units = value.encode('utf-16-le', 'surrogatepass')
    write('symbols2d', name, data + u16(len(units)) + units)


# Members by their index in the member table (interface order).
BEGIN_LABEL, DRAW_TEXT, DRAW_BARCODE, DRAW_LINE, SAVE = 0, 1, 4, 5, 7
WIDTH, EZ_PRINT, WIN_NEW_DOC, WIN_ADD, WIN_SAVE, WIN_LOAD, ERROR_TYPE = 9, 11, 20, 22, 28, 27, 48
DARKNESS_PUT = 34
METHOD, GET, PUT = 1, 2, 4
TYPES = [0, 1, 2, 3, 4, 5, 8, 11, 12, 13, 9, 16, 17, 18, 19, 20, 21, 22, 23, 10, 7, 6, 14]


def arg_i4(n, byref=False):
    return bytes([TYPES.index(3) | (0x80 if byref else 0)]) + u32(n) + u32(0) + (
        b'\x01' if byref else b'')


def arg_str(text, byref=False):
    raw = text.encode('utf-16-le')
    return bytes([TYPES.index(8) | (0x80 if byref else 0)]) + u16(len(raw)) + raw


def arg_self_ref():
    return bytes([TYPES.index(12), 0x01])  # refers to argument 0: itself when it is the only one


def call(member, flags, args, want_result=True):
    # Arguments travel last first.
    return (bytes([member, 0, {METHOD: 0, GET: 1, PUT: 2}[flags]]) + bytes([len(args)]) +
            b''.join(reversed(args)) + (b'\x00' if args else b'') +
            (b'\x01' if want_result else b'\x00'))


def dispatch(name, calls):
    write('dispatch', name, bytes([len(calls) - 1]) + b''.join(calls))


def bmp(width, height, bits, top_down=False, core=False):
    """A Windows bitmap of a diagonal stripe pattern: rows from the bottom unless top_down."""
    colours = {1: 2, 4: 16, 8: 256}.get(bits, 0)
    if core:
        palette = b''.join(bytes([c * 255 // max(colours - 1, 1)] * 3) for c in range(colours))
    else:
        palette = b''.join(bytes([c * 255 // max(colours - 1, 1)] * 3 + [0])
                           for c in range(colours))
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        ink = [((x * 3 + y * 5) % 11 < 4 or x == y) for x in range(width)]
        if bits in (24, 32):
            row = b''.join(bytes([0 if k else 255] * 3 + ([255] if bits == 32 else [])) for k in ink)
        else:
            value = 0
            for k in ink:
                value = value << bits | (0 if k else colours - 1)
            value <<= stride * 8 - width * bits
            row = value.to_bytes(stride, 'big')
        rows.append(row.ljust(stride, b'\0'))
    if not top_down:
        rows.reverse()
    pixels = b''.join(rows)
    if core:
        info = struct.pack('<IHHHH', 12, width, height, 1, bits)
    else:
        info = struct.pack('<IiiHHIIiiII', 40, width, -height if top_down else height, 1, bits, 0,
                           len(pixels), 2835, 2835, colours, 0)
    offset = 14 + len(info) + len(palette)
    return (b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + info + palette +
            pixels)


def bitmap_seed(name, angle, data):
    write('bmp', name, ranged(angle, -400) + data)


if __name__ == '__main__':
    bitmap_seed('mono-upright', 0, bmp(33, 17, 1))
    bitmap_seed('gray16-turned270', 270, bmp(10, 10, 4))
    bitmap_seed('gray256-turned90', 90, bmp(20, 12, 8))
    bitmap_seed('rgb24-turned45', 45, bmp(16, 9, 24))
    bitmap_seed('rgb32-half-turn', 180, bmp(8, 5, 32))
    bitmap_seed('rgb24-top-down', -90, bmp(7, 6, 24, top_down=True))
    bitmap_seed('mono-top-down', 0, bmp(9, 4, 1, top_down=True))
    bitmap_seed('core-header', 0, bmp(8, 4, 1, core=True))
    bitmap_seed('truncated', 0, bmp(16, 16, 24)[:400])
    bitmap_seed('core-truncated', 0, bmp(16, 16, 8, core=True)[:300])

    barcode('ean13', 1, b'590123412345')
    barcode('ean8-turned', 0, b'9638507', angle=90)
    barcode('code128', 7, b'Quendrik-1.6 label')
    barcode('code39', 3, b'CODE 39', angle=180)
    barcode('codabar', 2, b'A40156B')
    barcode('itf14', 15, b'1540014128876')
    barcode('upca-addon', 19, b'72527270270 12345')
    barcode('postnet', 26, b'12345')
    barcode('ean128', 28, b'0195012345678903')
    barcode('msi', 25, b'1234567')
    barcode('code11', 30, b'123-45')
    barcode('pdf417', 32, b'PDF417 on a thermal label', width=400, height=190)
    barcode('narrow-box', 1, b'590123412345', width=40, height=20)

    pdf417('text-auto', 0, 10, 0, 0, 0, b'Quendrik 1.6, label 58 x 40 mm!')
    pdf417('binary-all-bytes', 1, 8, 0, 3, 0, bytes(range(256)))
    pdf417('hex', 2, 4, 0, 1, 1, b'48656C6C6F00FF')
    pdf417('numeric-200', 3, 0, 12, 5, 0, b'1234567890' * 20)
    pdf417('autocode', 4, 30, 0, 9, 0, b'mixed CASE text\r\n with 123 and %$&')
    pdf417('many-rows', 0, 1, 0, 0, 0, b'A' * 200)

    symbols2d('qr-latin1', 1, 'Grüße, Lager 42')
    symbols2d('qr-cyrillic-eci', 1, 'Партия 42', b'ecc=H;version=5', rotation=90)
    symbols2d('datamatrix-rectangle', 2, 'LOT 42', b'size=12x36', rotation=270)
    symbols2d('gs1-datamatrix', 3, '(01)09506000134352(17)261231(10)AB12')
    symbols2d('gs1-qr-brackets', 4, '[01]09506000134352[10]AB12', b'quietzone=2', rotation=180)
    symbols2d('gs1-bad-check', 3, '(01)09506000134353')
    symbols2d('aztec-layers', 5, 'Ticket 42', b'layers=3', box=(40, 23, 2, 2))
    symbols2d('bad-option', 1, 'A', b'ecc=L;colour=red')
    symbols2d('lone-surrogate', 1, 'A\ud800B')
    symbols2d('too-small', 1, 'A' * 100, box=(2, 2, 4, 4))
    symbols2d('pdf417-three-rows', 0, 'AB', cols=6, level=1)
    symbols2d('pdf417-numeric-turned', 0, '1234567890' * 5, rotation=-90, mode=3, cols=3)
    symbols2d('pdf417-bad-mode', 0, 'A', mode=5)

    dispatch('begin-label-width', [call(BEGIN_LABEL, METHOD, [arg_i4(58), arg_i4(40)]),
                                   call(WIDTH, GET, [])])
    dispatch('draw-text', [call(DRAW_TEXT, METHOD, [
        arg_i4(2), arg_i4(2), arg_i4(28), arg_i4(18), arg_str('Этикетка'), arg_str('Arial'),
        arg_i4(12), arg_str('BOLD'), arg_i4(204), arg_i4(90), arg_i4(1), arg_i4(1), arg_i4(1),
        arg_i4(0)])])
    dispatch('draw-barcode', [call(DRAW_BARCODE, METHOD, [
        arg_i4(2), arg_i4(2), arg_i4(28), arg_i4(18), arg_i4(0), arg_i4(2),
        arg_str('590123412345'), arg_i4(1), arg_i4(1), arg_str('Arial'), arg_i4(8),
        arg_str(''), arg_i4(204)])])
    dispatch('print-to-file', [call(DRAW_LINE, METHOD, [arg_i4(0), arg_i4(0), arg_i4(30),
                                                        arg_i4(20), arg_i4(3)]),
                               call(EZ_PRINT, METHOD, [arg_i4(1), arg_str('FILE_REWRITE'),
                                                       arg_str('label.prn')]),
                               call(ERROR_TYPE, GET, [])])
    dispatch('save-bmp', [call(SAVE, METHOD, [arg_str('label.bmp')])])
    dispatch('by-reference', [call(BEGIN_LABEL, METHOD, [arg_i4(50, True), arg_str('30', True)])])
    dispatch('reference-cycle', [call(DARKNESS_PUT, PUT, [arg_self_ref()])])
    dispatch('page-document', [call(WIN_NEW_DOC, METHOD, []),
                               call(WIN_ADD, METHOD, [arg_i4(10), arg_i4(10)]),
                               call(WIN_SAVE, METHOD, [arg_str('doc.mxd')]),
                               call(WIN_LOAD, METHOD, [arg_str('doc.mxd')])])
