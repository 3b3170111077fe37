#!/usr/bin/env python3
"""Checks that every place that shows the product's version shows the project version.

  check_version.py --expected 1.21.0 --program Quillory.exe [--installer setup.exe ...]

The program: its version resource (numbers and texts), the version label of its main
dialog (resource 100), its manifest's assembly version, and the version text compiled
into its code. Each installer: its
own version resource and its file name. Prints "PASS <check>" or "FAIL <check>: reason".
"""
import argparse
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_pe import PeFile  # noqa: E402

RT_DIALOG, RT_VERSION, RT_MANIFEST = 5, 16, 24
VERSION_TEXT = re.compile(rb"(?<=\0)(\d+\.\d+\.\d+)(?=\0)")


def fixed_versions(resource):
    """(file version, product version) of VS_FIXEDFILEINFO, as "a.b.c.d"."""
    at = resource.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None, None
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", resource, at + 8)

    def text(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    return text(file_ms, file_ls), text(product_ms, product_ls)


def string_value(resource, key):
    """A value of the StringFileInfo block (UTF-16 key, padding, UTF-16 value)."""
    text = resource.decode("utf-16-le", "replace")
    found = re.search(re.escape(key) + r"\x00+([^\x00]*)", text)
    return found.group(1) if found else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expected", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--installer", action="append", default=[])
    args = parser.parse_args()
    expected = args.expected
    results = []

    def check(name, actual, wanted):
        ok = actual == wanted
        results.append(ok)
        print(f"PASS version: {name}" if ok else f"FAIL version: {name}: {actual!r}, expected {wanted!r}")

    def check_version_resource(label, pe):
        versions = pe.resources(RT_VERSION)
        resource = versions[0] if versions else b""
        file_version, product_version = fixed_versions(resource)
        check(f"{label} FILEVERSION", file_version, expected + ".0")
        check(f"{label} PRODUCTVERSION", product_version, expected + ".0")
        check(f"{label} FileVersion text", string_value(resource, "FileVersion"), expected)
        check(f"{label} ProductVersion text", string_value(resource, "ProductVersion"), expected)

    data = open(args.program, "rb").read()
    program = PeFile(data)
    check_version_resource("program", program)
    dialogs = program.resources(RT_DIALOG, 100)
    labels = re.findall(r"v\d+\.\d+\.\d+", dialogs[0].decode("utf-16-le", "replace")) if dialogs else []
    check("program dialog label", labels, ["v" + expected])
    manifests = program.resources(RT_MANIFEST)
    identity = re.search(r'<assemblyIdentity[^>]*\sname="Corvanta\.Quillory"[^>]*>',
                         manifests[0].decode("utf-8", "replace")) if manifests else None
    assembly = re.search(r'\sversion="([^"]*)"', identity.group(0)) if identity else None
    check("program manifest assembly version", assembly.group(1) if assembly else None, expected + ".0")
    # The version text of the code (log header, requests, update check) stands alone.
    texts = sorted({m.decode() for m in VERSION_TEXT.findall(data)})
    check("program version text", texts, [expected])

    for path in args.installer:
        name = os.path.basename(path)
        check_version_resource(name, PeFile(open(path, "rb").read()))
        check(f"{name} file name", re.search(r"-(\d+\.\d+\.\d+)-setup", name).group(1)
              if re.search(r"-(\d+\.\d+\.\d+)-setup", name) else name, expected)
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
