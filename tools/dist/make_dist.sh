#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source tarball: DIR/velkora-VERSION.tar.gz with the sources under
# velkora-VERSION/, VERSION as CMakeLists.txt's project() gives it. In a git
# tree the files git tracks, at the time of the last commit; elsewhere (an
# unpacked tarball) every file but the build directories.
#
#   bash tools/dist/make_dist.sh DIR
set -euo pipefail
out=${1:?usage: make_dist.sh DIR}
cd "$(dirname "$0")/../.."
version=$(sed -n 's/^project(velkora VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "make_dist.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
name=velkora-$version
mkdir -p "$out"
tarball=$(cd "$out" && pwd)/$name.tar.gz
list=$(mktemp)
trap 'rm -f "$list"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files as they are on disk, so a change not yet committed is in it too.
  git ls-files -z | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done >"$list"
  stamp=$(git log -1 --format=%ct)
else
  find . -path ./.git -prune -o -path './build*' -prune -o -type f -print0 | sed -z 's|^\./||' >"$list"
  stamp=$(date +%s)
fi
# Reproducible: sorted, one owner, one time stamp.
tar --null -T "$list" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
  --transform "s|^|$name/|" -cf - | gzip -9 -n >"$tarball"
echo "$tarball"
