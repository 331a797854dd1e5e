#!/usr/bin/env python3
"""Writes a TrueType font whose glyphs are plain rectangles, for the glyph
atlas tests: make_rect_font.py OUT.ttf [giants]

One unit is one pixel at a pixel size of 256. Some glyphs are wider than an
atlas row of 512 pixels, two wider than 1024 (one of them last, where an
overflowing row would run past the end of the atlas), and two are larger
than any real font's glyph (one very wide, one very tall). With "giants": five
glyphs of 4000 x 4000, each allowed, together more than an atlas may hold."""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPEM = 256
# character: (width, height) of its rectangle, standing on the baseline
GLYPHS = {
    "A": (100, 200), "a": (60, 120), "b": (90, 180), "c": (200, 150),
    "B": (700, 200), "C": (1100, 200), "z": (2000, 100),
    "E": (5000, 100), "F": (100, 6000),
}


def rectangle(w, h):
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((0, h))
    pen.lineTo((w, h))
    pen.lineTo((w, 0))
    pen.closePath()
    return pen.glyph()


GIANTS = {c: (4000, 4000) for c in "ABCDE"}


def main(out, glyph_set):
    names = {c: "g%02X" % ord(c) for c in glyph_set}
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder([".notdef"] + list(names.values()))
    fb.setupCharacterMap({ord(c): n for c, n in names.items()})
    glyphs = {".notdef": rectangle(10, 10)}
    metrics = {".notdef": (20, 0)}
    for c, (w, h) in glyph_set.items():
        glyphs[names[c]] = rectangle(w, h)
        metrics[names[c]] = (w + 10, 0)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=220, descent=-36)
    fb.setupNameTable({"familyName": "ZorvaRectangles", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=220, sTypoDescender=-36, usWinAscent=220, usWinDescent=36)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main(sys.argv[1], GIANTS if sys.argv[2:] == ["giants"] else GLYPHS)
