#!/usr/bin/env python3
"""The folder-level include graph check, on small trees written here."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                      'utils', 'include_graph.py')


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as out:
            out.write(text)


def run(files, known=None):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        args = [sys.executable, SCRIPT, root]
        if known is not None:
            with open(os.path.join(root, 'known.txt'), 'w') as out:
                out.write(known)
            args += ['--known', os.path.join(root, 'known.txt')]
        done = subprocess.run(args, capture_output=True, text=True)
        return done.returncode, done.stdout


# Common below Target: Target/A includes Common, Common includes nothing.
LAYERED = {
    'lib/Common/Base.h': '#include <vector>\n',
    'lib/Common/Base.cpp': '#include "Common/Base.h"\n',
    'lib/Target/A/Use.cpp': '#include "Common/Base.h"\n#include "vorn/Api.h"\n',
    'include/vorn/Api.h': '#include "Missing/Nowhere.h"\n',
}

# The same with Common reaching up into the target, as a header beside it.
LOOPED = dict(LAYERED, **{
    'lib/Target/A/Part.h': '',
    'lib/Common/Base.cpp': '#include "Common/Base.h"\n#include "Target/A/Part.h"\n',
})


class IncludeGraphTest(unittest.TestCase):
    def test_prints_each_folder_with_what_it_includes(self):
        status, out = run(LAYERED)
        self.assertEqual(status, 0, out)
        self.assertIn('lib/Target/A:\n    include/vorn\n    lib/Common\n', out)
        self.assertIn('lib/Common:\n', out)
        self.assertNotIn('loop', out)

    def test_fails_on_a_loop_and_names_its_folders(self):
        status, out = run(LOOPED)
        self.assertEqual(status, 1)
        self.assertIn('loop: lib/Common lib/Target/A\n', out)

    def test_passes_a_known_loop_and_fails_a_new_one(self):
        cases = [
            # (known list, status, line expected)
            ('lib/Target/A lib/Common  # in any order\n', 0,
             'known loop: lib/Common lib/Target/A'),
            ('lib/Common lib/Other\n', 1, 'loop: lib/Common lib/Target/A'),
        ]
        for known, status, line in cases:
            with self.subTest(known=known):
                got, out = run(LOOPED, known)
                self.assertEqual(got, status, out)
                self.assertIn(line + '\n', out)

    def test_fails_on_a_known_loop_that_is_gone(self):
        status, out = run(LAYERED, 'lib/Common lib/Target/A\n')
        self.assertEqual(status, 1)
        self.assertIn('no longer there', out)

    def test_a_quoted_include_beside_the_file_counts(self):
        files = {
            'lib/X/a.h': '#include "../Y/b.h"\n',
            'lib/Y/b.h': '#include "X/a.h"\n',
        }
        status, out = run(files)
        self.assertEqual(status, 1)
        self.assertIn('loop: lib/X lib/Y\n', out)


if __name__ == '__main__':
    unittest.main()
