#!/usr/bin/env python3
"""Checks that the program's folders include one another only downwards, and that
the program's times pass through its one 64-bit calendar helper.

The layers and what each may use are described in ARCHITECTURE.md; this is the same
table in code. A file may include files of its own folder and of the folders listed for
it. Tests, fuzz targets and scripts may include anything and are not checked.

The i686 MinGW runtime's time_t may be 32 bits, which turns every date from 2038-01-19
on into nonsense; core/calendar_time is the one file of the program and its tests that
may use time_t, struct timespec and the C library's functions over them.

Prints "PASS layers" or one "FAIL layers: <file> includes <file>" line per offending
include, then "PASS 64-bit time" or one "FAIL 64-bit time: <file>:<line> ..." line per
use elsewhere, and exits non-zero when there is any failure.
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

# The folders of the program, its demo, bench and tests. The plug-in keeps its own
# 32-bit second counts from FILETIMEs, and the reference service runs on 64-bit Linux.
TIME_FOLDERS = ["app", "browser", "core", "service", "ui", "demo", "bench", "fuzz", "tests"]
TIME_EXEMPT_FOLDERS = {"tests/plugin", "tests/reference_service"}
TIME_HELPER = "core/calendar_time.cpp"
TIME_USE = re.compile(
    r"\b(?:std::)?(?:__)?time(?:32|64)?_t\b"
    r"|\bstd::time\s*\("
    r"|(?<![\w.>])(?:::)?time\s*\(\s*(?:nullptr|NULL|0|&)"
    r"|\b_time(?:32|64)\s*\("
    r"|\b_?(?:localtime|gmtime|mktime|ctime|difftime|mkgmtime)(?:32|64)?(?:_s|_r)?\s*\("
    r"|\b(?:to|from)_time_t\s*\("
    r"|\btimespec\b"
    r"|\b(?:nanosleep|clock_gettime)\s*\("
)
# String and character literals, emptied before comments are cut, so that a "//" inside
# a literal ("http://x") does not hide the rest of the line.
LITERAL = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])\'')


def code_of(line):
    """The line without its literals' contents and its // comment."""
    return LITERAL.sub('""', line).split("//", 1)[0]


def top_folder(path, root):
    parts = path.relative_to(root).parts
    return parts[0] if len(parts) > 1 else None


def time_uses(root):
    """Lines outside the helper that use time_t or the C library's functions over it."""
    uses = []
    for folder in TIME_FOLDERS:
        for source in sorted((root / folder).rglob("*")):
            relative = source.relative_to(root).as_posix()
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file() or relative == TIME_HELPER:
                continue
            if any(relative.startswith(exempt + "/") for exempt in TIME_EXEMPT_FOLDERS):
                continue
            text = source.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                code = code_of(line)
                found = TIME_USE.search(code)
                if found:
                    uses.append(f"{relative}:{number} uses {found.group(0).strip()}")
    return uses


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
    for failure in failures:
        print(f"FAIL layers: {failure}")
    if not failures:
        print("PASS layers")
    uses = time_uses(root)
    for use in uses:
        print(f"FAIL 64-bit time: {use}")
    if not uses:
        print("PASS 64-bit time")
    return 1 if failures or uses else 0


if __name__ == "__main__":
    sys.exit(main())
