#!/usr/bin/env bash
# Builds the plug-in for Windows x64 (dist/StiFormat.8bi, dist/stihost.exe,
# the converter dist/sticonv.exe and dist/sti-tools-windows.zip)
# and natively (dist/native/libStiFormat.so, dist/native/stihost, the
# converter dist/native/sticonv, the GIMP 2.10 plug-in
# dist/native/gimp/file-sti/file-sti, the C interface's libraries
# dist/native/libsti_capi.so and dist/sti_capi.dll, and the GIMP 3 plug-in
# dist/sti-gimp3.zip).
set -euo pipefail
source "$(dirname "$0")/scripts/trees.sh"
"$root/scripts/setup.sh"

configure_release_trees
build_tree native StiFormat stihost sticonv file-sti sti_capi gimp3_plug_in sti_studio
build_tree win StiFormat stihost sticonv windows_zip sti_capi gimp3_zip sti_studio

cat <<MSG

Built:
  $root/dist/StiFormat.8bi        the plug-in (Windows x64)
  $root/dist/stihost.exe          the host program for Windows
  $root/dist/sticonv.exe          the converter for Windows (one file, no DLL beside it)
  $root/dist/sti-tools-windows.zip   StiFormat.8bi, sticonv.exe, INSTALL.txt, the GIMP 3 plug-in and sti-studio.html, for Windows users
  $root/dist/sti-gimp3.zip        the GIMP 3 plug-in (Linux and Windows x64): the folder file-sti/
  $root/dist/sti-studio.html      the browser page: open it in any current desktop browser
  $root/dist/native/libStiFormat.so, $root/dist/native/stihost   native builds
  $root/dist/native/sticonv       the converter: STI to indexed PNG pages and back
  $root/dist/native/gimp/file-sti/file-sti   the GIMP 2.10 plug-in (Linux)
  $root/dist/native/libsti_capi.so, $root/dist/sti_capi.dll   the C interface for front ends in other languages
Install: copy StiFormat.8bi into the editor's Plug-ins folder (for example
Plug-ins/File Formats) and restart the editor.
GIMP: copy the folder dist/native/gimp/file-sti into ~/.config/GIMP/2.10/plug-ins/
(so that ~/.config/GIMP/2.10/plug-ins/file-sti/file-sti is there, executable) and
restart GIMP. Start GIMP once first if it never ran for you: it sets up
~/.config/GIMP/2.10 only when that folder does not exist yet.
GIMP 3: unzip dist/sti-gimp3.zip into ~/.config/GIMP/3.0/plug-ins/ (on Windows
%APPDATA%\GIMP\3.0\plug-ins\), so that .../plug-ins/file-sti/file-sti.py is
there, and restart GIMP.
MSG
