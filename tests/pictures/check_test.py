#!/usr/bin/env python3
"""The pictures check on a copy of the pictures folder: it fails, naming the
picture, when a committed .xpm is not what its source makes, and nothing
from the caller's environment changes what it makes."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QEN_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def swap(row):
    """The row with its sixth character changed."""
    return row[:5] + ("#" if row[5] != "#" else "$") + row[6:]


class Check(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pictures-")
        self.addCleanup(shutil.rmtree, self.tmp)
        self.folder = os.path.join(self.tmp, "pictures")
        shutil.copytree(os.path.join(SOURCE, "pictures"), self.folder)

    def check(self, *names, environment=None):
        result = subprocess.run(
            [sys.executable, os.path.join(self.folder, "make_pictures.py"),
             "--check", os.path.join(self.tmp, "made")] + list(names),
            capture_output=True, text=True, timeout=240, env=environment)
        return result.returncode, result.stderr

    def read(self, name):
        with open(os.path.join(self.folder, name)) as f:
            return f.read()

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w") as f:
            f.write(text)

    def test_a_changed_picture_is_named_and_only_it(self):
        self.assertEqual(self.check("qen_icon.xpm", "clipart_music.xpm"), (0, ""))
        # One pixel of the picture's last row takes another colour; the file
        # ends with that row, "};" and an empty line.
        lines = self.read("clipart_music.xpm").split("\n")
        row = len(lines) - 3
        lines[row] = swap(lines[row])
        self.write("clipart_music.xpm", "\n".join(lines))

        status, errors = self.check("qen_icon.xpm", "clipart_music.xpm")
        self.assertEqual(status, 1)
        self.assertIn("pictures/clipart_music.xpm differs", errors)
        self.assertIn("(from line %d)" % (row + 1), errors)
        self.assertNotIn("qen_icon.xpm", errors)

    def test_a_missing_picture_and_one_nothing_makes_are_named(self):
        os.remove(os.path.join(self.folder, "qen_icon.xpm"))
        shutil.copy(os.path.join(self.folder, "clipart_birds.xpm"),
                    os.path.join(self.folder, "clipart_owls.xpm"))
        status, errors = self.check("qen_icon.xpm")
        self.assertEqual(status, 1)
        self.assertIn("pictures/qen_icon.xpm is missing", errors)
        self.assertIn("pictures/clipart_owls.xpm is made by no line of PICTURES", errors)

    def test_a_page_without_a_line_is_named(self):
        self.write("clipart.ps", self.read("clipart.ps") + "(Extra) caption frame showpage\n")
        status, errors = self.check("clipart_music.xpm")
        self.assertEqual(status, 1)
        self.assertIn("clipart.ps draws 16 pages, but PICTURES makes 15 pictures of it", errors)

    def test_ghostscript_options_of_the_caller_change_nothing(self):
        environment = dict(os.environ, GS_OPTIONS="-dLastPage=2 -dTextAlphaBits=1 -r150")
        self.assertEqual(self.check("clipart_music.xpm", environment=environment), (0, ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
