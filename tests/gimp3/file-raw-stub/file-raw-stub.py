#!/usr/bin/env python3
"""A stand-in for the raw loaders GIMP 3 runs when darktable or RawTherapee
is installed: it registers Sinar's raw extensions ("sti" among them) the
way they do, with no magic, as a raw loader, at the default priority, and
answers every load with a message of its own (the one the GIMP 2.10 stub
gives, kRawStubMessage of tests/gimp/session/scenarios.h), so the session
can tell who got a file."""
import sys

import gi

gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, GLib  # noqa: E402

PROCEDURE = "file-raw-stub-sinar-load"
MESSAGE = "The raw loader stub was asked to open this file."


def run_load(procedure, run_mode, file, metadata, flags, config, data):
    error = GLib.Error.new_literal(GLib.file_error_quark(), MESSAGE, 0)
    return procedure.new_return_values(Gimp.PDBStatusType.EXECUTION_ERROR, error), flags


class RawLoaderStub(Gimp.PlugIn):
    def do_set_i18n(self, name):
        return False

    def do_query_procedures(self):
        return [PROCEDURE]

    def do_create_procedure(self, name):
        procedure = Gimp.LoadProcedure.new(self, name, Gimp.PDBProcType.PLUGIN, run_load, None)
        procedure.set_menu_label("Raw Sinar (stub)")
        procedure.set_documentation("Loads Sinar raw files (test stub)", "Refuses every file.", name)
        procedure.set_attribution("tests", "tests", "2027")
        procedure.set_mime_types("image/x-sinar-raw")
        procedure.set_handles_raw(True)
        procedure.set_extensions("cs1,ia,sti")
        return procedure


Gimp.main(RawLoaderStub.__gtype__, sys.argv)
