#!/bin/sh
# Runs CMD as a GIMP 2.10 user of the manual: in a home folder of its own
# under the current folder, where GIMP 2.10 ran once before the plug-in
# PROGRAM was installed as docs/gimp.md installs it.
# Usage: gimp2_user.sh PROGRAM CMD [ARG...]
program=$1
shift
unset GIMP2_DIRECTORY
export HOME="$PWD/home"
mkdir -p "$HOME"
gimp-console-2.10 -i -b '(gimp-quit 0)' >"$PWD/first-run.txt" 2>&1 || exit 1
mkdir -p ~/.config/GIMP/2.10/plug-ins/file-sti
install -m 755 "$program" ~/.config/GIMP/2.10/plug-ins/file-sti/ || exit 1
exec "$@"
