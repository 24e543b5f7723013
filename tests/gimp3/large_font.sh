#!/usr/bin/env bash
# The large font of ../shared/corpus-large opened and exported unchanged
# once in GIMP 3 (large_font.py), under the name the game ships it by,
# with the times printed next to a script that only makes the same layers.
# Exits 77 (skipped) when the font is absent or the Debian 13 root cannot
# be had; 1 when the export is not the same file.
#
#   large_font.sh SOURCE_DIR WORK_DIR LARGE_CORPUS_DIR PLUG_IN_DIR
set -euo pipefail

[[ $# -eq 4 ]] || { echo "usage: $0 SOURCE_DIR WORK_DIR LARGE_CORPUS_DIR PLUG_IN_DIR" >&2; exit 2; }
source_dir=$1 work=$2 large=$3 plug_in=$4
font=$large/strac_SMALLCOMPFONT.sti
[[ -f "$font" ]] || { echo "large_font: skipped: no $font"; exit 77; }

status=0
"$source_dir/scripts/gimp3_root.sh" >/dev/null 2>"$work.root.log" || status=$?
[[ $status -ne 77 ]] || { echo "large_font: $(tail -n 1 "$work.root.log")"; exit 77; }
[[ $status -eq 0 ]] || { cat "$work.root.log" >&2; exit 1; }

rm -rf "$work/files"
mkdir -p "$work/files" "$work/home/.config/GIMP/3.0/plug-ins"
cp "$font" "$work/files/SMALLCOMPFONT.STI"
{ cat "$source_dir/tests/gimp3/large_font.py"
  echo "run_large_font(\"$work/files/SMALLCOMPFONT.STI\", \"$work/files/SMALLCOMPFONT-exported.STI\")"; } >"$work/large_font.run.py"
"$source_dir/scripts/gimp3_root.sh" run --bind "$work" "$work" \
  --bind-ro "$plug_in" "$work/home/.config/GIMP/3.0/plug-ins/file-sti" -- \
  /usr/bin/env HOME="$work/home" timeout -k 10 600 \
  gimp-console-3.0 -i -n --batch-interpreter=python-fu-eval -b - --quit \
  <"$work/large_font.run.py" >"$work/output.txt" 2>&1 || true
grep '^large-font: ' "$work/output.txt" || { cat "$work/output.txt"; exit 1; }
grep -q '^large-font: exported unchanged: \(byte for byte\|the same document\)' "$work/output.txt"
