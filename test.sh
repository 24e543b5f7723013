#!/usr/bin/env bash
# Builds everything and runs every test: native (plain, and with address and
# undefined-behaviour sanitizers), Windows under Wine and Xvfb, and bounded
# fuzzing runs. Ends with CTest's summary; non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/scripts/trees.sh"
"$root/scripts/setup.sh"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
configure_release_trees
configure_tree asan -DCMAKE_BUILD_TYPE=Debug -DSTI_TEST_PREFIX=asan. -DSTI_BENCH=OFF -DSTI_STUDIO=OFF \
  -DCMAKE_CXX_FLAGS="-O1 $sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DSTI_OUTPUT_DIR="$root/build/asan/out"
configure_tree fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTI_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"

for tree in native win asan fuzz; do
  echo "== building $tree"
  build_tree "$tree"
done

# Create the Wine prefix once, before tests start in parallel, with the same
# settings the tests run with, and wait until Wine has finished setting it up:
# a prefix still being set up makes the first programs and windows slow.
wineprefix="$root/build/win/wineprefix"
"$root/cmake/wine-run.sh" "$wineprefix" wineboot --init >/dev/null 2>&1 || true
WINEPREFIX="$wineprefix" wineserver -w || true
# The tests may keep a wineserver for their run: it goes with them.
trap 'WINEPREFIX="$wineprefix" wineserver -k >/dev/null 2>&1 || true' EXIT

# One CTest run over all trees, so the summary covers everything.
mkdir -p "$root/build/all"
{
  for tree in native asan win fuzz; do echo "subdirs(\"$root/build/$tree\")"; done
} >"$root/build/all/CTestTestfile.cmake"

cd "$root/build/all"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" "$@"
