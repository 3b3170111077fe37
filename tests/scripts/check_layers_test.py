#!/usr/bin/env python3
"""The 64-bit time rule of scripts/check_layers.py over one line at a time: the lines it
must refuse outside core/calendar_time, and the ones it must let pass."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import check_layers  # noqa: E402

REFUSED = [
    "std::time_t t = 0;",
    "auto t = std::chrono::system_clock::to_time_t(now);",
    "auto p = std::chrono::system_clock::from_time_t(t);",
    "struct timespec ts{};",
    "nanosleep(&ts, nullptr);",
    "clock_gettime(CLOCK_MONOTONIC, &ts);",
    'const char* url = "http://x"; std::time_t t = 0;',
    "char c = '/'; c = '/'; std::time_t t = 0;",
    "std::tm* parts = localtime(&t);",
]
ALLOWED = [
    "std::this_thread::sleep_for(std::chrono::milliseconds(300));",
    "// std::time_t in a comment",
    'Log("time_t and timespec in a message");',
    'const char* url = "http://x"; int n = 0;',
    "int runtime(int);",
]


def uses_of(line):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "core").mkdir()
        (root / "core" / "calendar_time.cpp").write_text("std::time_t allowed_here;\n")
        (root / "core" / "sample.cpp").write_text(line + "\n")
        return check_layers.time_uses(root)


class TimeRule(unittest.TestCase):
    def test_refused_lines(self):
        for line in REFUSED:
            with self.subTest(line=line):
                self.assertEqual(len(uses_of(line)), 1, line)

    def test_allowed_lines(self):
        for line in ALLOWED:
            with self.subTest(line=line):
                self.assertEqual(uses_of(line), [], line)


if __name__ == "__main__":
    unittest.main()
