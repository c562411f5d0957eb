#!/usr/bin/env python3
"""Writes the generated part of the seed corpus: inputs laid out as the barcode, PDF417 and
dispatch targets read them (the script target's seeds are the example scripts, the bitmap and
page-document seeds are files). Run from the repository root: python3 fuzz/make_seeds.py"""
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


if __name__ == '__main__':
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
