#!/usr/bin/env python3
"""Makes the programs' pictures, the .xpm files of this folder, from the
sources beside them: PostScript rendered by Ghostscript, or a drawing in
Python. The programs include the .xpm files from short tables of their own.

  python3 make_pictures.py                 every picture, into this folder
  python3 make_pictures.py NAME.xpm ...    only those
  python3 make_pictures.py --check DIR [NAME.xpm ...]
      makes them in DIR and names every committed picture that differs

To add a picture, add its source (or a page to a source) and a line to
PICTURES, run this, and include the new .xpm from the program's table.
The output depends on nothing but the sources, this script and the
Ghostscript and fonts installed by scripts/install-deps."""
import argparse
import glob
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Printable characters, without the two that need escaping in C and the
# question mark, which would make trigraphs.
CHARS = [chr(c) for c in range(32, 127) if chr(c) not in '"\\?']


def codes(count):
    """The fewest characters a pixel that name `count` colours, and the codes."""
    per_pixel = 1
    while len(CHARS) ** per_pixel < count:
        per_pixel += 1
    result = []
    for number in range(count):
        code = ""
        for _ in range(per_pixel):
            code = CHARS[number % len(CHARS)] + code
            number //= len(CHARS)
        result.append(code)
    return result


def hex_colour(rgb):
    return "c #%02x%02x%02x" % rgb


def rows_of(width, height, owner, names):
    return ["".join(names[owner[y * width + x]] for x in range(width)) for y in range(height)]


class MedianCut:
    """Up to `count` colours chosen by median cut, so every colour is used."""
    device = "ppmraw"

    def __init__(self, count):
        self.count = count

    def __call__(self, width, height, pixels):
        boxes = [list(range(len(pixels)))]

        def spread(box):
            best = (0, 0)
            for channel in range(3):
                values = [pixels[i][channel] for i in box]
                best = max(best, (max(values) - min(values), channel))
            return best

        while len(boxes) < self.count:
            widths = [spread(box) for box in boxes]
            index = max(range(len(boxes)), key=lambda i: (widths[i][0], len(boxes[i])))
            extent, channel = widths[index]
            if extent == 0:
                break
            box = sorted(boxes[index], key=lambda i: pixels[i][channel])
            # Split between two different values, near the middle.
            middle = len(box) // 2
            low = middle
            while low > 0 and pixels[box[low - 1]][channel] == pixels[box[low]][channel]:
                low -= 1
            if low == 0:
                low = middle
                while low < len(box) and pixels[box[low - 1]][channel] == pixels[box[low]][channel]:
                    low += 1
            boxes[index:index + 1] = [box[:low], box[low:]]
        owner = [0] * len(pixels)
        colours = []
        for number, box in enumerate(boxes):
            for i in box:
                owner[i] = number
            colours.append(tuple(round(sum(pixels[i][c] for i in box) / len(box))
                                 for c in range(3)))
        names = codes(len(colours))
        return (list(zip(names, map(hex_colour, colours))),
                rows_of(width, height, owner, names))


class OneBit:
    """Black and white, with symbolic names so that a program can recolour them."""
    device = "pbmraw"

    def __init__(self, black_name, white_name):
        self.symbolic = [black_name, white_name]

    def __call__(self, width, height, pixels):
        names = codes(2)
        colours = [(names[0], "s %s m black c #000000" % self.symbolic[0]),
                   (names[1], "s %s m white c #ffffff" % self.symbolic[1])]
        owner = [0 if p == (0, 0, 0) else 1 for p in pixels]
        return colours, rows_of(width, height, owner, names)


class NearestOf:
    """Every pixel takes the nearest colour of a fixed palette of (code, rgb),
    or (code, rgb, "c None") for the colour that a picture draws where it is
    clear."""
    device = "ppmraw"

    def __init__(self, palette):
        self.palette = palette

    def __call__(self, width, height, pixels):
        def distance(rgb, entry):
            return sum((a - b) ** 2 for a, b in zip(rgb, entry[1]))

        nearest = {}
        for rgb in set(pixels):
            nearest[rgb] = min(range(len(self.palette)),
                               key=lambda i: distance(rgb, self.palette[i]))
        owner = [nearest[p] for p in pixels]
        names = [entry[0] for entry in self.palette]
        return ([(entry[0], entry[2] if len(entry) > 2 else hex_colour(entry[1]))
                 for entry in self.palette],
                rows_of(width, height, owner, names))


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


# The installer splash's inks, and their blends with its paper.
CREAM, INK, NAVY = (244, 239, 226), (26, 26, 36), (33, 56, 107)
RED, BLUE, GREY = (179, 33, 33), (140, 173, 219), (140, 140, 140)
KERNWRIGHT_INKS = list(zip(" .XoO+@#$%&*=-;:", [
    CREAM, INK, NAVY, RED, BLUE, GREY, (255, 255, 255),
    blend(CREAM, INK, 0.25), blend(CREAM, INK, 0.5), blend(CREAM, INK, 0.75),
    blend(CREAM, NAVY, 0.33), blend(CREAM, NAVY, 0.66),
    blend(CREAM, RED, 0.33), blend(CREAM, RED, 0.66),
    blend(CREAM, GREY, 0.5), blend(NAVY, RED, 0.5)]))


class Picture:
    """One .xpm file: made from a page of a PostScript source (`defines` run
    before it), or from a Python source's picture(width, height)."""

    def __init__(self, file, source, width, height, colours=None, page=0, defines=None):
        self.file, self.source = file, source
        self.width, self.height = width, height
        self.colours, self.page, self.defines = colours, page, defines

    def drawn(self):
        return self.source.endswith(".py")

    def rendering(self):
        """What Ghostscript is asked to draw; pictures that share it share one run."""
        return (self.source, self.colours.device, self.width, self.height, self.defines)


CLIP_ART = ["animals", "birds", "borders", "business", "celebrat", "flowers", "food", "shapes",
            "maps", "music", "people", "sports", "transprt", "weather", "tools"]

PICTURES = [
    # The catalog program's splash, and its black and white form for screens
    # of one bit a pixel.
    Picture("qen_splash_colour.xpm", "qen_splash.ps", 494, 234, MedianCut(119)),
    Picture("qen_splash_mono.xpm", "qen_splash.ps", 494, 234, OneBit("iconColor1", "iconColor2"),
            defines="/mono true def"),
    # The catalog program's icon.
    Picture("qen_icon.xpm", "qen_icon.py", 64, 48),
    # The installer's splash.
    Picture("kernwright_splash.xpm", "kernwright_splash.ps", 381, 413,
            NearestOf(KERNWRIGHT_INKS)),
    # The installer's bitmaps, drawn in the widgets' own colours: its command
    # buttons, the mark beside its menu bar, and its icon with the icon's
    # shape (the clear part).
] + [
    Picture("kernwright_%s.xpm" % name, "kernwright_buttons.ps", 64, 64,
            OneBit("foreground", "background"), page=number)
    for number, name in enumerate(["install", "browse", "remove", "list", "download"])
] + [
    Picture("kernwright_menubar.xpm", "kernwright_marks.ps", 32, 32,
            OneBit("foreground", "background")),
    Picture("kernwright_icon.xpm", "kernwright_marks.ps", 64, 48,
            NearestOf([(".", (0, 0, 0)), (" ", (255, 255, 255)), ("-", (0, 255, 0), "c None")]),
            defines="/icon true def"),
] + [
    # The clip-art sets' pictures, one page each, named after their folder on the disc.
    Picture("clipart_%s.xpm" % name, "clipart.ps", 100, 125, MedianCut(64), page=number)
    for number, name in enumerate(CLIP_ART)
]


class Failure(Exception):
    pass


def read_pnm(data):
    fields, pos = [], 0
    wanted = 4 if data[:2] == b'P6' else 3
    while len(fields) < wanted:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    raster = data[pos + 1:]
    if fields[0] == b'P6':
        return width, height, [tuple(raster[i:i + 3]) for i in range(0, width * height * 3, 3)]
    assert fields[0] == b'P4'
    row_bytes = (width + 7) // 8
    pixels = []
    for y in range(height):
        for x in range(width):
            bit = raster[y * row_bytes + x // 8] >> (7 - x % 8) & 1
            pixels.append((0, 0, 0) if bit else (255, 255, 255))
    return width, height, pixels


def render(picture):
    """Every page of the picture's source, as PNM data."""
    # Nothing from the caller's environment may change what Ghostscript draws.
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("GS_OPTIONS", "GS_LIB", "GS_FONTPATH", "GS_DEVICE")}
    with tempfile.TemporaryDirectory() as out:
        command = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                   "-sDEVICE=" + picture.colours.device, "-r72",
                   "-dDEVICEWIDTHPOINTS=%d" % picture.width,
                   "-dDEVICEHEIGHTPOINTS=%d" % picture.height, "-dFIXEDMEDIA",
                   "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                   "-sOutputFile=" + os.path.join(out, "page%03d")]
        if picture.defines:
            command += ["-c", picture.defines]
        command += ["-f", os.path.join(HERE, picture.source)]
        try:
            subprocess.run(command, check=True, env=environment)
        except FileNotFoundError:
            raise Failure("gs (Ghostscript) is not installed; scripts/install-deps installs it")
        except subprocess.CalledProcessError as error:
            raise Failure("Ghostscript failed on %s (status %d)" %
                          (picture.source, error.returncode))
        pages = []
        for name in sorted(os.listdir(out)):
            with open(os.path.join(out, name), "rb") as f:
                pages.append(f.read())
        return pages


def draw(picture):
    spec = importlib.util.spec_from_file_location(picture.source[:-3],
                                                  os.path.join(HERE, picture.source))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.COLOURS, module.picture(picture.width, picture.height)


def xpm(picture, colours, rows):
    per_pixel = len(colours[0][0])
    assert all(len(code) == per_pixel for code, _ in colours)
    assert len({code for code, _ in colours}) == len(colours), picture.file
    assert len(rows) == picture.height, picture.file
    assert all(len(row) == picture.width * per_pixel for row in rows), picture.file
    lines = ['"%d %d %d %d"' % (picture.width, picture.height, len(colours), per_pixel)]
    lines += ['"%s %s"' % colour for colour in colours]
    lines += ['"%s"' % row for row in rows]
    name = os.path.splitext(picture.file)[0]
    return ("/* XPM */\n"
            "/* Made by make_pictures.py from %s; change that and run the script again. */\n"
            "static const char *const %s[] = {\n%s\n};\n" %
            (picture.source, name, ",\n".join(lines)))


def make(pictures, into):
    """Writes the pictures into the folder `into`."""
    renders = {}
    for picture in pictures:
        if picture.drawn():
            colours, rows = draw(picture)
        else:
            key = picture.rendering()
            if key not in renders:
                renders[key] = render(picture)
                used = sum(1 for p in PICTURES if not p.drawn() and p.rendering() == key)
                if len(renders[key]) != used:
                    raise Failure("%s draws %d pages, but PICTURES makes %d pictures of it" %
                                  (picture.source, len(renders[key]), used))
            width, height, pixels = read_pnm(renders[key][picture.page])
            if (width, height) != (picture.width, picture.height):
                raise Failure("%s page %d is %dx%d, not %dx%d" % (
                    picture.source, picture.page + 1, width, height, picture.width, picture.height))
            colours, rows = picture.colours(width, height, pixels)
        with open(os.path.join(into, picture.file), "w") as out:
            out.write(xpm(picture, colours, rows))


def differences(pictures, made):
    """What differs between the committed pictures and those in `made`."""
    problems = []
    for picture in pictures:
        committed = os.path.join(HERE, picture.file)
        if not os.path.exists(committed):
            problems.append("%s is missing; make_pictures.py makes it" % picture.file)
            continue
        with open(committed) as f:
            old = f.read().split("\n")
        with open(os.path.join(made, picture.file)) as f:
            new = f.read().split("\n")
        if old != new:
            line = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b),
                        min(len(old), len(new)))
            problems.append("%s differs from what make_pictures.py makes of %s (from line %d)" %
                            (picture.file, picture.source, line + 1))
    known = {picture.file for picture in PICTURES}
    for path in sorted(glob.glob(os.path.join(HERE, "*.xpm"))):
        if os.path.basename(path) not in known:
            problems.append("%s is made by no line of PICTURES in make_pictures.py" %
                            os.path.basename(path))
    return problems


def main():
    parser = argparse.ArgumentParser(description="Makes the .xpm pictures from their sources.")
    parser.add_argument("--check", metavar="DIR",
                        help="make the pictures in DIR and name those that differ "
                             "from this folder's")
    parser.add_argument("names", nargs="*", metavar="NAME.xpm", help="only these pictures")
    arguments = parser.parse_args()
    by_file = {picture.file: picture for picture in PICTURES}
    unknown = [name for name in arguments.names if name not in by_file]
    if unknown:
        parser.error("no picture named %s" % ", ".join(unknown))
    pictures = [by_file[name] for name in arguments.names] or PICTURES
    try:
        if not arguments.check:
            make(pictures, HERE)
            return 0
        os.makedirs(arguments.check, exist_ok=True)
        make(pictures, arguments.check)
    except Failure as failure:
        print("make_pictures.py: %s" % failure, file=sys.stderr)
        return 1
    problems = differences(pictures, arguments.check)
    for problem in problems:
        print("pictures/%s" % problem, file=sys.stderr)
    if problems:
        print("Run python3 pictures/make_pictures.py and commit the pictures it makes.",
              file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
