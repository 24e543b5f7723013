#!/usr/bin/env python3
"""Checks the GIMP 3 plug-in's zips as a user unpacks them: dist/sti-gimp3.zip
holds exactly the folder file-sti/ (file-sti.py executable, its modules,
libsti_capi.so and sti_capi.dll), every file the one the build made, and
dist/sti-tools-windows.zip holds the same folder, file for file.

    check_package.py GIMP3_ZIP WINDOWS_ZIP PLUG_IN_SOURCE_DIR SO DLL
"""
import os
import stat
import sys
import zipfile

FOLDER = "file-sti/"
PROGRAM = "file-sti.py"
MODULES = ("colormap_fill.py", "sti_capi.py", "sti_export.py")
# A zip entry made on a Unix system keeps its mode in the high 16 bits.
UNIX = 3


def folder_entries(archive):
    """name -> (mode, bytes) of every file under file-sti/ in the zip."""
    entries = {}
    for info in archive.infolist():
        if not info.filename.startswith(FOLDER) or info.is_dir():
            continue
        mode = info.external_attr >> 16 if info.create_system == UNIX else 0
        entries[info.filename[len(FOLDER):]] = (mode, archive.read(info))
    return entries


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


def check(gimp3_zip, windows_zip, source, so, dll):
    problems = []
    expected = {name: read(os.path.join(source, name)) for name in (PROGRAM,) + MODULES}
    expected["libsti_capi.so"] = read(so)
    expected["sti_capi.dll"] = read(dll)
    with zipfile.ZipFile(gimp3_zip) as archive:
        outside = [n for n in archive.namelist() if not n.startswith(FOLDER)]
        if outside:
            problems.append("%s holds files outside %s: %s" % (gimp3_zip, FOLDER, outside))
        gimp3 = folder_entries(archive)
    if sorted(gimp3) != sorted(expected):
        problems.append("%s holds %s, not %s" % (gimp3_zip, sorted(gimp3), sorted(expected)))
    for name, (mode, data) in gimp3.items():
        if name in expected and data != expected[name]:
            problems.append("%s: %s is not the built file" % (gimp3_zip, name))
        executable = bool(mode & stat.S_IXUSR) and bool(mode & stat.S_IXOTH)
        if (name == PROGRAM) != executable or not mode & stat.S_IRUSR:
            problems.append("%s: %s has mode %o" % (gimp3_zip, name, mode))
    with zipfile.ZipFile(windows_zip) as archive:
        windows = folder_entries(archive)
    if windows != gimp3:
        problems.append("%s does not hold the same %s as %s" % (windows_zip, FOLDER, gimp3_zip))
    return problems


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(*argv[1:])
    for problem in problems:
        print("check_package:", problem, file=sys.stderr)
    if not problems:
        print("check_package: both zips hold %s with its %d files, %s executable"
              % (FOLDER, len(MODULES) + 3, PROGRAM))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
