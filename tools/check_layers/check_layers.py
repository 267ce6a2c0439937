#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layer check: every #include under src/ against the layer table of
ARCHITECTURE.md, and every library's link list in CMakeLists.txt against it.

    tools/check_layers/check_layers.py [TREE]

TREE is the source tree (the one this script lies in when not given). Each
include or link the table does not allow is one line "FILE:LINE: what"; the
status is 1 if there is any, 2 if the table cannot be read, else 0.

The table is the Markdown table in ARCHITECTURE.md whose header row is
"| folder | may include | system headers |". A folder may always include
itself and the C++ standard library. "system headers" says whether the folder
may include system headers (an angle-bracket name ending in ".h"): "none", or
"sources" (its .cpp files may); a header named there in angle brackets, as in
"sources; <ncurses.h> in one file", is reserved: that folder may include it in
one file, and no other folder at all.
"""

import os
import re
import sys

TABLE_HEADER = ["folder", "may include", "system headers"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
UNIT = re.compile(r"^\s*velkora_unit\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.M)


class TableError(Exception):
    pass


def cells(line):
    return [c.strip().replace("`", "") for c in line.strip().strip("|").split("|")]


def read_table(architecture):
    """folder -> (set of folders it may include, system-header rule, reserved headers)."""
    with open(architecture, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for at, line in enumerate(lines):
        if line.lstrip().startswith("|") and [c.lower() for c in cells(line)] == TABLE_HEADER:
            break
    else:
        raise TableError(f"{architecture}: no table with the header | {' | '.join(TABLE_HEADER)} |")
    table = {}
    for n, line in enumerate(lines[at + 2:], start=at + 3):
        if not line.lstrip().startswith("|"):
            break
        row = cells(line)
        if len(row) != 3 or not row[0]:
            raise TableError(f"{architecture}:{n}: a row wants three cells: folder, may include, system headers")
        folder, may, system = row
        allowed = {w.strip() for w in may.split(",") if w.strip() and w.strip() not in ("-", "—")}
        rule = system.split(";")[0].strip().lower()
        if rule not in ("none", "sources"):
            raise TableError(f"{architecture}:{n}: system headers of {folder}: 'none' or 'sources', not '{system}'")
        reserved = set(re.findall(r"<([^>]+)>", system))
        table[folder] = (allowed, rule, reserved)
    for folder, (allowed, _, _) in table.items():
        for other in sorted(allowed - set(table)):
            raise TableError(f"{architecture}: {folder} may include '{other}', which is not a row of the table")
    return table


def check_includes(tree, table):
    problems = []
    src = os.path.join(tree, "src")
    reserved_owner = {h: folder for folder, (_, _, res) in table.items() for h in res}
    reserved_files = {}
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in table:
            problems.append(f"src/{folder}: a folder that is not a row of the layer table in ARCHITECTURE.md")
            continue
        allowed, rule, _ = table[folder]
        for name in sorted(os.listdir(path)):
            if not name.endswith((".cpp", ".hpp")):
                continue
            rel = f"src/{folder}/{name}"
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, start=1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"{rel}:{n}"
                    if kind == '"':
                        parts = target.split("/")
                        if len(parts) < 2 or ".." in parts:
                            problems.append(f'{where}: "{target}": name a header by its folder, as "folder/file.hpp"')
                        elif parts[0] != folder and parts[0] not in allowed:
                            may = ", ".join(sorted(allowed)) or "nothing but itself"
                            problems.append(f'{where}: "{target}": {folder} may not include {parts[0]} '
                                            f"(it may include: {may})")
                        continue
                    if not target.endswith(".h"):
                        continue  # the C++ standard library
                    owner = reserved_owner.get(target)
                    if owner is not None and owner != folder:
                        problems.append(f"{where}: <{target}> is reserved to one file of {owner}")
                    elif rule == "none":
                        problems.append(f"{where}: <{target}>: {folder} includes no system headers")
                    elif name.endswith(".hpp"):
                        problems.append(f"{where}: <{target}>: system headers only in {folder}'s sources, "
                                        "not in its headers")
                    elif owner is not None:
                        reserved_files.setdefault(target, []).append(where)
    for header, places in sorted(reserved_files.items()):
        files = sorted({p.rsplit(":", 1)[0] for p in places})
        if len(files) > 1:
            for p in places[1:]:
                problems.append(f"{p}: <{header}> is included in one file only, and already is in {files[0]}")
    return problems


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def check_links(tree, table):
    problems = []
    cmake = os.path.join(tree, "CMakeLists.txt")
    if not os.path.exists(cmake):
        return problems
    with open(cmake, encoding="utf-8") as f:
        text = f.read()
    for m in UNIT.finditer(text):
        folder = m.group(1)
        where = f"CMakeLists.txt:{line_of(text, m.start())}"
        if folder not in table:
            problems.append(f"{where}: velkora_unit({folder}) is not a row of the layer table in ARCHITECTURE.md")
            continue
        allowed = table[folder][0]
        for word in m.group(2).split():
            if not word.startswith("velkora_"):
                continue
            other = word[len("velkora_"):]
            if other not in allowed:
                problems.append(f"{where}: velkora_{folder} links {word}, which the layer table does not allow")
    return problems


def main(argv):
    tree = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    try:
        table = read_table(os.path.join(tree, "ARCHITECTURE.md"))
    except (OSError, TableError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    problems = check_includes(tree, table) + check_links(tree, table)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} include(s) or link(s) the layer table does not allow", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
