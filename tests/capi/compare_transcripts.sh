#!/bin/sh
# Compares what the C interface says of every corpus file through the
# native library and through sti_capi.dll under Wine: the two transcripts
# must be the same line for line.
# Usage: compare_transcripts.sh NATIVE_TRANSCRIPT WINDOWS_TRANSCRIPT WINEPREFIX WINE_RUN CORPUS WORK
# Exits 77 (skipped) without the native tree's program or without corpus files.
native=$1 windows=$2 prefix=$3 wine_run=$4 corpus=$5 work=$6
if [ ! -x "$native" ]; then
  echo "no native transcript program at $native: build the native tree first (capi_transcript)"
  exit 77
fi
if ! ls "$corpus" 2>/dev/null | grep -qi '\.sti$'; then
  echo "no STI files in $corpus"
  exit 77
fi
mkdir -p "$work"
"$native" "$corpus" "$work/native.txt" || exit 1
"$wine_run" "$prefix" "$windows" "$corpus" "$work/windows.txt" || exit 1
if ! cmp -s "$work/native.txt" "$work/windows.txt"; then
  diff "$work/native.txt" "$work/windows.txt" | head -n 40
  echo "the native library and the DLL differ (transcripts in $work)"
  exit 1
fi
echo "the native library and the DLL agree on $(grep -c '^== ' "$work/native.txt") files ($(wc -l <"$work/native.txt") lines)"
