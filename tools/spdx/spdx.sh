#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The licence line at the top of every source file:
#
#   bash tools/spdx/spdx.sh sweep          add it where it is missing
#   bash tools/spdx/spdx.sh check          the files that have one have it right
#   bash tools/spdx/spdx.sh check --all    every source file has it, right
#
# The line is "SPDX-License-Identifier: MIT" in the file's own comment ("//",
# "#" or roff's '.\"'), on the first line, or on the second after a "#!", a
# "#compdef" or an Emacs "-*- coding" line. Source files: what git tracks (or,
# outside git, every file) of C++, shell, Python, CMake, make, roff and the
# shell completions; not the documents, data, catalogues or fuzz corpora.
set -euo pipefail
cd "$(dirname "$0")/../.."
WANT="SPDX-License-Identifier: MIT"

files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then git ls-files; else find . -type f | sed 's|^\./||'; fi |
    grep -E '(\.(cpp|hpp|h|py|sh|bash|cmake|in|1)$|(^|/)(CMakeLists\.txt|GNUmakefile)$|^\.ci/run$|^data/completion/)' |
    grep -vE '^(build[^/]*/|tests/fuzz/corpus/)' || true
}

comment_of() {  # the comment opener for a file
  case $1 in
    *.cpp | *.hpp | *.h) echo '//' ;;
    *.1) echo '.\"' ;;
    *) echo '#' ;;
  esac
}

# The line number the licence line belongs on: 2 after a first line that must stay first.
slot_of() {
  local first
  first=$(head -n 1 "$1")
  case $first in
    '#!'* | '#compdef'* | *'-*- coding'* | *'-*- shell-script'*) echo 2 ;;
    *) echo 1 ;;
  esac
}

expected_line() { echo "$(comment_of "$1") $WANT"; }

sweep() {
  local f slot line added=0
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    grep -q 'SPDX-License-Identifier:' "$f" && continue
    slot=$(slot_of "$f")
    line=$(expected_line "$f")
    if [ "$slot" -eq 1 ]; then
      { printf '%s\n' "$line"; cat "$f"; } >"$f.spdx"
    else
      { head -n 1 "$f"; printf '%s\n' "$line"; tail -n +2 "$f"; } >"$f.spdx"
    fi
    chmod --reference="$f" "$f.spdx"
    mv "$f.spdx" "$f"
    added=$((added + 1))
  done < <(files)
  echo "spdx: added the line to $added files"
}

check() {
  local all=$1 f slot bad=0 seen=0
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    if ! grep -q 'SPDX-License-Identifier:' "$f"; then
      if [ "$all" = 1 ]; then
        echo "$f: no SPDX-License-Identifier line"
        bad=$((bad + 1))
      fi
      continue
    fi
    seen=$((seen + 1))
    slot=$(slot_of "$f")
    if [ "$(sed -n "${slot}p" "$f")" != "$(expected_line "$f")" ]; then
      echo "$f: line $slot should be '$(expected_line "$f")'"
      bad=$((bad + 1))
    fi
  done < <(files)
  echo "spdx: $seen files carry the line$([ "$all" = 1 ] && echo ', every source file checked')"
  [ "$bad" -eq 0 ]
}

case ${1:-} in
  sweep) sweep ;;
  check) check "$([ "${2:-}" = --all ] && echo 1 || echo 0)" ;;
  *)
    echo "usage: spdx.sh sweep | check [--all]" >&2
    exit 2
    ;;
esac
