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
MEMBERS = ['BeginLabel', 'DrawText', 'DrawImage', 'DrawRectangle', 'DrawBarcode', 'DrawLine',
           'DrawEllipse', 'SaveLabelToFile', 'PreviewLabel', 'Width', 'Height', 'EZPrintLabel',
           'EZSetupDialog', 'EZSetupOptions', 'DoForwardPaper', 'DoBackupPaper', 'DoCuttingPaper',
           'DoFormFeed', 'WinPrint', 'WinPreview', 'WinBeginNewDocument', 'WinNewPage',
           'WinAddCurrentLabel', 'WinSetCustomPageSize', 'WinDeleteCurrentPage', 'WinBeginUpdate',
           'WinEndUpdate', 'WinLoadFromFile', 'WinSaveToFile', 'WinDrawText', 'WinPageHeight',
           'WinPageWidth', 'WinSetPageSize', 'Darkness', 'put Darkness', 'LabelGap',
           'put LabelGap', 'PrintSpeed', 'put PrintSpeed', 'PrinterType', 'put PrinterType',
           'ForwardPaper', 'put ForwardPaper', 'BackupPaper', 'put BackupPaper', 'Port',
           'put Port', 'ErrorDescription', 'ErrorType', 'ErrorClear', 'About', 'EnableLog',
           'put EnableLog', 'LogFile', 'put LogFile', 'DrawPDF417', 'Draw2DBarcode',
           'LastBarcodeError']
TYPES = [0, 1, 2, 3, 4, 5, 8, 11, 12, 13, 9, 16, 17, 18, 19, 20, 21, 22, 23, 10, 7, 6, 14]
# The low ends of the ranges the dispatch target reads typed longs from (fuzz_dispatch.cpp).
LOW = {'mm': -5, 'size': -1, 'font': -1, 'charset': 0, 'rotation': -450, 'code': -1, 'flag': 0,
       'line': -2, 'setting': -2, 'copies': -1, 'feed': -2, 'page': -1, 'port': -1, 'other': -2}


def typed_long(value, kind):
    """A typed long: passed as VT_I4, read from its parameter's range."""
    return bytes([0, 0]) + ranged(value, LOW[kind])


def typed_text(index=None, text=None):
    """A typed text: an entry of its parameter's list, or a text of its own."""
    if text is None:
        return bytes([0, index])
    raw = text.encode('utf-16-le')
    return bytes([0, 255]) + u16(len(raw)) + raw


FILE_NAMES = ['logo.bmp', 'photo.bmp', 'gray.bmp', 'core.bmp', 'broken.bmp', 'v3.bmp', 'doc.mxd',
              'labels.mxd', 'empty.mxd', 'broken.mxd', 'out.bmp', 'out.pcx', 'out.emf',
              'out.wmf', 'out.mxd', 'label.prn', 'job.log']
DESTINATION_TYPES = ['PORT', 'RAW', 'FILE_APPEND', 'FILE_REWRITE']
DESTINATIONS = ['1', '2', '3', '5', '6', '7', '0', '12', 'NET', 'LABELS', ' 4 ', 'office', 'labels',
                'no-such-queue', 'label.prn']


def file_arg(name):
    return bytes([0, FILE_NAMES.index(name)])


def where(kind, destination):
    return (bytes([0, DESTINATION_TYPES.index(kind)]) +
            (bytes([0, DESTINATIONS.index(destination)]) if kind in ('PORT', 'RAW') else
             bytes([0, 255]) + u16(len(destination) * 2) + destination.encode('utf-16-le')))


def call(member, args=b'', want_result=True):
    """A typed call: the member, a mode byte, the arguments in parameter order."""
    return bytes([MEMBERS.index(member), 0]) + args + (b'\x01' if want_result else b'\x00')


def hostile(member, flags, args, want_result=True):
    """A hostile call of the member: flags and VARIANT arguments (last first) as given."""
    return (bytes([MEMBERS.index(member), 0x0F, 0, {1: 0, 2: 1, 4: 2}[flags]]) +
            bytes([len(args)]) + b''.join(reversed(args)) + (b'\x00' if args else b'') +
            (b'\x01' if want_result else b'\x00'))


def arg_i4(n, byref=False):
    return bytes([TYPES.index(3) | (0x80 if byref else 0)]) + u32(n) + u32(0) + (
        b'\x01' if byref else b'')


def arg_str(text, byref=False):
    raw = text.encode('utf-16-le')
    return bytes([TYPES.index(8) | (0x80 if byref else 0)]) + u16(len(raw)) + raw


def arg_self_ref():
    return bytes([TYPES.index(12), 0x01])  # refers to argument 0: itself when it is the only one


def dispatch(name, calls, accept_windows=False):
    write('dispatch', name, bytes([len(calls) - 1 | (0x80 if accept_windows else 0)]) +
          b''.join(calls))


def label(width=58, height=40):
    return call('BeginLabel', typed_long(width, 'size') + typed_long(height, 'size'))


def box(left, top, right, bottom):
    return b''.join(typed_long(v, 'mm') for v in (left, top, right, bottom))


def draw_text(text_index=0, rotation=0):
    return call('DrawText', box(2, 2, 56, 18) + typed_text(0) + typed_text(1) +
                typed_long(12, 'font') + typed_text(1) + typed_long(204, 'charset') +
                typed_long(rotation, 'rotation') + typed_long(3, 'flag') +
                typed_long(1, 'flag') + typed_long(1, 'flag') + typed_long(1, 'flag'))


def draw_barcode(kind, value_index):
    return call('DrawBarcode', box(2, 20, 56, 38) + typed_long(0, 'rotation') +
                typed_long(kind, 'code') + typed_text(value_index) + typed_long(1, 'flag') +
                typed_long(1, 'flag') + typed_text(0) + typed_long(8, 'font') + typed_text(0) +
                typed_long(204, 'charset'))


def shapes():
    return [call(m, box(1, 1, 57, 39) + typed_long(3, 'line'))
            for m in ('DrawRectangle', 'DrawLine', 'DrawEllipse')]


def draw_image(name='logo.bmp', rotation=0):
    return call('DrawImage', file_arg(name) + box(30, 2, 56, 20) + typed_long(rotation, 'rotation'))


def ez_print(kind, destination, copies=1):
    return call('EZPrintLabel', typed_long(copies, 'copies') + where(kind, destination))


# A typed long from the edges of fuzz_dispatch.cpp's table instead of its parameter's range.
EDGES = [0, -1, 1, -2**31, 2**31 - 1, 268435455, 268435456, -268435456, -268435457, 32767, 65536,
         1000000, 59, 90, 270]


def edge_long(value):
    index = EDGES.index(value)
    return bytes([0, next(b for b in range(224, 256) if b % len(EDGES) == index)])


def put(member, value_bytes):
    return call('put ' + member, value_bytes)


# The classes root as registering the server writes it (the class and ProgID keys).
CLASS_KEYS = (b'[CLSID]\n'
              b'%7BE92B59C3-1C08-4D3C-95D1-E390E99ECDDA%7D\\Default=LabelImage Object\n'
              b'%7BE92B59C3-1C08-4D3C-95D1-E390E99ECDDA%7D\\InprocServer32\\Default='
              b'/usr/lib/x86_64-linux-gnu/libcorvantile.so.1\n'
              b'%7BE92B59C3-1C08-4D3C-95D1-E390E99ECDDA%7D\\ProgID\\Default=Corvantile.LabelImage\n'
              b'%7BE92B59C3-1C08-4D3C-95D1-E390E99ECDDA%7D\\Version\\Default=1.7\n\n')
PROGID_KEYS = (b'[Corvantile.LabelImage]\n'
               b'Clsid\\Default={E92B59C3-1C08-4D3C-95D1-E390E99ECDDA}\n'
               b'Default=LabelImage Object\n')


def registry(name, how, user, system, progid=None, key=b'', value=b''):
    data = bytes([how]) + u16(len(user)) + user + u16(len(system)) + system
    if progid is not None:
        data += u16(len(progid)) + progid
    data += u16(len(key)) + key + u16(len(value)) + value
    write('registry', name, data)


def bmp(width, height, bits, top_down=False, core=False, v3=False):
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
        info = struct.pack('<IiiHHIIiiII', 56 if v3 else 40, width, -height if top_down else height,
                           1, bits, 0, len(pixels), 2835, 2835, colours, 0)
        if v3:
            info += bytes(16)  # the colour masks, unused without bit fields
    offset = 14 + len(info) + len(palette)
    return (b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + info + palette +
            pixels)


def rle8(width, height, data=b'\x00\x01'):
    """A run-length coded 8-bit bitmap of two colours: a few bytes for any number of pixels (the
    default data ends the bitmap at once, leaving every pixel to the decoder)."""
    palette = b'\x00\x00\x00\x00\xff\xff\xff\x00'
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 1, len(data), 2835, 2835, 2, 0)
    offset = 14 + len(info) + len(palette)
    return (b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + palette +
            data)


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
    bitmap_seed('v3-header-turned180', 180, bmp(12, 7, 24, v3=True))
    bitmap_seed('rle8', 0, rle8(8, 2, b'\x04\x01\x04\x00\x00\x00\x08\x01\x00\x01'))
    bitmap_seed('rle8-253-million-pixels', 0, rle8(16000, 15813))
    bitmap_seed('rle8-above-the-cap', 0, rle8(20000, 20000))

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

    registry('registered', 0x10, CLASS_KEYS + PROGID_KEYS, b'', key=b'Corvantile',
             value='Этикетка @Variant(x) ; "q"'.encode())
    registry('registered-system-wide', 0x01, b'', CLASS_KEYS + PROGID_KEYS)
    registry('split-user-is-system', 0x04 | 0x10, PROGID_KEYS, CLASS_KEYS, key=b'K', value=b'v')
    registry('other-case', 0x08, CLASS_KEYS.lower(), PROGID_KEYS.upper(),
             progid=b'corvantile.labelimage')
    registry('no-server', 0x02, PROGID_KEYS, b'')
    registry('bad-guid', 0x00, PROGID_KEYS.replace(b'{E92B', b'{X92B'), CLASS_KEYS)
    dispatch('begin-label-width', [label(), call('Width'), call('Height')])
    dispatch('draw-text', [label(), draw_text(), draw_text(rotation=90), call('ErrorType')])
    dispatch('draw-barcode', [label(), draw_barcode(1, 0), draw_barcode(7, 2),
                              call('LastBarcodeError')])
    dispatch('draw-2d', [label(), call('DrawPDF417', box(2, 2, 56, 38) + typed_long(0, 'rotation') +
                                       typed_text(14) + typed_long(0, 'code') +
                                       typed_long(4, 'code') + typed_long(0, 'code') +
                                       typed_long(2, 'code') + typed_long(0, 'flag')),
                         call('Draw2DBarcode', box(2, 2, 56, 38) + typed_long(90, 'rotation') +
                                             typed_long(1, 'code') + typed_text(11) +
                                             typed_text(1))])
    dispatch('shapes-and-image', [label()] + shapes() + [draw_image(), draw_image('photo.bmp', 90), draw_image('v3.bmp', 45),
                                                          draw_image('broken.bmp')])
    dispatch('save-files', [label(), draw_text()] +
             [call('SaveLabelToFile', file_arg(n)) for n in
              ('out.bmp', 'out.pcx', 'out.emf', 'out.wmf')])
    dispatch('print-ez', [label(), draw_text(), put('EnableLog', typed_long(1, 'code')),
                          put('LogFile', bytes([0, FILE_NAMES.index('job.log')])),
                          ez_print('FILE_REWRITE', 'label.prn', 2),
                          ez_print('FILE_APPEND', 'label.prn'), ez_print('PORT', '1'),
                          ez_print('RAW', 'office'), ez_print('PORT', '7'),
                          call('ErrorDescription')])
    # 65536 copies: a job of 126 MB, far above the file-size cap; the file system refuses it (EFBIG).
    dispatch('print-above-the-file-cap', [label(20, 10), call('EZPrintLabel', edge_long(65536) +
                                                             where('FILE_REWRITE', 'label.prn')),
                                          ez_print('PORT', '1'), call('ErrorDescription')])
    dispatch('print-citizen', [label(), draw_barcode(1, 0), put('PrinterType', typed_long(3, 'code')),
                               call('EZSetupOptions', typed_long(7, 'setting') +
                                    typed_long(3, 'setting') + typed_long(1, 'setting') +
                                    typed_long(3, 'code') + typed_long(5, 'setting') +
                                    typed_long(0, 'setting')),
                               ez_print('PORT', 'NET'), ez_print('RAW', 'LABELS'),
                               call('DoForwardPaper', typed_long(10, 'feed') + where('PORT', '3')),
                               call('DoBackupPaper', typed_long(5, 'feed') + where('RAW', 'office')),
                               call('DoCuttingPaper', where('PORT', '0')),
                               call('DoFormFeed', where('FILE_APPEND', 'label.prn')),
                               put('Port', typed_long(2, 'port')), call('PreviewLabel')])
    dispatch('page-document', [label(), draw_text()] + shapes() + [draw_barcode(1, 0), draw_image(),
                               call('WinBeginNewDocument'),
                               call('WinAddCurrentLabel', typed_long(10, 'mm') + typed_long(10, 'mm')),
                               call('WinDrawText', typed_long(10, 'mm') + typed_long(60, 'mm') +
                                    typed_text(1) + typed_text(0) + typed_long(10, 'font') +
                                    typed_text(1) + typed_long(204, 'charset')),
                               call('WinNewPage'),
                               call('WinSetCustomPageSize', typed_long(100, 'page') +
                                    typed_long(150, 'page') + typed_long(2, 'page')),
                               call('WinAddCurrentLabel', typed_long(5, 'mm') + typed_long(5, 'mm')),
                               call('WinSaveToFile', file_arg('out.mxd')), call('WinPageWidth'),
                               call('WinDeleteCurrentPage'),
                               call('WinLoadFromFile', file_arg('out.mxd')),
                               call('WinSetPageSize', typed_long(2, 'page') + typed_long(1, 'page')),
                               call('WinPageHeight')])
    dispatch('page-print', [call('WinLoadFromFile', file_arg('doc.mxd')), call('WinBeginUpdate'),
                            call('WinLoadFromFile', file_arg('labels.mxd')), call('WinEndUpdate'),
                            call('WinLoadFromFile', file_arg('broken.mxd')), call('WinPreview'),
                            call('WinPrint'), call('ErrorDescription')], accept_windows=True)
    dispatch('windows-accepted', [label(), draw_text(), call('EZSetupDialog'), call('About'),
                                  call('PreviewLabel'), call('WinBeginNewDocument'),
                                  call('WinAddCurrentLabel', typed_long(5, 'mm') + typed_long(5, 'mm')),
                                  call('WinPreview'), call('WinPrint'), call('ErrorDescription')],
             accept_windows=True)
    dispatch('by-reference', [hostile('BeginLabel', 1, [arg_i4(50, True), arg_str('30', True)])])
    dispatch('reference-cycle', [hostile('put Darkness', 4, [arg_self_ref()])])
