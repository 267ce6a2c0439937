#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make run on a build directory of its own builds the program and its help
# file and starts it, and builds none of the tests (they are make test's).
#
#   bash make_run.sh <build-dir>
# shellcheck source=install_common.bash
source "$(dirname "$0")/install_common.bash"

SOURCE=$(realpath "$(dirname "$0")/../..")
# Not the settings of a make that may have started this test (make test BUILD=…).
unset MAKEFLAGS MFLAGS MAKELEVEL
FRESH=$WORK/build
# A debug build compiles fastest; --version starts the program without a terminal.
if ! make -C "$SOURCE" run BUILD="$FRESH" BUILD_TYPE=Debug ARGS=--version \
     JOBS="$(nproc 2>/dev/null || echo 2)" >"$WORK/make.log" 2>&1; then
  tail -20 "$WORK/make.log"
  fail "make run"
  finish
fi
check "make run started the program: $(tail -1 "$WORK/make.log")" grep -q '^velkora [0-9]' "$WORK/make.log"
check "the program is built" test -x "$FRESH/velkora"
check "its help file is built" test -s "$FRESH/velkora.hlp"
built_tests=$(find "$FRESH" -maxdepth 1 -type f \( -name 'test_*' -o -name monkey \) -perm -u+x | wc -l)
check "no test program is built ($built_tests found)" test "$built_tests" -eq 0
check "the tests' library is not built" test ! -e "$FRESH/libvelkora_testsupport.a"
finish
