#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need. Idempotent: quiet
# and quick when everything is present.
set -euo pipefail

packages=(
  cmake make g++ clang-14 libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev libspng-dev nlohmann-json3-dev libgif-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth
  python3 python3-pefile python3-pil
  mate-backgrounds  # real photographs for bench/quality_table.py
  gimp libgimp2.0-dev
  debootstrap  # the Debian 13 root of scripts/gimp3_root.sh
  emscripten chromium firefox-esr webkit2gtk-driver  # the browser page and its tests
  zip libarchive-tools  # the zips the page's tests open (Info-ZIP's zip, bsdtar)
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The npm packages that drive the browsers in the page's tests, as the lock
# file pins them (none downloads a browser); again only when they changed.
# Debian's npm only where the machine has none of its own.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stamp="$root/node_modules/.installed-from-lock"
if ! cmp -s "$root/package-lock.json" "$stamp" 2>/dev/null; then
  if ! command -v npm >/dev/null; then
    [[ $(id -u) -eq 0 ]] && apt-get install -y -qq npm >/dev/null || sudo apt-get install -y -qq npm >/dev/null
  fi
  (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$root/package-lock.json" "$stamp"
fi
