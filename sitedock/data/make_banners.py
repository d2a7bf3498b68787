#!/usr/bin/env python3
"""Draws sitedock's six banners, ad_0.gif .. ad_5.gif: 272 x 60 animated
GIFs, each advertising one program of the suite. Pure Python (a 5 x 7
bitmap font and a GIF LZW encoder), so the pictures can be redrawn
anywhere: python3 make_banners.py [FOLDER]."""
import struct
import sys

WIDTH, HEIGHT = 272, 60
FRAMES = 4
DELAY_CS = 35  # hundredths of a second between frames

# 5 x 7 glyphs: seven rows of five, "#" is ink, rows separated by "/".
GLYPHS = {
    "A": ".###./#...#/#...#/#####/#...#/#...#/#...#",
    "B": "####./#...#/#...#/####./#...#/#...#/####.",
    "C": ".###./#...#/#..../#..../#..../#...#/.###.",
    "D": "####./#...#/#...#/#...#/#...#/#...#/####.",
    "E": "#####/#..../#..../####./#..../#..../#####",
    "F": "#####/#..../#..../####./#..../#..../#....",
    "G": ".###./#...#/#..../#.###/#...#/#...#/.####",
    "H": "#...#/#...#/#...#/#####/#...#/#...#/#...#",
    "I": ".###./..#../..#../..#../..#../..#../.###.",
    "J": "..###/...#./...#./...#./...#./#..#./.##..",
    "K": "#...#/#..#./#.#../##.../#.#../#..#./#...#",
    "L": "#..../#..../#..../#..../#..../#..../#####",
    "M": "#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#",
    "N": "#...#/##..#/#.#.#/#..##/#...#/#...#/#...#",
    "O": ".###./#...#/#...#/#...#/#...#/#...#/.###.",
    "P": "####./#...#/#...#/####./#..../#..../#....",
    "Q": ".###./#...#/#...#/#...#/#.#.#/#..#./.##.#",
    "R": "####./#...#/#...#/####./#.#../#..#./#...#",
    "S": ".####/#..../#..../.###./....#/....#/####.",
    "T": "#####/..#../..#../..#../..#../..#../..#..",
    "U": "#...#/#...#/#...#/#...#/#...#/#...#/.###.",
    "V": "#...#/#...#/#...#/#...#/#...#/.#.#./..#..",
    "W": "#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#.",
    "X": "#...#/#...#/.#.#./..#../.#.#./#...#/#...#",
    "Y": "#...#/#...#/.#.#./..#../..#../..#../..#..",
    "Z": "#####/....#/...#./..#../.#.../#..../#####",
    " ": "...../...../...../...../...../...../.....",
    ",": "...../...../...../...../.##../..#../.#...",
    ".": "...../...../...../...../...../.##../.##..",
    "-": "...../...../...../.###./...../...../.....",
    ">": ".#.../..#../...#./....#/...#./..#../.#...",
}
FONT = {ch: "".join(rows.split("/")).replace(".", " ") for ch, rows in GLYPHS.items()}
assert all(len(g) == 35 for g in FONT.values())

# Per banner: file, title, tag line, background, title and tag colours.
BANNERS = [
    ("ad_0.gif", "SITEDOCK", "SITES BY CATEGORY, ONE CLICK AWAY", 0x1F4E99, 0xFFFFFF, 0xFFD24A),
    ("ad_1.gif", "QUERYHOUND", "ONE QUERY, TWELVE SEARCH ENGINES", 0x7A1E1E, 0xFFFFFF, 0xFFC27A),
    ("ad_2.gif", "LISTBLAST", "SUBMIT YOUR SITE EVERYWHERE", 0x1E6B3A, 0xFFFFFF, 0xBDF5A8),
    ("ad_3.gif", "CRAWLBENCH", "EXPLORE SITES, HARVEST FILES", 0x3D2A6E, 0xFFFFFF, 0xD8C4FF),
    ("ad_4.gif", "SUBMITPAD", "YOUR SITE DATA, FIELD BY FIELD", 0x0F6270, 0xFFFFFF, 0xA8F0F5),
    ("ad_5.gif", "RANGEPROBE", "FIND THE HOSTS IN AN IP RANGE", 0x2B2B2B, 0x7CFC7C, 0xE0E0E0),
]

BG, TITLE, TAG, BORDER, ARROW = range(5)
PALETTE_BITS = 3  # 8 colours


def draw_text(img, text, x, y, scale, colour):
    for ch in text:
        glyph = FONT[ch]
        for row in range(7):
            for col in range(5):
                if glyph[row * 5 + col] != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px, py = x + col * scale + dx, y + row * scale + dy
                        if 0 <= px < WIDTH and 0 <= py < HEIGHT:
                            img[py * WIDTH + px] = colour
        x += 6 * scale


def frame(title, tag, n):
    img = [BG] * (WIDTH * HEIGHT)
    for x in range(WIDTH):
        img[x] = img[(HEIGHT - 1) * WIDTH + x] = BORDER
    for y in range(HEIGHT):
        img[y * WIDTH] = img[y * WIDTH + WIDTH - 1] = BORDER
    draw_text(img, title, 12, 8, 3, TITLE)
    draw_text(img, tag, 12, 41, 1, TAG if n % 2 == 0 else TITLE)
    # Arrows marching to the right: "click me".
    for i in range(3):
        draw_text(img, ">", 214 + i * 14 + (n % FRAMES) * 3, 12, 2, ARROW if i <= n % 3 else BORDER)
    return img


def lzw(pixels, min_size):
    """GIF LZW: codes of growing width, packed little-endian into bytes."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0

    def put(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, eoi + 1, min_size + 1

    table, next_code, size = fresh()
    put(clear, size)
    prefix = (pixels[0],)
    for p in pixels[1:]:
        cand = prefix + (p,)
        if cand in table:
            prefix = cand
            continue
        put(table[prefix], size)
        if next_code < 4095:
            table[cand] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            put(clear, size)
            table, next_code, size = fresh()
        prefix = (p,)
    put(table[prefix], size)
    put(eoi, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\x00")


def gif(title, tag, colours):
    palette = colours + [0x000000] * ((1 << PALETTE_BITS) - len(colours))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0x80 | (PALETTE_BITS - 1) << 4 | (PALETTE_BITS - 1), 0, 0)
    for c in palette:
        out += bytes([(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF])
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for n in range(FRAMES):
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x04, DELAY_CS, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        min_size = max(2, PALETTE_BITS)
        out += bytes([min_size]) + sub_blocks(lzw(frame(title, tag, n), min_size))
    out += b"\x3B"
    return bytes(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, title, tag, bg, ink, tag_ink in BANNERS:
        data = gif(title, tag, [bg, ink, tag_ink, 0xC0C0C0, 0xFFE066])
        with open(f"{folder}/{name}", "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
