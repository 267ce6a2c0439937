#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install into a prefix given only at install time: the program lands
# in bin/, the help file in share/velkora/, the manual page in share/man/man1/;
# the installed program runs, and its help lookup finds the installed help file
# relative to the executable (the prefix the build was configured for is another).
#
#   bash prefix.sh <build-dir>
# shellcheck source=install_common.bash
source "$(dirname "$0")/install_common.bash"

PREFIX=$WORK/prefix
if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log"
  fail "cmake --install"
  finish
fi
for f in bin/velkora bin/osc2vcd share/velkora/velkora.hlp share/velkora/velkora.en.hlp share/man/man1/velkora.1.gz \
  share/man/man1/osc2vcd.1.gz share/locale/en/LC_MESSAGES/velkora.mo share/doc/velkora/README.md \
  share/doc/velkora/changelog.gz share/doc/velkora/copyright share/bash-completion/completions/velkora \
  share/zsh/vendor-completions/_velkora; do
  check "installed: $f" test -s "$PREFIX/$f"
done
# The English catalogue is found under <prefix>/share/locale (--lang=en
# refuses to start without it); --ports needs no terminal.
check "the installed program finds its English catalogue" "$PREFIX/bin/velkora" --lang=en --ports
check "the installed program is executable" test -x "$PREFIX/bin/velkora"

VERSION=$(program_version "$PREFIX/bin/velkora")
check "the installed program runs: $VERSION" test -n "$VERSION"
check "the manual page names the program's version ($(manual_version))" test "$(manual_version)" = "$VERSION"

if have man; then
  # Every groff warning (-ww), at the width of a terminal.
  for page in velkora osc2vcd; do
    MANWIDTH=80 man --warnings=w -l "$PREFIX/share/man/man1/$page.1.gz" >"$WORK/$page.txt" 2>"$WORK/$page.err"
    check "$page.1 renders without warnings" test ! -s "$WORK/$page.err"
    cat "$WORK/$page.err"
    check "$page.1 is no wider than 80 columns" test "$(wc -L <"$WORK/$page.txt")" -le 80
  done
  for section in NAME SYNOPSIS ADAPTERS AUTO-DETECTION "PIN COMMANDS" ENVIRONMENT FILES "EXIT STATUS" EXAMPLES \
    "SEE ALSO"; do
    check "velkora.1 has the section $section" grep -q "^$section\$" "$WORK/velkora.txt"
  done
  for section in NAME SYNOPSIS OPTIONS FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    check "osc2vcd.1 has the section $section" grep -q "^$section\$" "$WORK/osc2vcd.txt"
  done
  # Every option --help lists is in the manual page's SYNOPSIS, and every
  # variable it names in ENVIRONMENT.
  synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' "$WORK/velkora.txt")
  environment=$(sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' "$WORK/velkora.txt")
  for option in $("$PREFIX/bin/velkora" --help | grep -oE '^  --[a-z0-9-]+' | sort -u); do
    check "velkora.1 SYNOPSIS: $option" grep -q -- "$option" <<<"$synopsis"
  done
  adapters=$(sed -n '/^ADAPTERS$/,/^AUTO-DETECTION$/p' "$WORK/velkora.txt")
  for adapter in $("$PREFIX/bin/velkora" --help | sed -n '/^Adapters:/,/^[A-Z]/p' | grep -oE '^  [a-z][a-z-]*:?' | sort -u); do
    check "velkora.1 ADAPTERS: $adapter" grep -q -- "$adapter" <<<"$adapters"
  done
  for variable in $("$PREFIX/bin/velkora" --help | sed -n '/^Environment:/,$p' | grep -oE '^  [A-Z_0-9]+' | sort -u); do
    check "velkora.1 ENVIRONMENT: $variable" grep -q -- "$variable" <<<"$environment"
  done
else
  skip man
fi

# The help: the installed file opens; then one with a title of its own put in
# its place shows that the lookup reads <prefix>/share/velkora.
check_help "F1 opens the installed help" "$PREFIX/bin/velkora" "Главное окно программы"
printf '.topic Справка из установки\nТекст.\n' >"$WORK/marked.txt"
if "$BUILD/hlpc" "$WORK/marked.txt" "$PREFIX/share/velkora/velkora.hlp" 2>"$WORK/hlpc.err"; then
  check_help "the help comes from <bin>/../share/velkora" "$PREFIX/bin/velkora" "Справка из установки"
else
  fail "hlpc: $(cat "$WORK/hlpc.err")"
fi
finish
