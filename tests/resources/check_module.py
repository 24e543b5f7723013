#!/usr/bin/env python3
"""Checks the built Windows module: one export, PluginMain at ordinal 1;
imports only from the system and the C runtime; and the property list,
version block and page dialog, each compared with the values the module
must carry. Usage: check_module.py StiFormat.8bi"""
import struct
import sys

import pefile

LANGUAGE = 1033
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def resource(pe, kind, ident):
    """The bytes and language of resource (kind, ident); kind is a number or a name."""
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        name = str(entry.name) if entry.name is not None else entry.id
        if name != kind:
            continue
        for item in entry.directory.entries:
            if item.id != ident:
                continue
            languages = item.directory.entries
            check(len(languages) == 1, "resource %s %s has one language" % (kind, ident))
            data = languages[0].data.struct
            start = pe.get_offset_from_rva(data.OffsetToData)
            return pe.__data__[start:start + data.Size], languages[0].id
    return None, None


def code(text):
    """A four-character code as stored: first character most significant, little-endian."""
    return text[::-1].encode("ascii")


def expected_pipl():
    """The property list, from the table of properties."""
    def prop(key, value):
        return code("8BIM") + code(key) + struct.pack("<II", 0, len(value)) + value

    name = b"STI (Jagged Alliance 2)"
    properties = [
        prop("kind", b"FIB8"),
        prop("vers", bytes([0x00, 0x00, 0x01, 0x00])),
        prop("name", bytes([23]) + name),
        prop("nabo", bytes([1, 0, 0, 0])),
        prop("8664", b"PluginMain\0\0"),
        prop("mode", bytes([0x70, 0, 0, 0])),
        prop("fmTC", b" ITSMIB8"),
        prop("RdTy", b" ITSMIB8"),
        prop("WrTy", b" ITSMIB8"),
        prop("RdEx", b"STI "),
        prop("WrEx", b"STI "),
        prop("fmtf", bytes([0x3C, 0, 0, 0])),
        prop("mxsz", bytes([0x30, 0x75, 0x30, 0x75])),
        prop("mxch", bytes([0, 0, 1, 0, 1, 0, 4, 0]) + bytes(24)),
    ]
    return bytes([1, 0]) + bytes(4) + bytes([14, 0, 0, 0]) + b"".join(properties)


def check_exports_and_imports(pe):
    symbols = pe.DIRECTORY_ENTRY_EXPORT.symbols
    check([(s.name, s.ordinal) for s in symbols] == [(b"PluginMain", 1)],
          "exports are exactly PluginMain at ordinal 1, not %r" % [(s.name, s.ordinal) for s in symbols])
    allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
    for entry in pe.DIRECTORY_ENTRY_IMPORT:
        dll = entry.dll.decode().lower()
        check(dll in allowed or dll.startswith("api-ms-win-crt-"), "import from %s" % dll)


def check_pipl(pe):
    data, language = resource(pe, "PIPL", 16000)
    check(data is not None, "PIPL 16000 present")
    if data is None:
        return
    want = expected_pipl()
    check(len(want) == 358 and data == want,
          "PIPL bytes (%d): first difference at %s" %
          (len(data), next((i for i in range(min(len(data), len(want))) if data[i] != want[i]), "the end")))
    check(language == LANGUAGE, "PIPL language %s" % language)


def check_version(pe):
    _, language = resource(pe, pefile.RESOURCE_TYPE["RT_VERSION"], 1)
    check(language == LANGUAGE, "version block language %s" % language)
    fixed = pe.VS_FIXEDFILEINFO[0]
    got = (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS,
           fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype,
           fixed.FileDateMS, fixed.FileDateLS)
    check(got == (0x10000, 0, 0x10000, 0, 0, 0, 0x40004, 2, 0, 0, 0), "fixed version info %r" % (got,))
    tables, translations = [], []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            tables = info.StringTable
        elif info.Key == b"VarFileInfo":
            translations = [var.entry for var in info.Var]
    check(len(tables) == 1 and tables[0].LangID.upper() == b"040904B0", "one string table 040904B0")
    if tables:
        entries = tables[0].entries
        keys = [k.decode() for k in entries]
        check(keys == ["FileDescription", "FileVersion", "InternalName", "OriginalFilename", "ProductName",
                       "ProductVersion"], "string keys in order: %r" % keys)
        check(entries.get(b"FileDescription") == b"STCI (Jagged Alliance 2) file format for Photoshop",
              "FileDescription")
        check(entries.get(b"FileVersion") == b"1.0.0.0", "FileVersion")
        check(entries.get(b"ProductVersion") == b"1.0.0.0", "ProductVersion")
        for key in (b"InternalName", b"OriginalFilename", b"ProductName"):
            check(bool(entries.get(key)), "%s is not empty" % key.decode())
    check(translations == [{b"Translation": "0x0409 0x04b0"}], "translation %r" % translations)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def text(self):
        end = self.at
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        value = self.data[self.at:end].decode("utf-16-le")
        self.at = end + 2
        return value

    def name_or_ordinal(self):
        if self.take("H") == 0xFFFF:
            return self.take("H")
        self.at -= 2
        return self.text()

    def align(self):
        self.at = (self.at + 3) & ~3


def check_dialog(pe):
    data, language = resource(pe, pefile.RESOURCE_TYPE["RT_DIALOG"], 1001)
    check(data is not None and language == LANGUAGE, "dialog 1001 in language 1033")
    if data is None:
        return
    r = Reader(data)
    version, signature, help_id, ex_style, style, count = r.take("HHIIIH")
    geometry = r.take("hhhh")
    menu, window_class, title = r.name_or_ordinal(), r.name_or_ordinal(), r.text()
    point_size, weight, italic, charset = r.take("HHBB")
    face = r.text()
    check((version, signature) == (1, 0xFFFF), "an extended template")
    check((help_id, ex_style, style) == (0, 0, 0x80C808C0), "dialog styles %x %x %x" % (help_id, ex_style, style))
    check(geometry == (0, 0, 250, 150), "dialog geometry %r" % (geometry,))
    check((menu, window_class, title) == ("", "", "STI - select page"), "menu, class, caption")
    check((point_size, weight, italic, charset, face) == (8, 0, 0, 1, "MS Shell Dlg"), "font")
    controls = []
    for _ in range(count):
        r.align()
        help_id, ex_style, style = r.take("III")
        x, y, cx, cy = r.take("hhhh")
        ident = r.take("I")
        control_class, text = r.name_or_ordinal(), r.name_or_ordinal()
        extra = r.take("H")
        r.at += extra
        controls.append((ident, control_class, text, (x, y, cx, cy), style, help_id, ex_style))
    want = [
        (1004, 0x82, "Pages:", (7, 7, 100, 8), 0x50020000, 0, 0),
        (1002, 0x83, "", (7, 18, 110, 112), 0x50A10041, 0, 0),
        (1003, "STATIC", "", (125, 18, 118, 112), 0x5000020E, 0, 0),
        (1, 0x80, "OK", (140, 133, 50, 14), 0x50010001, 0, 0),
        (2, 0x80, "Cancel", (195, 133, 50, 14), 0x50010000, 0, 0),
    ]
    for index, (got, expected) in enumerate(zip(controls, want)):
        check(got == expected, "control %d: %r, expected %r" % (index, got, expected))
    check(len(controls) == len(want), "%d controls" % len(controls))


def main():
    pe = pefile.PE(sys.argv[1])
    check(pe.FILE_HEADER.Machine == 0x8664, "an x64 module")
    check(pe.is_dll(), "a DLL")
    check_exports_and_imports(pe)
    check_pipl(pe)
    check_version(pe)
    check_dialog(pe)
    for failure in failures:
        print("FAILED:", failure)
    print("%s: %s" % (sys.argv[1], "all checks passed" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
