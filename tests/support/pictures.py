"""RGB pictures for the GUI tests: read BMP files (the artwork) and XWD dumps
(screenshots), cut and compare regions, write PNG. Standard library only."""

import struct
import zlib


class Picture:
    """Rows of (r, g, b) tuples, top row first."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # list of rows

    def pixel(self, x, y):
        return self.pixels[y][x]

    def crop(self, x, y, width, height):
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise ValueError(f"region {x},{y} {width}x{height} outside a {self.width}x{self.height} picture")
        return Picture(width, height, [row[x:x + width] for row in self.pixels[y:y + height]])

    def differences(self, other):
        """Number of pixels that differ from `other` of the same size."""
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError(f"sizes differ: {self.width}x{self.height} and {other.width}x{other.height}")
        return sum(a != b for mine, theirs in zip(self.pixels, other.pixels) for a, b in zip(mine, theirs))

    def __eq__(self, other):
        return isinstance(other, Picture) and self.pixels == other.pixels

    def write_png(self, path):
        raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                      + chunk(b"IEND", b""))


def read_png(path):
    """A PNG as write_png writes it: 8-bit RGB, not interlaced, rows
    without filters."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    position, header, compressed = 8, None, b""
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    if header is None or header[2:] != (8, 2, 0, 0, 0):
        raise ValueError(f"{path}: only 8-bit RGB pictures without interlace are read")
    width, height = header[:2]
    raw = zlib.decompress(compressed)
    stride = 1 + 3 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        if line[0] != 0:
            raise ValueError(f"{path}: row {y} uses a filter")
        rows.append([tuple(line[1 + 3 * x:4 + 3 * x]) for x in range(width)])
    return Picture(width, height, rows)


def read_bmp(path):
    """A 24-bit uncompressed BMP, bottom-up or top-down."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if bits != 24 or compression != 0:
        raise ValueError(f"{path}: only 24-bit uncompressed bitmaps are read")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for line in range(abs(height)):
        start = offset + line * stride
        rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                     for x in range(width)])
    if height > 0:
        rows.reverse()
    return Picture(width, abs(height), rows)


def read_xwd(data, region=None):
    """An X window dump (xwd -silent) of a 24-bit TrueColor screen; only
    `region` (x, y, width, height) of it, if given."""
    header = struct.unpack_from(">25I", data, 0)
    header_size, depth, width, height = header[0], header[3], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red_mask, green_mask, blue_mask, ncolors = header[14], header[15], header[16], header[19]
    if depth != 24 or bits_per_pixel not in (24, 32):
        raise ValueError(f"xwd: depth {depth}, {bits_per_pixel} bits per pixel: need a 24-bit screen")
    pixel_bytes = bits_per_pixel // 8
    start = header_size + ncolors * 12

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    left, top, columns, lines = region or (0, 0, width, height)
    if left < 0 or top < 0 or left + columns > width or top + lines > height:
        raise ValueError(f"region {region} outside the {width}x{height} dump")
    rows = []
    for y in range(top, top + lines):
        line = data[start + y * bytes_per_line + left * pixel_bytes:
                    start + y * bytes_per_line + (left + columns) * pixel_bytes]
        row = []
        for x in range(0, columns * pixel_bytes, pixel_bytes):
            chunk = line[x:x + pixel_bytes]
            v = int.from_bytes(chunk, "little" if byte_order == 0 else "big")
            row.append(((v & red_mask) >> rs, (v & green_mask) >> gs, (v & blue_mask) >> bs))
        rows.append(row)
    return Picture(columns, lines, rows)
