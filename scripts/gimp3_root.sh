#!/usr/bin/env bash
# Makes (or reuses) a Debian 13 root holding GIMP 3, for testing the GIMP 3
# plug-in on a machine whose own Debian has no GIMP 3.
#
#   scripts/gimp3_root.sh                 make the root (or reuse it), print its path
#   scripts/gimp3_root.sh run [BIND..] [--] CMD [ARG..]
#                                         make or reuse it, then run CMD inside it
#
# BIND is --bind FOLDER PATH or --bind-ro FOLDER PATH: the machine's FOLDER
# is seen at PATH (absolute, inside the root) for that command only,
# writable or read-only; binds are made in the order given, so a read-only
# one may sit inside a writable one. Their mount points are made in the
# root as empty folders, and stay.
#
# The root lives in build/gimp3-root (override with GIMP3_ROOT). The Debian
# mirror comes from this machine's apt configuration. Every command that runs
# inside the root runs in a private mount namespace and its own PID namespace,
# so no mount and no process outlives it, also when the caller is killed.
# Exits 77 (skipped) when not root or when debootstrap cannot be had.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${GIMP3_ROOT:-$here/build/gimp3-root}
ready_mark=$target/.gimp3-root-ready
partial_mark=$target/.gimp3-root-partial
skipped=77

skip() {
  echo "gimp3_root: skipped: $*" >&2
  exit "$skipped"
}

fail() {
  echo "gimp3_root: $*" >&2
  exit 1
}

# Prints the first non-security Debian archive URI of the apt configuration.
apt_mirror() {
  local files=()
  [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
  local f
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] && files+=("$f")
  done
  [[ ${#files[@]} -gt 0 ]] || return 1
  awk '
    # One-line format: deb [options] URI suite components
    /^[[:space:]]*deb[[:space:]]/ {
      i = 2
      if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) !~ /-security/ && $i ~ /\/debian\/?$/) { print $i; exit }
      next
    }
    # deb822 format: stanzas separated by blank lines
    /^[[:space:]]*$/ { if (uri != "" && suites !~ /-security/) { print uri; exit } uri = ""; suites = ""; next }
    /^URIs:/ { uri = ($2 ~ /\/debian\/?$/) ? $2 : "" }
    /^Suites:/ { suites = $0 }
    END { if (uri != "" && suites !~ /-security/) print uri }
  ' "${files[@]}" | head -n 1
}

# in_root CMD [ARG..]: runs CMD chrooted in the root, with /proc, /dev and
# /tmp mounted only inside a private mount namespace and a new PID
# namespace. Inside, a shell is the namespace's first process: it passes
# TERM, INT and HUP on to CMD (a first process gets no default signal
# handling), and when it ends the kernel ends every process left in the
# namespace. Outside, --kill-child ends the namespace when unshare is
# killed, and this script kills unshare when it is itself told to stop.
in_root() {
  # A command started with & reads /dev/null unless given its input.
  exec 3<&0
  unshare --mount --propagation private --pid --fork --kill-child \
    /bin/bash -c '
      set -e
      root=$1; shift
      # A command started with & reads /dev/null unless given its input.
      exec 3<&0
      mount -t proc proc "$root/proc"
      mount --rbind /dev "$root/dev"
      mount -t tmpfs tmpfs "$root/tmp"
      while [[ "$1" == --bind || "$1" == --bind-ro ]]; do
        mkdir -p "$root$3"
        mount --bind "$2" "$root$3"
        [[ "$1" == --bind ]] || mount -o remount,bind,ro "$root$3"
        shift 3
      done
      [[ "$1" == -- ]] && shift
      chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "$@" <&3 3<&- &
      command=$!
      exec 3<&-
      trap "kill -TERM $command 2>/dev/null" TERM INT HUP
      set +e
      wait "$command"
      status=$?
      # A signal interrupts the first wait: wait again for the real status.
      kill -0 "$command" 2>/dev/null && { wait "$command"; status=$?; }
      exit "$status"
    ' in_root "$target" "$@" <&3 3<&- &
  local namespace=$!
  exec 3<&-
  trap 'kill -KILL "$namespace" 2>/dev/null' TERM INT HUP
  local status=0
  wait "$namespace" || status=$?
  if kill -0 "$namespace" 2>/dev/null; then
    wait "$namespace" || status=$?
  fi
  trap - TERM INT HUP
  return "$status"
}

make_root() {
  [[ -f "$ready_mark" ]] && return 0
  # One maker at a time: tests that start together wait for the first one
  # and then find the root ready, rather than removing its partial root.
  local lock
  mkdir -p "$(dirname "$target")"
  exec {lock}>"$target.lock"
  flock "$lock"
  if [[ ! -f "$ready_mark" ]]; then
    build_root
  fi
  exec {lock}>&-
}

build_root() {
  command -v debootstrap >/dev/null 2>&1 || skip "debootstrap is not installed"
  local mirror
  mirror=$(apt_mirror) || true
  [[ -n "$mirror" ]] || fail "no Debian mirror found in /etc/apt/sources.list or /etc/apt/sources.list.d/"
  # Only a root this script began is removed; anything else stays.
  if [[ -e "$partial_mark" ]]; then
    rm -rf --one-file-system "$target"
  elif [[ -e "$target" && -n "$(ls -A "$target" 2>/dev/null)" ]]; then
    fail "$target exists and is not a root this script made; remove it or set GIMP3_ROOT"
  fi
  mkdir -p "$target"
  touch "$partial_mark"
  local started=$SECONDS
  echo "gimp3_root: debootstrap trixie from $mirror into $target" >&2
  # debootstrap mounts /proc and /sys in the target itself: in a private
  # mount namespace those mounts end with it.
  unshare --mount --propagation private \
    debootstrap --variant=minbase trixie "$target" "$mirror" >"$target.debootstrap.log" 2>&1 || {
    tail -n 20 "$target.debootstrap.log" >&2
    fail "debootstrap failed (log: $target.debootstrap.log)"
  }
  # Services never start inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
  chmod 755 "$target/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$target/etc/resolv.conf"
  in_root apt-get install -y -q --no-install-recommends gimp \
    >"$target.apt.log" 2>&1 || {
    tail -n 20 "$target.apt.log" >&2
    fail "installing gimp in the root failed (log: $target.apt.log)"
  }
  in_root apt-get clean
  rm -f "$partial_mark"
  touch "$ready_mark"
  echo "gimp3_root: made in $((SECONDS - started)) s" >&2
}

[[ $(id -u) -eq 0 ]] || skip "making the Debian 13 root needs root"
command -v unshare >/dev/null 2>&1 || skip "unshare is not installed"

make_root
case "${1:-}" in
  "") echo "$target" ;;
  run)
    shift
    binds=()
    while [[ "${1:-}" == --bind || "${1:-}" == --bind-ro ]]; do
      [[ $# -ge 3 ]] || fail "$1 needs a folder and a path in the root"
      [[ -d "$2" ]] || fail "$1: $2 is not a folder"
      # Inside the root: absolute, no step up out of it.
      [[ "$3" == /* && "$3" != */../* && "$3" != */.. ]] || fail "$1: $3 is not an absolute path inside the root"
      binds+=("$1" "$2" "$3")
      shift 3
    done
    [[ "${1:-}" == -- ]] && shift
    [[ $# -gt 0 ]] || fail "run needs a command"
    in_root "${binds[@]}" -- "$@"
    ;;
  *) fail "unknown command '$1' (use no argument, or: run [BIND..] [--] CMD [ARG..])" ;;
esac
