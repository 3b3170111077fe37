#!/usr/bin/env python3
"""Static checks of a Windows binary that cannot run here (32-bit code).

Prints one line per check, "PASS <name>" or "FAIL <name>: reason", and exits non-zero
when any check fails.
"""
import argparse
import re
import struct
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "wininet.dll", "comctl32.dll", "msvcrt.dll", "ws2_32.dll", "shlwapi.dll",
    "uxtheme.dll", "version.dll", "crypt32.dll", "comdlg32.dll", "uuid.dll", "rpcrt4.dll",
}
MACHINES = {"i386": 0x14C, "amd64": 0x8664}
SUBSYSTEMS = {"gui": 2, "console": 3}


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, opt_size, self.characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        dirs = opt + (96 if self.magic == 0x10B else 112)
        count = struct.unpack_from("<I", data, dirs - 4)[0]
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            _, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rsize), raddr))

    def offset(self, rva):
        for vaddr, size, raddr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raddr
        raise ValueError("address outside every section")

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imports(self):
        rva, size = self.directories[1]
        names, pos = [], self.offset(rva) if size else None
        while pos is not None:
            entry = struct.unpack_from("<IIIII", self.data, pos)
            if entry == (0, 0, 0, 0, 0):
                break
            names.append(self.cstring(entry[3]))
            pos += 20
        return names

    def resources(self, type_id, resource_id=None):
        """Raw bytes of every resource of the given numeric type (and id, when given)."""
        rva, size = self.directories[2]
        if not size:
            return []
        root = self.offset(rva)

        def entries(table):
            named, ids = struct.unpack_from("<HH", self.data, table + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, table + 16 + 8 * i)

        def leaves(table):
            for _, target in entries(table):
                if target & 0x80000000:
                    yield from leaves(root + (target & 0x7FFFFFFF))
                else:
                    data_rva, data_size = struct.unpack_from("<II", self.data, root + target)
                    start = self.offset(data_rva)
                    yield self.data[start:start + data_size]

        found = []
        for name, target in entries(root):
            if name & 0x80000000 or name != type_id or not target & 0x80000000:
                continue
            for id_name, id_target in entries(root + (target & 0x7FFFFFFF)):
                if resource_id is None or (not id_name & 0x80000000 and id_name == resource_id):
                    if id_target & 0x80000000:
                        found.extend(leaves(root + (id_target & 0x7FFFFFFF)))
        return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--label", required=True)
    parser.add_argument("--machine", choices=MACHINES, required=True)
    parser.add_argument("--subsystem", choices=SUBSYSTEMS)
    parser.add_argument("--manifest", action="store_true", help="an embedded manifest: asInvoker, DPI-aware")
    parser.add_argument("--system-imports-only", action="store_true")
    parser.add_argument("--resource", action="append", default=[], help="TYPE:ID that must exist (numbers)")
    args = parser.parse_args()

    results = []

    def check(name, ok, reason=""):
        results.append(ok)
        print(f"PASS {args.label} {name}" if ok else f"FAIL {args.label} {name}: {reason}")

    try:
        pe = PeFile(open(args.file, "rb").read())
    except (OSError, ValueError) as error:
        check("is a PE file", False, str(error))
        return 1

    expected_magic = 0x10B if args.machine == "i386" else 0x20B
    check(f"machine {args.machine}", pe.machine == MACHINES[args.machine] and pe.magic == expected_magic,
          f"machine 0x{pe.machine:x}, optional header 0x{pe.magic:x}")
    if args.subsystem:
        check(f"subsystem {args.subsystem}", pe.subsystem == SUBSYSTEMS[args.subsystem], f"subsystem {pe.subsystem}")
    if args.manifest:
        manifests = [m.decode("utf-8", "replace") for m in pe.resources(24)]
        text = manifests[0] if manifests else ""
        check("manifest embedded", bool(manifests), "no RT_MANIFEST resource")
        check("manifest runs as invoker", re.search(r'requestedExecutionLevel\s+level="asInvoker"', text) is not None,
              "no asInvoker execution level")
        check("manifest DPI-aware", re.search(r"<dpiAware[^>]*>\s*true\s*</dpiAware>", text, re.I) is not None,
              "no dpiAware true")
    if args.system_imports_only:
        others = [n for n in pe.imports() if n.lower() not in SYSTEM_DLLS]
        check("imports only Windows system DLLs", not others, ", ".join(others))
    for wanted in args.resource:
        type_id, res_id = (int(x) for x in wanted.split(":"))
        check(f"resource {type_id}:{res_id}", bool(pe.resources(type_id, res_id)), "missing")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
