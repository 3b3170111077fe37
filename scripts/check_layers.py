#!/usr/bin/env python3
"""Checks that the program's folders include one another only downwards.

The layers and what each may use are described in ARCHITECTURE.md; this is the same
table in code. A file may include files of its own folder and of the folders listed for
it. Tests, fuzz targets and scripts may include anything and are not checked.

Prints "PASS layers" or one "FAIL layers: <file> includes <file>" line per offending
include, and exits non-zero when there is any.
"""
import pathlib
import re
import sys

# Folder -> the other folders its files may include.
ALLOWED = {
    "core": set(),
    "resources": set(),
    "service": {"core"},
    "browser": {"core"},
    "ui": {"core", "service", "browser", "resources"},
    "app": {"core", "service", "browser", "ui", "resources"},
    # The demo build wraps the whole program, as the test builds do.
    "demo": {"core", "service", "browser", "ui", "app", "resources"},
    "bench": set(),
    # The plug-in shares no code with the program; the reference service is its own
    # program on Linux.
    "plugin": set(),
    # The installer's helper plug-in: the handle owners, and the program's ids it looks for.
    "installer": {"core", "resources"},
    "reference_service": set(),
}
SOURCE_SUFFIXES = {".h", ".cpp", ".rc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def top_folder(path, root):
    parts = path.relative_to(root).parts
    return parts[0] if len(parts) > 1 else None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    failures = []
    for folder, allowed in ALLOWED.items():
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            text = source.read_text(encoding="utf-8", errors="replace")
            for name in INCLUDE.findall(text):
                # A name with a folder is relative to the root; a bare name is a
                # neighbour in the same folder.
                target = (root / name) if "/" in name else (source.parent / name)
                target_folder = top_folder(target.resolve(), root) if target.exists() else None
                if target_folder is None or target_folder == folder:
                    continue
                if target_folder in ALLOWED and target_folder not in allowed:
                    failures.append(f"{source.relative_to(root)} includes {target.resolve().relative_to(root)}")
    if failures:
        for failure in failures:
            print(f"FAIL layers: {failure}")
        return 1
    print("PASS layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
