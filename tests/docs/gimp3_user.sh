#!/bin/sh
# Runs CMD, in the current folder, as a GIMP 3 user of the manual: inside
# the Debian 13 root of scripts/gimp3_root.sh, with a home folder of its own
# under the current folder that holds the plug-in folder FOLDER where
# docs/gimp.md installs it. Exits 77 when the root cannot be had here.
# Usage: gimp3_user.sh SOURCE_DIR FOLDER CMD [ARG...]
source_dir=$1 folder=$2
shift 2
work=$PWD
plug_ins=$work/home/.config/GIMP/3.0/plug-ins
mkdir -p "$plug_ins"
exec "$source_dir/scripts/gimp3_root.sh" run --bind "$work" "$work" --bind-ro "$folder" "$plug_ins/file-sti" -- \
  /usr/bin/env HOME="$work/home" sh -c 'cd "$1" && shift && exec "$@"' sh "$work" "$@"
