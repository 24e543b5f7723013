#!/usr/bin/env python3
"""Checks that the native module exports PluginMain and nothing else of its
own. Usage: check_native_exports.py libStiFormat.so"""
import subprocess
import sys

output = subprocess.run(["nm", "-D", "--defined-only", sys.argv[1]], check=True, capture_output=True,
                        text=True).stdout
names = sorted(line.split()[-1] for line in output.splitlines() if line.strip())
# Symbols the toolchain adds to every shared object are not ours.
ours = [n for n in names if not n.startswith("_") or n.startswith("_Z")]
if ours != ["PluginMain"]:
    print("exports:", ours)
    sys.exit(1)
print("PluginMain is the only export")
