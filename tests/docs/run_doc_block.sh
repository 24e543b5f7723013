#!/bin/sh
# Runs a command block of the manual as a user types it: the fenced block
# after the line "<!-- test: NAME -->" in DOC, in a fresh scratch folder
# WORK that holds a copy of the corpus file CORPUS_FILE under the upper-case
# name COPY (as the game ships its files), through RUNNER (a program that
# runs a shell script, for example "sh", or the GIMP 3 root's "run").
# Afterwards each EXPECT file must exist in WORK and not be empty; "+TEXT"
# instead means that the block's output must hold TEXT, "!TEXT" that it
# must not.
# Usage: run_doc_block.sh DOC NAME WORK CORPUS_FILE COPY RUNNER... -- EXPECT...
# Exits 77 (skipped) when the corpus file is absent, or RUNNER exits 77.
doc=$1 name=$2 work=$3 corpus_file=$4 copy=$5
shift 5
runner=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do runner="$runner '$1'"; shift; done
[ $# -gt 0 ] && shift
if [ ! -f "$corpus_file" ]; then
  echo "skipped: no corpus file $corpus_file"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
awk -v marker="<!-- test: $name -->" '
  state == 0 && $0 == marker { state = 1; next }
  state == 1 && /^```/ { state = 2; next }
  state == 1 { exit }
  state == 2 && /^```/ { exit }
  state == 2 { print }' "$doc" >"$work/block.sh"
if [ ! -s "$work/block.sh" ]; then
  echo "run_doc_block: $doc has no block marked $name" >&2
  exit 1
fi
cp "$corpus_file" "$work/$copy"
echo "run_doc_block: running, in $work:"
cat "$work/block.sh"
status=0
(cd "$work" && eval "$runner sh block.sh") >"$work/output.txt" 2>&1 || status=$?
cat "$work/output.txt"
if [ $status -eq 77 ]; then
  echo "skipped: the system the block runs on cannot be had here"
  exit 77
fi
if [ $status -ne 0 ]; then
  echo "run_doc_block: the block ended with status $status" >&2
  exit 1
fi
failed=0
for expect in "$@"; do
  case $expect in
    +*)
      if ! grep -qF -- "${expect#+}" "$work/output.txt"; then
        echo "run_doc_block: the output lacks \"${expect#+}\"" >&2
        failed=1
      fi ;;
    !*)
      if grep -qF -- "${expect#!}" "$work/output.txt"; then
        echo "run_doc_block: the output holds \"${expect#!}\"" >&2
        failed=1
      fi ;;
    *)
      if [ ! -s "$work/$expect" ]; then
        echo "run_doc_block: the block left no $expect" >&2
        failed=1
      fi ;;
  esac
done
exit $failed
