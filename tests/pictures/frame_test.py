#!/usr/bin/env python3
"""The catalog program's About picture as it is committed: its words and
drawing stay inside the frame, clear of its lines. Read from the one-bit
form of the picture, where every ink is black: the frame's lines are the
rows and columns near the edges that are ink almost end to end."""
import os
import re
import unittest

SOURCE = os.environ.get("QEN_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Room, in pixels, between the inner frame line and anything drawn inside.
CLEARANCE = 4


def read_xpm(path):
    """Width, height and rows of booleans (True: ink) of a two-colour XPM."""
    with open(path) as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, count, per_pixel = map(int, strings[0].split()[:4])
    ink = {line[:per_pixel]: "black" in line[per_pixel:] for line in strings[1:1 + count]}
    rows = strings[1 + count:1 + count + height]
    return width, height, [[ink[row[x:x + per_pixel]]
                            for x in range(0, width * per_pixel, per_pixel)] for row in rows]


def frame_lines(lines, length):
    """Of (index, pixels) lines taken from an edge inward, the indexes of
    those that are ink over at least nine tenths of their length."""
    return [i for i, line in lines if sum(line) >= 0.9 * length]


class AboutPicture(unittest.TestCase):
    def test_everything_drawn_stays_inside_the_frame(self):
        width, height, pixels = read_xpm(os.path.join(SOURCE, "pictures", "qen_splash_mono.xpm"))
        columns = [[pixels[y][x] for y in range(height)] for x in range(width)]
        near = 20
        found = {
            "left": frame_lines([(x, columns[x]) for x in range(near)], height),
            "right": frame_lines([(x, columns[x]) for x in range(width - 1, width - near, -1)],
                                 height),
            "top": frame_lines([(y, pixels[y]) for y in range(near)], width),
            "bottom": frame_lines([(y, pixels[y]) for y in range(height - 1, height - near, -1)],
                                  width),
        }
        for side, lines in found.items():
            self.assertGreaterEqual(len(lines), 2, "%s: the frame's two lines" % side)
        frame_columns = set(found["left"] + found["right"])
        frame_rows = set(found["top"] + found["bottom"])
        left, right = found["left"][-1] + CLEARANCE, found["right"][-1] - CLEARANCE
        top, bottom = found["top"][-1] + CLEARANCE, found["bottom"][-1] - CLEARANCE

        astray = [(x, y) for y in range(height) for x in range(width)
                  if pixels[y][x] and x not in frame_columns and y not in frame_rows and
                  not (left < x < right and top < y < bottom)]
        self.assertEqual(astray[:10], [],
                         "%d pixels of ink on or against the frame (x, y)" % len(astray))


if __name__ == "__main__":
    unittest.main(verbosity=2)
