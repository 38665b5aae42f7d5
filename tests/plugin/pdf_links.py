#!/usr/bin/env python3
"""Lists the Link annotations of a PDF as qpdf reads it, one line each:
page (from 1), the action's type, its URI (or -), the rectangle as
left bottom right top to two decimals, and the border.

    pdf_links.py file.pdf
"""
import json
import subprocess
import sys


def resolve(objects, value):
    while isinstance(value, str) and value.endswith(" R"):
        entry = objects.get("obj:" + value, {})
        value = entry.get("value", entry.get("stream", {}).get("dict"))
    return value


def text(value):
    if isinstance(value, str) and value[:2] in ("u:", "b:"):
        return value[2:]
    return value


def main(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path],
                         check=True, capture_output=True, text=True).stdout
    data = json.loads(out)
    objects = data["qpdf"][1]
    for number, page in enumerate(data["pages"], 1):
        annots = resolve(objects, resolve(objects, page["object"]).get("/Annots", []))
        for ref in annots or []:
            annot = resolve(objects, ref)
            if annot.get("/Subtype") != "/Link":
                continue
            action = resolve(objects, annot.get("/A", {})) or {}
            kind = action.get("/S", "-").lstrip("/")
            uri = text(resolve(objects, action.get("/URI", "-")))
            rect = " ".join("%.2f" % float(resolve(objects, v))
                            for v in resolve(objects, annot["/Rect"]))
            border = " ".join(str(resolve(objects, v))
                              for v in resolve(objects, annot.get("/Border", [])))
            print("%d %s %s [%s] border [%s]" % (number, kind, uri, rect, border))


if __name__ == "__main__":
    main(sys.argv[1])
