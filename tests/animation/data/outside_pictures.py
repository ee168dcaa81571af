# Pictures as other programs make them, written by Pillow or byte by byte (never by the program),
# and Pillow's reading of a picture file.
#   outside_pictures.py rgba FILE               Pillow's RGBA bytes, turned as EXIF says
#   outside_pictures.py orient K UPRIGHT OUT    UPRIGHT stored turned so that EXIF orientation K
#                                               shows it upright, as a JPEG
#   outside_pictures.py bmp16 555|565 OUT       a 16-bit BMP (BI_RGB, or BI_BITFIELDS 5-6-5)
#   outside_pictures.py bmp32-stray OUT         a 32-bit BI_RGB BMP whose fourth byte is 0 in
#                                               every pixel but one
#   outside_pictures.py gif-codesize1 OUT       a 2-colour GIF coded with LZW code size 1
#   outside_pictures.py gif-after KIND IN OUT   IN with a comment, plain-text or application
#                                               extension after its last picture
#   outside_pictures.py gif-cut IN OUT          IN cut inside the image data of its last frame
#   outside_pictures.py png-gamma KIND OUT      sRGB or iCCP beside a gAMA that contradicts it
#   outside_pictures.py jpeg12 OUT              the headers of a 12-bit JPEG
import struct
import sys
import zlib


def rgba(path):
    from PIL import Image, ImageOps
    image = ImageOps.exif_transpose(Image.open(path))
    sys.stdout.buffer.write(image.convert('RGBA').tobytes())


def orient(k, upright, out):
    from PIL import Image
    # What undoes each orientation's turn: the file stores the picture this way.
    undo = {1: None, 2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180,
            4: Image.Transpose.FLIP_TOP_BOTTOM, 5: Image.Transpose.TRANSPOSE,
            6: Image.Transpose.ROTATE_90, 7: Image.Transpose.TRANSVERSE,
            8: Image.Transpose.ROTATE_270}[k]
    image = Image.open(upright).convert('RGB')
    stored = image.transpose(undo) if undo is not None else image
    exif = Image.Exif()
    exif[0x0112] = k
    stored.save(out, 'JPEG', quality=95, subsampling=0, exif=exif.tobytes())


def bmp(path, width, height, bpp, compression, masks, rows):
    stride = (width * bpp // 8 + 3) & ~3
    data = b''.join(r + b'\0' * (stride - len(r)) for r in reversed(rows))
    extra = b''.join(struct.pack('<I', m) for m in masks)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bpp, compression, len(data), 2835,
                       2835, 0, 0)
    offset = 14 + 40 + len(extra)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + extra +
                data)


def bmp16(kind, out):
    # Every 5-bit level across, white and black at the ends of each row.
    width, height = 34, 3
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            v = min(31, max(0, x - 1))
            r, g, b = [(v, (v + 7 * y) % 32, 31 - v), (v, v, v), (31, v // 2, 0)][y]
            if kind == '555':
                p = (r << 10) | (g << 5) | b
            else:
                p = (r << 11) | ((2 * g + (x & 1)) << 5) | b
            row += struct.pack('<H', p)
        rows.append(bytes(row))
    if kind == '555':
        bmp(out, width, height, 16, 0, [], rows)
    else:
        bmp(out, width, height, 16, 3, [0xF800, 0x07E0, 0x001F], rows)


def bmp32_stray(out):
    width, height = 45, 23  # 1,035 pixels
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            stray = 255 if (x, y) == (7, 3) else 0
            row += bytes([(x * 5) % 256, (y * 11) % 256, 200 - x * 4, stray])
        rows.append(bytes(row))
    bmp(out, width, height, 32, 0, [], rows)


def gif_codesize1(out):
    # 40 x 30 pixels of stripes and a block: a pattern whose codes grow through several widths.
    width, height = 40, 30
    pixels = [1 if (x // 3 + y // 2) % 2 or (10 <= x < 25 and 8 <= y < 20) else 0
              for y in range(height) for x in range(width)]
    clear, end = 2, 3
    table = {(0,): 0, (1,): 1}
    codes = [clear]
    w = ()
    for p in pixels:
        if w + (p,) in table:
            w = w + (p,)
            continue
        codes.append(table[w])
        table[w + (p,)] = len(table) + 2
        w = (p,)
    codes.append(table[w])
    codes.append(end)
    assert len(table) + 2 < 4096
    # Widths as giflib reads them: the count of codes runs one ahead of the table.
    bits, running, limit = 2, 4, 4
    acc = nbits = 0
    data = bytearray()
    for c in codes:
        acc |= c << nbits
        nbits += bits
        while nbits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
        if c == clear:
            bits, running, limit = 2, 4, 4
            continue
        running += 1
        if running > limit and bits < 12:
            limit <<= 1
            bits += 1
    if nbits:
        data.append(acc & 0xFF)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + bytes(data[i:i + 255])
                      for i in range(0, len(data), 255))
    head = b'GIF89a' + struct.pack('<HHBBB', width, height, 0x80, 0, 0)
    head += bytes([0, 0, 160, 250, 240, 20])
    image = b',' + struct.pack('<HHHHB', 0, 0, width, height, 0) + bytes([1]) + blocks + b'\0'
    with open(out, 'wb') as f:
        f.write(head + image + b';')


def gif_after(kind, source, out):
    data = open(source, 'rb').read()
    assert data.endswith(b';')
    ext = {'comment': b'\x21\xfe\x0cmade by hand\x00',
           'text': b'\x21\x01\x0c' + bytes(12) + b'\x05hello\x00',
           'app': b'\x21\xff\x0bXMP DataXMP\x04<x/>\x00'}[kind]
    with open(out, 'wb') as f:
        f.write(data[:-1] + ext + b';')


def blocks_of(data, at):
    """The position after the data sub-blocks starting at `at`."""
    while data[at]:
        at += data[at] + 1
    return at + 1


def last_image_data(data):
    """Where the sub-blocks of the last image's data start and end."""
    at = 13
    if data[10] & 0x80:
        at += 3 << ((data[10] & 7) + 1)
    found = None
    while data[at] != 0x3B:
        if data[at] == 0x21:
            at = blocks_of(data, at + 2)
        else:
            packed = data[at + 9]
            at += 10
            if packed & 0x80:
                at += 3 << ((packed & 7) + 1)
            start = at + 1  # past the code size
            at = blocks_of(data, start)
            found = (start, at)
    return found


def gif_cut(source, out):
    data = open(source, 'rb').read()
    start, end = last_image_data(data)
    with open(out, 'wb') as f:
        f.write(data[:(start + end) // 2])


def chunk(name, body):
    return (struct.pack('>I', len(body)) + name + body +
            struct.pack('>I', zlib.crc32(name + body) & 0xFFFFFFFF))


def png_gamma(kind, out):
    width, height = 16, 4
    raw = b''.join(b'\0' + bytes((x * 16 + y * 5) % 256 for x in range(width) for _ in range(3))
                   for y in range(height))
    gama = chunk(b'gAMA', struct.pack('>I', 100000))  # linear: far from what sRGB says
    space = {'srgb': chunk(b'sRGB', b'\0'), 'iccp':
             chunk(b'iCCP', b'profile\0\0' + zlib.compress(b'\0' * 128))}[kind.split('-')[0]]
    first, second = (space, gama) if kind.endswith('first') else (gama, space)
    with open(out, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' +
                chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) + first +
                second + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def jpeg12(out):
    sof = struct.pack('>BHHBBBB', 12, 8, 8, 1, 1, 0x11, 0)
    sos = struct.pack('>BBBBBB', 1, 1, 0, 0, 63, 0)
    with open(out, 'wb') as f:
        f.write(b'\xff\xd8' + b'\xff\xc1' + struct.pack('>H', len(sof) + 2) + sof +
                b'\xff\xda' + struct.pack('>H', len(sos) + 2) + sos + b'\0' * 16 + b'\xff\xd9')


if __name__ == '__main__':
    kind, args = sys.argv[1], sys.argv[2:]
    if kind == 'rgba':
        rgba(*args)
    elif kind == 'orient':
        orient(int(args[0]), args[1], args[2])
    elif kind == 'bmp16':
        bmp16(*args)
    elif kind == 'bmp32-stray':
        bmp32_stray(*args)
    elif kind == 'gif-codesize1':
        gif_codesize1(*args)
    elif kind == 'gif-after':
        gif_after(*args)
    elif kind == 'gif-cut':
        gif_cut(*args)
    elif kind == 'png-gamma':
        png_gamma(*args)
    elif kind == 'jpeg12':
        jpeg12(*args)
    else:
        sys.exit('unknown kind ' + kind)
