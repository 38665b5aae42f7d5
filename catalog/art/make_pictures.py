#!/usr/bin/env python3
"""Renders the catalog program's pictures with Ghostscript and writes them as
XPM data into ../SplashPictures.cc and ../ClipArtPictures.cc.

  python3 make_pictures.py

The colour splash gets 119 colours at two characters a pixel, the black and
white splash two colours (with the symbolic names iconColor1 and iconColor2),
each clip-art picture 64 colours or fewer at one character a pixel. Colours
are chosen by median cut, so every colour of a picture is used."""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLIP_ART = [  # product name on the disc, its folder on the disc
    ("Clip Art - Animals", "clipart/animals"),
    ("Clip Art - Birds", "clipart/birds"),
    ("Clip Art - Borders and Frames", "clipart/borders"),
    ("Clip Art - Business and Office", "clipart/business"),
    ("Clip Art - Celebrations", "clipart/celebrat"),
    ("Clip Art - Flowers and Plants", "clipart/flowers"),
    ("Clip Art - Food and Drink", "clipart/food"),
    ("Vorel Clip Art Sampler", "clipart/shapes"),
    ("Clip Art - Maps and Flags", "clipart/maps"),
    ("Clip Art - Music", "clipart/music"),
    ("Clip Art - People at Work", "clipart/people"),
    ("Clip Art - Sports and Games", "clipart/sports"),
    ("Clip Art - Transport", "clipart/transprt"),
    ("Clip Art - Weather", "clipart/weather"),
    ("Clip Art - Tools and Technology", "clipart/tools"),
]
# Printable characters, without the two that need escaping in C and the
# question mark, which would make trigraphs.
CHARS = [chr(c) for c in range(32, 127) if chr(c) not in '"\\?']


def render(ps, width, height, device, extra=(), pages=False):
    out = tempfile.mkdtemp()
    pattern = os.path.join(out, "page%02d")
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-r72",
                    "-dDEVICEWIDTHPOINTS=%d" % width, "-dDEVICEHEIGHTPOINTS=%d" % height,
                    "-dFIXEDMEDIA", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                    "-sOutputFile=" + pattern] + list(extra) + ["-f", os.path.join(HERE, ps)],
                   check=True)
    return [os.path.join(out, name) for name in sorted(os.listdir(out))]


def read_pnm(path):
    data = open(path, 'rb').read()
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


def median_cut(pixels, count):
    """Splits the colour cube until there are `count` boxes; returns the box
    index of every pixel and the mean colour of every box."""
    boxes = [list(range(len(pixels)))]
    def spread(box):
        best = (0, 0)
        for channel in range(3):
            values = [pixels[i][channel] for i in box]
            best = max(best, (max(values) - min(values), channel))
        return best
    while len(boxes) < count:
        widths = [spread(box) for box in boxes]
        index = max(range(len(boxes)), key=lambda i: (widths[i][0], len(boxes[i])))
        width, channel = widths[index]
        if width == 0:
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
        colours.append(tuple(round(sum(pixels[i][c] for i in box) / len(box)) for c in range(3)))
    return owner, colours


def xpm(name, width, height, owner, colours, per_pixel, symbolic=None):
    codes = []
    for number in range(len(colours)):
        code = ""
        for _ in range(per_pixel):
            code = CHARS[number % len(CHARS)] + code
            number //= len(CHARS)
        codes.append(code)
    lines = ['"%d %d %d %d",' % (width, height, len(colours), per_pixel)]
    for number, colour in enumerate(colours):
        spec = "c #%02x%02x%02x" % colour
        if symbolic:
            spec = "s %s m %s %s" % (symbolic[number], "black" if colour == (0, 0, 0) else "white",
                                     spec)
        lines.append('"%s %s",' % (codes[number], spec))
    for y in range(height):
        lines.append('"%s",' % "".join(codes[owner[y * width + x]] for x in range(width)))
    return "const char* const %s[] = {\n%s\n    nullptr,\n};\n" % (
        name, "\n".join("    " + line for line in lines))


def header(sources):
    return ("// Made by catalog/art/make_pictures.py from %s; change the\n"
            "// PostScript and run the script again rather than editing the pixels.\n" % sources)


def main():
    colour = read_pnm(render("splash.ps", 494, 234, "ppmraw")[0])
    owner, colours = median_cut(colour[2], 119)
    mono = read_pnm(render("splash.ps", 494, 234, "pbmraw", ["-c", "/mono true def"])[0])
    mono_colours = [(0, 0, 0), (255, 255, 255)]
    mono_owner = [0 if p == (0, 0, 0) else 1 for p in mono[2]]
    with open(os.path.join(HERE, "..", "SplashPictures.cc"), "w") as out:
        out.write(header("splash.ps"))
        out.write('#include "SplashPictures.h"\n\n')
        out.write(xpm("splashColourXpm", 494, 234, owner, colours, 2))
        out.write("\n")
        out.write(xpm("splashMonoXpm", 494, 234, mono_owner, mono_colours, 1,
                      ["iconColor1", "iconColor2"]))

    pages = render("clipart.ps", 100, 125, "ppmraw")
    assert len(pages) == len(CLIP_ART)
    with open(os.path.join(HERE, "..", "ClipArtPictures.cc"), "w") as out:
        out.write(header("clipart.ps"))
        out.write('#include "ClipArt.h"\n\nnamespace {\n\n')
        for number, page in enumerate(pages):
            width, height, pixels = read_pnm(page)
            owner, colours = median_cut(pixels, 64)
            assert len(colours) >= 56, (CLIP_ART[number], len(colours))
            out.write(xpm("picture%02d" % (number + 1), width, height, owner, colours, 1))
            out.write("\n")
        out.write("} // namespace\n\nconst ClipArtPicture clipArtPictures[] = {\n")
        for number, (name, folder) in enumerate(CLIP_ART):
            out.write('    {"%s", "%s", picture%02d},\n' % (name, folder, number + 1))
        out.write("};\n\nconst int clipArtPictureCount = %d;\n" % len(CLIP_ART))


if __name__ == "__main__":
    main()
