#!/usr/bin/env bash
# Opens STI files with the GIMP 3 plug-in in the Debian 13 root of
# scripts/gimp3_root.sh, headless, prints each image's mode, size, layers
# and parasites, exports it unchanged and says whether the export is the
# same file byte for byte (a first harness; not yet part of the tests).
#
#   gimp/gimp3/open_in_root.sh FILE...
#
# The plug-in folder (this folder's Python and dist/native/libsti_capi.so)
# and copies of the files go into a scratch home inside the root, removed
# again on exit. Exits 77 when the root cannot be made here.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
library=$here/dist/native/libsti_capi.so
[[ $# -gt 0 ]] || { echo "usage: $0 FILE..." >&2; exit 2; }
[[ -f "$library" ]] || { echo "open_in_root: build $library first (./build.sh)" >&2; exit 1; }

target=$("$here/scripts/gimp3_root.sh")
scratch_name=sti-scratch.$$
scratch=$target/root/$scratch_name
trap 'rm -rf "$scratch"' EXIT
plug_in=$scratch/home/.config/GIMP/3.0/plug-ins/file-sti
mkdir -p "$plug_in" "$scratch/files"
install -m 755 "$here/gimp/gimp3/file-sti.py" "$plug_in/"
install -m 644 "$here/gimp/gimp3/sti_capi.py" "$here/gimp/gimp3/sti_export.py" "$library" "$plug_in/"
mkdir -p "$scratch/exported"
for file in "$@"; do cp "$file" "$scratch/files/"; done

"$here/scripts/gimp3_root.sh" run /usr/bin/env HOME="/root/$scratch_name/home" \
  gimp-console-3.0 -i -n --batch-interpreter=python-fu-eval -b - --quit <<EOF
import os
import gi
gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio
folder = "/root/$scratch_name/files"
for name in sorted(os.listdir(folder)):
    try:
        image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(os.path.join(folder, name)))
    except Exception as error:
        image, reason = None, error
    else:
        reason = "gimp-file-load failed (its message is above)"
    if image is None:
        print("FAILED", name, reason)
        continue
    layers = image.get_layers()
    print("OPENED", name, image.get_base_type().value_nick, image.get_width(), "x", image.get_height(),
          len(layers), "layers; top:", layers[0].get_name(), layers[0].get_offsets()[1:],
          "parasites:", " ".join(image.get_parasite_list()))
    # GIMP picks the export procedure by the name only.
    exported = "/root/$scratch_name/exported/" + name
    if not name.lower().endswith(".sti"):
        exported += ".sti"
    try:
        saved = Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(exported), None)
    except Exception as error:
        saved, reason = False, error
    else:
        reason = "gimp-file-save failed"
    if not saved:
        print("EXPORT FAILED", name, reason)
    else:
        with open(exported, "rb") as a, open(os.path.join(folder, name), "rb") as b:
            print("EXPORTED", name, "byte for byte" if a.read() == b.read() else "with other bytes")
    image.delete()
EOF
