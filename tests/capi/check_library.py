#!/usr/bin/env python3
"""Checks the C interface's built library: it exports exactly the entries
its header declares, and it brings its C++ runtime inside. The Linux
library needs only the C library's own objects (libc, libm, the loader);
the Windows one imports only Windows' own DLLs (no libstdc++, libgcc or
winpthreads DLL beside it). Usage: check_library.py HEADER LIBRARY"""
import re
import subprocess
import sys

LINUX_NEEDED = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"}
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "user32.dll", "gdi32.dll", "advapi32.dll"}


def declared(header):
    with open(header, encoding="utf-8") as f:
        text = f.read()
    return sorted(set(re.findall(r"STI_CAPI_API\s[^;{]*?\b(sti_capi_\w+)\s*\(", text)))


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def elf_facts(library):
    symbols = run("nm", "-D", "--defined-only", library)
    names = [line.split()[-1] for line in symbols.splitlines() if line.strip()]
    # Symbols the toolchain adds to every shared object are not ours.
    exports = sorted(n for n in names if not n.startswith("_") or n.startswith("_Z"))
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-d", library))
    return exports, needed, LINUX_NEEDED


def pe_facts(library):
    dump = run("x86_64-w64-mingw32-objdump", "-p", library)
    imports = [name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)", dump, re.M)]
    table = dump.split("[Ordinal/Name Pointer] Table", 1)
    exports = sorted(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", table[1].split("\n\n", 1)[0], re.M)) if len(table) > 1 else []
    return exports, imports, WINDOWS_DLLS


def main():
    header, library = sys.argv[1], sys.argv[2]
    entries = declared(header)
    exports, needed, allowed = (pe_facts if library.lower().endswith(".dll") else elf_facts)(library)
    failures = []
    if not entries:
        failures.append("the header declares no entries")
    if exports != entries:
        failures.append("exports differ from the header: missing %s, extra %s" %
                        (sorted(set(entries) - set(exports)), sorted(set(exports) - set(entries))))
    for name in needed:
        if name not in allowed and not name.startswith("api-ms-win-"):
            failures.append("needs %s" % name)
    for failure in failures:
        print("FAILED:", failure)
    print("%s: %d entries; needs %s; %s" % (library, len(exports), ", ".join(needed),
                                          "all checks passed" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
