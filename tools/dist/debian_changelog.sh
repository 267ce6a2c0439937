#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CHANGELOG.md in the Debian changelog format, for the package's
# /usr/share/doc/velkora/changelog.gz (a native package's changelog is read as
# one): each "## VERSION — YYYY-MM-DD" section becomes an entry, its "###"
# headings "[ … ]" lines, its "- " items "* " items. Written to OUTPUT.gz
# compressed as Debian compresses it, or to standard output.
#
#   bash tools/dist/debian_changelog.sh CHANGELOG.md "NAME <EMAIL>" [OUTPUT.gz]
set -euo pipefail
source=${1:?usage: debian_changelog.sh CHANGELOG.md MAINTAINER}
maintainer=${2:?usage: debian_changelog.sh CHANGELOG.md MAINTAINER}
output=${3:-}
if [ -n "$output" ]; then
  "$0" "$source" "$maintainer" | gzip -9 -n >"$output.tmp"
  mv "$output.tmp" "$output"
  exit
fi
awk -v who="$maintainer" '
  function close_entry() {
    if (version == "") return
    cmd = "LC_ALL=C date -u -R -d " date
    cmd | getline stamp
    close(cmd)
    printf "\n -- %s  %s\n", who, stamp
  }
  /^## / {
    close_entry()
    if (version != "") print ""
    version = $2; date = $NF
    printf "velkora (%s) unstable; urgency=medium\n\n", version
    next
  }
  version == "" { next }
  /^### / { sub(/^### /, ""); printf "\n  [ %s ]\n", $0; next }
  /^- / { sub(/^- /, ""); printf "  * %s\n", $0; next }
  /^  / && NF { sub(/^  /, ""); printf "    %s\n", $0; next }
  NF { printf "  %s\n", $0 }
  END { close_entry() }
' "$source"
