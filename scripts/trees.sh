# Build trees shared by build.sh and test.sh (sourced, not run).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# configure_tree DIR [cmake arguments...]
configure_tree() {
  local dir=$1
  shift
  cmake -S "$root" -B "$root/build/$dir" -Wno-dev "$@" >"$root/build/$dir.configure.log" 2>&1 || {
    cat "$root/build/$dir.configure.log"
    return 1
  }
}

# build_tree DIR [targets...]
build_tree() {
  local dir=$1
  shift
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$root/build/$dir" -j "$jobs" "${targets[@]}"
}

configure_release_trees() {
  mkdir -p "$root/build"
  configure_tree native -DCMAKE_BUILD_TYPE=Release -DSTI_TEST_PREFIX=native. \
    -DSTI_OUTPUT_DIR="$root/dist/native"
  configure_tree win -DCMAKE_BUILD_TYPE=Release -DSTI_TEST_PREFIX=win. \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DSTI_OUTPUT_DIR="$root/dist"
}
