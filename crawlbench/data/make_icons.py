#!/usr/bin/env python3
"""Draws crawlbench's 16x16 icons (and its 32x32 program icon) as PNG files
with a transparent background, into the folder of this script.

    python3 crawlbench/data/make_icons.py

The PNGs are what the program ships; the build embeds them. Each icon is a
few shapes on a grid, so a change is a change of a line here.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (128, 128, 128, 255)
LIGHT = (192, 192, 192, 255)
NAVY = (0, 0, 128, 255)
BLUE = (0, 96, 208, 255)
GREEN = (0, 144, 0, 255)
RED = (208, 0, 0, 255)
YELLOW = (240, 200, 0, 255)
ORANGE = (240, 128, 0, 255)


class Canvas:
    def __init__(self, size=16):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def dot(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge:
                    self.dot(x, y, edge)
                elif fill:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, fill=None, edge=None):
        for y in range(self.size):
            for x in range(self.size):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if edge and r - 1 < d <= r:
                    self.dot(x, y, edge)
                elif fill and d <= r - 1:
                    self.dot(x, y, fill)

    def png(self, name):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        head = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


def page(c, x0=2, fill=WHITE):
    """A sheet with a folded corner, 9 wide."""
    c.rect(x0, 1, x0 + 9, 14, fill, GREY)
    c.line(x0 + 6, 1, x0 + 9, 4, GREY)
    for y in (5, 7, 9, 11):
        c.line(x0 + 2, y, x0 + 7, y, LIGHT)


def magnifier(c, x, y):
    c.disc(x, y, 4, fill=(210, 235, 255, 255), edge=NAVY)
    c.line(x + 3, y + 3, x + 6, y + 6, NAVY)
    c.line(x + 4, y + 3, x + 6, y + 5, NAVY)


def cross(c, x, y, r, col):
    for d in (0, 1):
        c.line(x - r + d, y - r, x + r + d - 1, y + r - 1, col)
        c.line(x + r - 1 + d - 1, y - r, x - r + d, y + r - 1, col)


def down_arrow(c, x, y, col):
    c.rect(x - 1, y - 5, x + 1, y, col, col)
    for i in range(4):
        c.line(x - 3 + i, y + i, x + 3 - i, y + i, col)


def icons():
    out = {}
    # Site tree (images 0, 1, 2): not explored, being explored, explored.
    c = Canvas(); page(c); out["tree0.png"] = c
    c = Canvas(); page(c); c.disc(11, 11, 4, fill=YELLOW, edge=ORANGE); c.line(11, 9, 11, 11, BLACK); c.line(11, 11, 13, 11, BLACK); out["tree1.png"] = c
    c = Canvas(); page(c); c.line(8, 10, 10, 12, GREEN); c.line(8, 11, 10, 13, GREEN); c.line(10, 12, 14, 7, GREEN); c.line(10, 13, 14, 8, GREEN); out["tree2.png"] = c
    # File list (image 4): a file with a blue band.
    c = Canvas(); page(c); c.rect(4, 10, 9, 12, BLUE, BLUE); out["list4.png"] = c
    # Toolbar buttons, by command id.
    c = Canvas(); page(c, 1); c.rect(9, 9, 15, 11, GREEN, GREEN); c.rect(11, 7, 13, 13, GREEN, GREEN); out["tool1009.png"] = c
    c = Canvas(); c.disc(7, 7, 7, fill=(210, 235, 255, 255), edge=BLUE); c.line(0, 7, 14, 7, BLUE); c.line(7, 0, 7, 14, BLUE); c.line(3, 3, 11, 3, BLUE); c.line(3, 11, 11, 11, BLUE); out["tool32771.png"] = c
    c = Canvas(); page(c, 1); cross(c, 12, 11, 3, RED); out["tool1033.png"] = c
    c = Canvas(); c.disc(7, 7, 7, fill=RED, edge=(128, 0, 0, 255)); c.rect(4, 6, 10, 8, WHITE, WHITE); out["tool32783.png"] = c
    c = Canvas(); c.disc(5, 5, 5, fill=(210, 235, 255, 255), edge=BLUE); c.line(0, 5, 10, 5, BLUE); magnifier(c, 10, 10); out["tool32775.png"] = c
    c = Canvas(); c.rect(1, 13, 14, 14, GREY, GREY); down_arrow(c, 7, 7, GREEN); out["tool1015.png"] = c
    c = Canvas(); page(c); cross(c, 7, 8, 4, RED); out["tool1018.png"] = c
    c = Canvas(); c.rect(1, 13, 14, 14, GREY, GREY); down_arrow(c, 7, 7, GREY); cross(c, 11, 5, 3, RED); out["tool32780.png"] = c
    c = Canvas(); page(c, 1); magnifier(c, 9, 8); out["tool32774.png"] = c
    c = Canvas(); c.disc(7, 7, 7, fill=LIGHT, edge=GREY); c.disc(7, 7, 3, fill=WHITE, edge=GREY)
    for x, y in ((7, 0), (7, 14), (0, 7), (14, 7), (2, 2), (12, 12), (2, 12), (12, 2)):
        c.rect(x - 1 if x else 0, y - 1 if y else 0, min(x + 1, 15), min(y + 1, 15), GREY, GREY)
    out["tool32772.png"] = c
    c = Canvas(); c.disc(7, 7, 7, fill=BLUE, edge=NAVY); c.rect(6, 6, 8, 11, WHITE, WHITE); c.rect(6, 3, 8, 4, WHITE, WHITE); out["tool57664.png"] = c
    # The program: a spider on its web.
    c = Canvas(32)
    for r in (5, 9, 13):
        c.disc(15.5, 15.5, r, edge=LIGHT)
    for a, b in ((0, 0), (31, 31), (0, 31), (31, 0), (15, 0), (15, 31), (0, 15), (31, 15)):
        c.line(15, 15, a, b, LIGHT)
    for dx in (-1, 1):
        for k, dy in enumerate((-5, -1, 3, 7)):
            c.line(15 + dx * 3, 14 + k, 15 + dx * 10, 14 + dy, BLACK)
    c.disc(15.5, 12, 3, fill=NAVY, edge=BLACK)
    c.disc(15.5, 18, 5, fill=NAVY, edge=BLACK)
    c.dot(14, 11, RED); c.dot(17, 11, RED)
    out["program.png"] = c
    return out


if __name__ == "__main__":
    for name, canvas in icons().items():
        canvas.png(name)
