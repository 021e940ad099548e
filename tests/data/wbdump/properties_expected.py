#!/usr/bin/python3
"""The document properties of the corpus workbooks as independent readers give
them, in the form of the `property` lines of tools/wbdump (see README.md).

    java ... CustomProps CORPUS_DIR/*/*.xls CORPUS_DIR/biff5/* > custom.txt
    /usr/bin/python3 properties_expected.py CORPUS_DIR custom.txt > properties.tsv

Binary workbooks: olefile 0.46 (Debian python3-olefile), get_metadata(); their
user-defined properties, which olefile does not read, from Apache POI 4.0.1 by
CustomProps.java (blob values, which POI prints as Java object names, left out).
Open XML packages: the core part through openpyxl 3.0.9 (Debian python3-openpyxl,
openpyxl.packaging.core); the extended and custom parts, which openpyxl 3.0.9
does not read, through Python's own zipfile and ElementTree.
"""
import csv
import datetime
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

import olefile
from openpyxl.packaging.core import DocumentProperties

STANDARD = ["title", "subject", "author", "keywords", "comments", "template", "lastsavedby", "revision",
            "lastprinted", "created", "modified", "application", "category", "manager", "company",
            "contentstatus", "version"]
OLE_NAMES = {"title": "title", "subject": "subject", "author": "author", "keywords": "keywords",
             "comments": "comments", "template": "template", "lastsavedby": "last_saved_by",
             "revision": "revision_number", "lastprinted": "last_printed", "created": "create_time",
             "modified": "last_saved_time", "application": "creating_application", "category": "category",
             "manager": "manager", "company": "company", "contentstatus": "content_status",
             "version": "doc_version"}
CORE_NAMES = {"title": "title", "subject": "subject", "author": "creator", "keywords": "keywords",
              "comments": "description", "lastsavedby": "lastModifiedBy", "revision": "revision",
              "lastprinted": "lastPrinted", "created": "created", "modified": "modified", "category": "category",
              "contentstatus": "contentStatus", "version": "version"}


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def as_text(value, codepage):
    if value is None:
        return ""
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%dT%H:%M:%SZ")
    if isinstance(value, bytes):
        value = value.rstrip(b"\0")
        try:
            return value.decode("cp%d" % codepage if codepage and codepage != 65001 else "utf-8")
        except (LookupError, UnicodeDecodeError):
            return value.decode("latin-1")
    # olefile keeps the terminator of UTF-16 texts
    return str(value).rstrip("\0")


def ole_properties(path):
    ole = olefile.OleFileIO(path)
    meta = ole.get_metadata()
    lines = []
    for name in STANDARD:
        codepage = meta.codepage if name in ("title", "subject", "author", "keywords", "comments", "template",
                                               "lastsavedby", "revision", "application") else meta.codepage_doc
        text = as_text(getattr(meta, OLE_NAMES[name]), codepage or 1252)
        if text:
            lines.append((name, text))
    return lines


def rels_target(z, source, rel_suffixes):
    rels_path = posixpath.join(posixpath.dirname(source), "_rels", posixpath.basename(source) + ".rels")
    if rels_path not in z.namelist():
        return None
    for rel in ET.fromstring(z.read(rels_path)):
        if any(rel.get("Type", "").endswith(s) for s in rel_suffixes) and rel.get("TargetMode") != "External":
            target = rel.get("Target")
            path = target.lstrip("/") if target.startswith("/") else posixpath.normpath(
                posixpath.join(posixpath.dirname(source), target))
            return path if path in z.namelist() else None
    return None


def local(tag):
    return tag.rsplit("}", 1)[-1]


def xml_properties(path):
    z = zipfile.ZipFile(path)
    values = {}
    core = rels_target(z, "", ["/metadata/core-properties"])
    if core:
        tree = ET.fromstring(z.read(core))
        present = {local(child.tag) for child in tree}
        props = DocumentProperties.from_tree(tree)
        for name, attr in CORE_NAMES.items():
            value = getattr(props, attr)
            # openpyxl fills in a creator and dates of its own for missing elements
            if value is not None and attr in present:
                values[name] = as_text(value, 65001)
    app = rels_target(z, "", ["/extended-properties", "/extendedProperties"])
    if app:
        for child in ET.fromstring(z.read(app)):
            key = {"Application": "application", "Company": "company", "Manager": "manager",
                   "Template": "template"}.get(local(child.tag))
            if key:
                values[key] = child.text or ""
    lines = [(name, values[name]) for name in STANDARD if values.get(name)]
    custom = rels_target(z, "", ["/custom-properties", "/customProperties"])
    if custom:
        found = []
        for prop in ET.fromstring(z.read(custom)):
            for value in prop:
                found.append((int(prop.get("pid", "0")), prop.get("fmtid", ""), prop.get("name", ""),
                              value.text or ""))
        for pid, fmtid, name, text in sorted(found, key=lambda f: (f[0], f[1])):
            lines.append(("custom:" + name, text))
    return lines


def read_custom(path):
    found, current = {}, None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("#file\t"):
            current = found.setdefault(line[6:], [])
        elif current is not None and "\t[B@" not in line:
            name, value = line.split("\t")[2:4]
            current.append((name, value))
    return found


def main(corpus, custom_path):
    custom = read_custom(custom_path)
    with open(posixpath.join(corpus, "MANIFEST.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    for row in rows:
        fmt, path = row["format"], row["path"]
        if fmt in ("biff5", "biff8"):
            reader = ole_properties
        elif fmt in ("xlsx", "xlsm", "xlsx-strict", "xltx"):
            reader = xml_properties
        else:
            continue
        try:
            lines = reader(posixpath.join(corpus, path))
        except Exception as error:  # a file the reader cannot read is left out
            print("skipped %s: %s" % (path, error), file=sys.stderr)
            continue
        if reader is ole_properties:
            lines += custom.get(posixpath.basename(path), [])
        print("#file\t%s" % path)
        for name, value in lines:
            print("property\t\t%s\t%s" % (name, escape(value)))


main(sys.argv[1], sys.argv[2])
