#!/bin/sh
# Runs CMD as a Linux user of the manual who runs the Windows converter
# under Wine: the current folder holds dist/sticonv.exe (a link to the
# built EXE), and Wine uses the build tree's prefix PREFIX.
# Usage: wine_user.sh PREFIX EXE CMD [ARG...]
prefix=$1 exe=$2
shift 2
mkdir -p dist
ln -sf "$exe" dist/sticonv.exe
export WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml="
exec "$@"
