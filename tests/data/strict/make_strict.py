#!/usr/bin/env python3
"""Strict Open XML copies of the corpus's transitional workbooks.

Each package part has the transitional namespaces and relationship types
replaced by their strict forms (ECMA-376 Part 1, strict conformance); the
package's own namespaces, content types, VML and the Office extension
namespaces stay, as Excel writes them in a strict file. Run from the
repository's root: python3 tests/data/strict/make_strict.py
"""
import csv
import os
import zipfile

TRANSITIONAL = "http://schemas.openxmlformats.org/"
STRICT = "http://purl.oclc.org/ooxml/"
PAIRS = [
    ("spreadsheetml/2006/main", "spreadsheetml/main"),
    ("officeDocument/2006/relationships", "officeDocument/relationships"),
    ("officeDocument/2006/extended-properties", "officeDocument/extendedProperties"),
    ("officeDocument/2006/custom-properties", "officeDocument/customProperties"),
    ("officeDocument/2006/docPropsVTypes", "officeDocument/docPropsVTypes"),
    ("officeDocument/2006/sharedTypes", "officeDocument/sharedTypes"),
    ("drawingml/2006/main", "drawingml/main"),
    ("drawingml/2006/spreadsheetDrawing", "drawingml/spreadsheetDrawing"),
    ("drawingml/2006/chartDrawing", "drawingml/chartDrawing"),
    ("drawingml/2006/chart", "drawingml/chart"),
    ("drawingml/2006/picture", "drawingml/picture"),
]
# Relationship types whose strict names differ in more than the base.
TYPES = [
    ("relationships/extended-properties", "relationships/extendedProperties"),
    ("relationships/custom-properties", "relationships/customProperties"),
]


def to_strict(text):
    for old, new in PAIRS:
        text = text.replace(TRANSITIONAL + old, STRICT + new)
    for old, new in TYPES:
        text = text.replace(STRICT + "officeDocument/" + old, STRICT + "officeDocument/" + new)
    return text


def convert(source, target):
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for info in zin.infolist():
            data = zin.read(info.filename)
            if info.filename.endswith((".xml", ".rels", ".vml")):
                data = to_strict(data.decode("utf-8")).encode("utf-8")
            zout.writestr(info.filename, data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.dirname(here)
    with open(os.path.join(data, "MANIFEST.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    for row in rows:
        if row["format"] not in ("xlsx", "xlsm") or row["password"]:
            continue
        path = os.path.join(data, row["path"])
        if os.path.getsize(path) > 150_000:
            continue
        name = os.path.basename(row["path"])
        convert(path, os.path.join(here, name))
        print(name)


if __name__ == "__main__":
    main()
