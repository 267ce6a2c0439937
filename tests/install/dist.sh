#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make dist gives velkora-VERSION.tar.gz; unpacked where there is no git, it
# builds and installs with make install, and packs with make package, which
# build what they install and none of the tests; the installed program says
# the plain version.
# (.ci/run also runs the README's make run and make test in such a tree.)
#
#   bash dist.sh <build-dir>
# shellcheck source=install_common.bash
source "$(dirname "$0")/install_common.bash"

SOURCE=$(realpath "$(dirname "$0")/../..")
unset MAKEFLAGS MFLAGS MAKELEVEL
VERSION=$(sed -n 's/^project(velkora VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
if ! make -C "$SOURCE" dist BUILD="$WORK/out" >"$WORK/dist.log" 2>&1; then
  cat "$WORK/dist.log"
  fail "make dist"
  finish
fi
TARBALL=$WORK/out/velkora-$VERSION.tar.gz
check "make dist made velkora-$VERSION.tar.gz" test -s "$TARBALL"
list=$(tar tzf "$TARBALL")
check "every file under velkora-$VERSION/" test -z "$(grep -v "^velkora-$VERSION/" <<<"$list")"
for f in README.md LICENSE CHANGELOG.md CMakeLists.txt GNUmakefile data/copyright src/program/main.cpp; do
  check "the tarball holds $f" grep -qxF "velkora-$VERSION/$f" <<<"$list"
done
check "no .git and no build tree in it" test -z "$(grep -E "^velkora-$VERSION/(\.git/|build[^/]*/)" <<<"$list")"

mkdir -p "$WORK/unpacked"
tar xzf "$TARBALL" -C "$WORK/unpacked"
TREE=$WORK/unpacked/velkora-$VERSION
# No git above it either: GIT_CEILING_DIRECTORIES stops the search at the tree.
export GIT_CEILING_DIRECTORIES=$WORK/unpacked
if ! make -C "$TREE" install PREFIX="$WORK/prefix" BUILD="$TREE/build" BUILD_TYPE=Debug \
     JOBS="$(nproc 2>/dev/null || echo 2)" >"$WORK/make.log" 2>&1; then
  tail -20 "$WORK/make.log"
  fail "make install in the unpacked tree"
  finish
fi
check "installed: bin/velkora" test -x "$WORK/prefix/bin/velkora"
check "installed: share/doc/velkora/copyright" test -s "$WORK/prefix/share/doc/velkora/copyright"
built_tests=$(find "$TREE/build" -maxdepth 1 -type f \( -name 'test_*' -o -name monkey \) -perm -u+x | wc -l)
check "make install built no test program ($built_tests found)" test "$built_tests" -eq 0
check "make install did not build the tests' library" test ! -e "$TREE/build/libvelkora_testsupport.a"
shown=$("$WORK/prefix/bin/velkora" --version)
check "--version without git: '$shown'" test "$shown" = "velkora $VERSION"
# make package in the same tree: the package, and still no test built.
if have dpkg-shlibdeps; then
  if make -C "$TREE" package BUILD="$TREE/build" >"$WORK/package.log" 2>&1; then
    check "make package made the .deb" test -n "$(find "$TREE/build" -maxdepth 1 -name 'velkora_*.deb')"
  else
    tail -20 "$WORK/package.log"
    fail "make package in the unpacked tree"
  fi
  built_tests=$(find "$TREE/build" -maxdepth 1 -type f \( -name 'test_*' -o -name monkey \) -perm -u+x | wc -l)
  check "make package built no test program ($built_tests found)" test "$built_tests" -eq 0
else
  skip dpkg-dev
fi
finish
