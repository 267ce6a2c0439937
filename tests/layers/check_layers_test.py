#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layer check (tools/check_layers/check_layers.py) on small fixture trees,
one fault each, and on the real tree, which must pass.

    python3 check_layers_test.py SOURCE-TREE
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

TREE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(TREE, "tools", "check_layers", "check_layers.py")

TABLE = textwrap.dedent("""\
    # Architecture

    | folder | may include | system headers |
    | --- | --- | --- |
    | `base` | — | sources |
    | `term` | `base` | sources; `<ncurses.h>` in one file |
    | `ui` | `base` | none |
    """)

CMAKE = textwrap.dedent("""\
    velkora_unit(base)
    velkora_unit(term PUBLIC velkora_base)
    velkora_unit(ui PRIVATE velkora_base)
    """)

# A tree the table allows: every fixture below is this with one file changed.
GOOD = {
    "src/base/base.hpp": "#pragma once\n#include <cstdint>\n",
    "src/base/base.cpp": '#include <unistd.h>\n#include "base/base.hpp"\n',
    "src/term/term.cpp": '#include <ncurses.h>\n#include "base/base.hpp"\n#include "term/term.hpp"\n',
    "src/term/term.hpp": "#pragma once\n",
    "src/ui/ui.cpp": '#include <vector>\n#include "base/base.hpp"\n',
}


def run_check(files, table=TABLE, cmake=CMAKE):
    with tempfile.TemporaryDirectory() as tree:
        for name, text in {"ARCHITECTURE.md": table, "CMakeLists.txt": cmake, **files}.items():
            path = os.path.join(tree, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        r = subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)
        return r.returncode, r.stdout, r.stderr


class Fixtures(unittest.TestCase):
    def test_a_tree_the_table_allows_passes(self):
        status, out, err = run_check(GOOD)
        self.assertEqual((status, out), (0, ""), err)

    def test_each_fault_fails_naming_the_file_and_the_line(self):
        cases = [
            ("a folder includes one the table does not allow",
             {"src/base/base.cpp": '#include <unistd.h>\n\n#include "ui/ui.hpp"\n'},
             'src/base/base.cpp:3: "ui/ui.hpp": base may not include ui'),
            ("a sideways include between two folders beside each other",
             {"src/ui/ui.cpp": '#include "term/term.hpp"\n'},
             'src/ui/ui.cpp:1: "term/term.hpp": ui may not include term (it may include: base)'),
            ("a path that climbs out of the folder",
             {"src/ui/ui.cpp": '#include "../term/term.hpp"\n'},
             'src/ui/ui.cpp:1: "../term/term.hpp": name a header by its folder'),
            ("a system header where the table allows none",
             {"src/ui/ui.cpp": "#include <vector>\n#include <sys/ioctl.h>\n"},
             "src/ui/ui.cpp:2: <sys/ioctl.h>: ui includes no system headers"),
            ("a system header in a header of a folder whose sources may",
             {"src/base/base.hpp": "#pragma once\n#include <unistd.h>\n"},
             "src/base/base.hpp:2: <unistd.h>: system headers only in base's sources"),
            ("a reserved header in another folder",
             {"src/base/base.cpp": "#include <ncurses.h>\n"},
             "src/base/base.cpp:1: <ncurses.h> is reserved to one file of term"),
            ("a reserved header in a second file of its folder",
             {"src/term/screen.cpp": "// the second\n#include <ncurses.h>\n"},
             "src/term/term.cpp:1: <ncurses.h> is included in one file only, and already is in src/term/screen.cpp"),
            ("a folder the table does not name",
             {"src/extra/extra.cpp": "\n"},
             "src/extra: a folder that is not a row of the layer table"),
            ("an include written with spaces and a comment after it",
             {"src/ui/ui.cpp": '  #  include "term/term.hpp"  // the terminal\n'},
             'src/ui/ui.cpp:1: "term/term.hpp": ui may not include term'),
        ]
        for what, change, expected in cases:
            with self.subTest(what):
                status, out, _ = run_check({**GOOD, **change})
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_a_link_the_table_does_not_allow_fails(self):
        status, out, _ = run_check(GOOD, cmake=CMAKE + "velkora_unit(base PRIVATE velkora_ui)\n")
        self.assertEqual(status, 1)
        self.assertIn("CMakeLists.txt:4: velkora_base links velkora_ui, which the layer table does not allow", out)

    def test_an_unreadable_table_is_status_2(self):
        cases = [
            ("no table", "# Architecture\n"),
            ("a row that names an unknown folder", TABLE + "| `app` | `nowhere` | none |\n"),
            ("a bad system-header rule", TABLE.replace("| `ui` | `base` | none |", "| `ui` | `base` | some |")),
        ]
        for what, table in cases:
            with self.subTest(what):
                status, _, err = run_check(GOOD, table=table)
                self.assertEqual(status, 2, err)
                self.assertIn("check_layers:", err)


class RealTree(unittest.TestCase):
    def test_the_source_tree_passes(self):
        r = subprocess.run([sys.executable, SCRIPT, TREE], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)


if __name__ == "__main__":
    unittest.main()
