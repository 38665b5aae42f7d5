"""The catalog program's icon, a disc with a serif V in front of it, drawn
pixel by pixel: five colours at one character a pixel; the first colour is
None, so the picture's shape mask leaves everything outside the drawing (and
the disc's centre hole) to the desktop."""
import math

COLOURS = [(".", "c None"), ("k", "c #202038"), ("s", "c #c4c8d4"), ("g", "c #e0a428"),
           ("w", "c #ffffff")]


def inside(poly, x, y):
    """Even-odd test of the pixel centre against a polygon."""
    px, py = x + 0.5, y + 0.5
    hit = False
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def disc(x, y):
    cx, cy = 22.0, 24.0
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    r = math.hypot(dx, dy)
    a = math.degrees(math.atan2(-dy, dx)) % 360
    if r > 21.5 or r < 3.5:
        return "."
    if r > 20.5 or r < 4.5:
        return "k"
    if 7.0 < r < 8.0:
        return "k"
    if 12.0 < r < 18.0 and 200 <= a <= 290:
        return "g"
    if 11.0 < r < 19.0 and 30 <= a <= 75:
        return "w"
    return "s"


# The V: a thick left stroke and a hairline right stroke, each with a serif.
THICK = [(33, 5), (44, 5), (52, 35), (50, 44), (45, 44)]
THIN = [(56, 5), (60, 5), (51, 44), (49, 44), (50, 38)]
SERIFS = [[(30, 4), (47, 4), (47, 7), (30, 7)], [(53, 4), (63, 4), (63, 7), (53, 7)]]


def letter(x, y):
    return any(inside(p, x, y) for p in [THICK, THIN] + SERIFS)


def picture(width, height):
    """The rows of the picture, one character of COLOURS a pixel."""
    rows = [[disc(x, y) for x in range(width)] for y in range(height)]
    v = [[letter(x, y) for x in range(width)] for y in range(height)]
    for y in range(height):
        for x in range(width):
            if v[y][x]:
                rows[y][x] = "g"
            elif any(0 <= x + dx < width and 0 <= y + dy < height and v[y + dy][x + dx]
                     for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                rows[y][x] = "k"
    return ["".join(r) for r in rows]
