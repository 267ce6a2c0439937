#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package: cpack -G DEB builds it; it holds the programs, the help
# file, the catalogues, both manual pages, the documentation directory and the
# shell completion under /usr, and no test or build helper; lintian finds no
# error or warning in it; its
# Depends, found by dpkg-shlibdeps, names the package of every shared library
# its programs need; unpacked, the program runs and finds its help.
#
#   bash package.sh <build-dir>
# shellcheck source=install_common.bash
source "$(dirname "$0")/install_common.bash"

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg; do
  if ! have "$tool"; then
    skip "$tool"
    finish
  fi
done

if ! cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log"
  fail "cpack -G DEB"
  finish
fi
shopt -s nullglob
debs=("$WORK"/pkg/*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
  fail "one package built (found ${#debs[@]})"
  finish
fi
DEB=${debs[0]}
pass "built $(basename "$DEB")"

files=$(dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ {print $6}' | sort)
for f in ./usr/bin/velkora ./usr/bin/osc2vcd ./usr/share/man/man1/velkora.1.gz ./usr/share/man/man1/osc2vcd.1.gz \
  ./usr/share/velkora/velkora.hlp ./usr/share/velkora/velkora.en.hlp ./usr/share/locale/en/LC_MESSAGES/velkora.mo \
  ./usr/share/doc/velkora/README.md ./usr/share/doc/velkora/changelog.gz ./usr/share/doc/velkora/copyright \
  ./usr/share/bash-completion/completions/velkora ./usr/share/zsh/vendor-completions/_velkora; do
  check "contents: $f" grep -qxF -- "$f" <<<"$files"
done
# Programs, their data, catalogues, manual pages, documentation and completion
# only: no test binary or build helper.
stray=$(grep -Ev '^\./usr/(bin/[^/]+|share/velkora/[^/]+|share/locale/[^/]+/LC_MESSAGES/velkora\.mo|share/man/man1/[^/]+\.1\.gz|share/doc/velkora/[^/]+|share/bash-completion/completions/(velkora|osc2vcd)|share/zsh/vendor-completions/_velkora)$' <<<"$files")
check "contents: nothing else${stray:+ (found: $stray)}" test -z "$stray"
check "contents: no test binaries or build helpers" \
  test -z "$(grep -E '/(test_[^/]*|keyecho|hlpc)$' <<<"$files")"

# lintian: no error. The informational tags it gives (hardening flags, the
# .comment section) are left to the distribution's own build flags.
if have lintian; then
  lintian --tag-display-limit 0 "$DEB" >"$WORK/lintian.txt" 2>&1
  status=$?
  grep -E '^[EW]: ' "$WORK/lintian.txt" | sed 's/^/lintian: /'
  check "lintian: no error (status $status)" test "$status" -eq 0
  check "lintian: no warning" test -z "$(grep -E '^W: ' "$WORK/lintian.txt")"
else
  skip lintian
fi
# The copyright file is Debian's machine-readable one, naming the licence.
copyright=$(dpkg-deb --fsys-tarfile "$DEB" | tar -xOf - ./usr/share/doc/velkora/copyright)
check "copyright: machine-readable format" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' <<<"$copyright"
check "copyright: the authors and the licence" grep -qx 'Copyright: .*The Velkora authors' <<<"$copyright"

field() { dpkg-deb -f "$DEB" "$1"; }
check "package name" test "$(field Package)" = velkora
check "architecture $(field Architecture)" test "$(field Architecture)" = "$(dpkg --print-architecture)"
DEPENDS=$(field Depends)
echo "Depends: $DEPENDS"

dpkg-deb -x "$DEB" "$WORK/root"
PROGRAM=$WORK/root/usr/bin/velkora
VERSION=$(program_version "$PROGRAM")
check "the unpacked program runs: $VERSION" test -n "$VERSION"
check "package version" test "velkora $(field Version)" = "$VERSION"

# Each shared library the program loads belongs to a package that Depends names.
owner() {  # the package that holds a library file (either spelling of a merged /usr)
  local path=$1 pkg
  for p in "$path" "$(realpath "$path")" "/usr$path" "${path#/usr}"; do
    pkg=$(dpkg -S "$p" 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n "$pkg" ] && { echo "$pkg"; return; }
  done
}
libs=$(for exe in "$WORK"/root/usr/bin/*; do ldd "$exe"; done | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | sort -u)
check "the programs load shared libraries" test -n "$libs"
for lib in $libs; do
  pkg=$(owner "$lib")
  if [ -z "$pkg" ]; then
    fail "no package holds $lib"
  elif tr ',|' '\n\n' <<<"$DEPENDS" | awk '{print $1}' | grep -qxF -- "$pkg"; then
    pass "Depends names $pkg ($(basename "$lib"))"
  else
    fail "Depends lacks $pkg for $(basename "$lib")"
  fi
done

check_help "F1 in the unpacked program opens its help" "$PROGRAM" "Главное окно программы"
finish
