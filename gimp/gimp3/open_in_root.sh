#!/usr/bin/env bash
# Opens STI files with the GIMP 3 plug-in in the Debian 13 root of
# scripts/gimp3_root.sh, headless, and prints each image's mode, size,
# layers and parasites (a first harness; not yet part of the tests).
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
install -m 644 "$here/gimp/gimp3/sti_capi.py" "$library" "$plug_in/"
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
        print("FAILED", name, error)
        continue
    layers = image.get_layers()
    print("OPENED", name, image.get_base_type().value_nick, image.get_width(), "x", image.get_height(),
          len(layers), "layers; top:", layers[0].get_name(), layers[0].get_offsets()[1:],
          "parasites:", " ".join(image.get_parasite_list()))
    image.delete()
EOF
