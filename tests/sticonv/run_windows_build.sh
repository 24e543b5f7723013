#!/bin/sh
# Runs the converter's test suite, built natively, against the Windows
# build under Wine: every command the tests give goes to sticonv.exe, and
# BothBuilds compares it with the native program the suite was built with.
# Usage: run_windows_build.sh TESTS STICONV_EXE WINEPREFIX WINE_RUN WORK [gtest arguments...]
# Exits 77 (skipped) when the native tree has no test program.
tests=$1 program=$2 prefix=$3 wine_run=$4 work=$5
shift 5
if [ ! -x "$tests" ]; then
  echo "no native converter tests at $tests: build the native tree first (sticonv_tests)"
  exit 77
fi
mkdir -p "$work"
# One wineserver for the whole run, so each of the hundreds of program
# starts takes a fraction of a second; it ends on its own 30 s after the
# last program (test.sh also ends it). Its standard streams are not the
# test's: CTest waits for every holder of those to close them.
WINEPREFIX="$prefix" wineserver -p 30 </dev/null >/dev/null 2>&1
STICONV_TEST_WORK="$work" STICONV_PROGRAM="'$wine_run' '$prefix' '$program'" exec "$tests" "$@"
