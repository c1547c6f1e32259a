#!/usr/bin/env python3
"""Runs scripts/check-layers on small trees made in a temporary folder."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layers")

# Headers every fake tree has, one or two per layer.
BASE = {
    "classlib/Classes.h": "",
    "classlib/testing/TestSupport.h": "",
    "dshowbase/ComBase.h": "",
    "core/KZCore.h": '#include "Classes.h"\n',
    "core/MultiLog.h": "",
    "core/CPUCaps.h": "",
    "classlib/CPUID.h": "",
    "playback/Player.h": '#include "KZCore.h"\n',
    "filters/CritSec.h": "",
    "library/ksFile.h": "",
    "library/tests/TagTestSupport.h": "",
    "library/bench/BenchClock.h": "",
    "skins/Layout.h": '#include "ksFile.h"\n',
    "overlay/Guids.h": "",
    "overlay/convert/RowConverters.h": "",
    "ui/MainUnit.h": '#include "Player.h"\n#include "Layout.h"\n',
    "resources/resource.h": "",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {**BASE, **files}.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, SCRIPT, root],
                           capture_output=True, text=True, timeout=60)
        return r.returncode, r.stdout.splitlines()


class CheckLayers(unittest.TestCase):
    def test_upward_include_is_reported(self):
        code, out = run({"core/Foo.cpp": '#include <windows.h>\n#include "MainUnit.h"\n'})
        self.assertEqual(code, 1)
        self.assertEqual(out, ['core/Foo.cpp:2: includes "MainUnit.h" (ui, layer 3) from layer 1'])

    def test_clean_trees_pass(self):
        cases = {
            "own and lower layers": {"ui/Main.cpp": '#include "MainUnit.h"\n#include "KZCore.h"\n#include "ComBase.h"\n'},
            "between subsystems": {"playback/Graph.cpp": '#include "CritSec.h"\n#include "ksFile.h"\n'},
            "system and unknown headers": {"core/A.cpp": '#include <MainUnit.h>\n#include "version_gen.h"\n'},
            "resources from anywhere": {"classlib/A.cpp": '#include "resource.h"\n'},
            "header beside the includer wins": {
                "core/MainUnit.h": "", "core/A.cpp": '#include "MainUnit.h"\n'},
            "one allowed candidate is enough": {
                "classlib/Alert.h": "", "ui/Alert.h": "", "core/A.cpp": '#include "Alert.h"\n'},
            "relative path": {"overlay/A.cpp": '#include "convert/RowConverters.h"\n#include "../classlib/Classes.h"\n'},
            "overlay takes the platform": {"overlay/A.cpp": '#include "ComBase.h"\n#include "Classes.h"\n#include "RowConverters.h"\n'},
            "higher layers may include overlay": {"ui/A.cpp": '#include "Guids.h"\n'},
            "overlay takes the processor features of the platform": {"overlay/convert/A.cpp": '#include "CPUID.h"\n'},
            "shared test support": {
                "core/tests/ATest.cpp": '#include "TestSupport.h"\n#include "TagTestSupport.h"\n',
                "overlay/tests/BTest.cpp": '#include "TagTestSupport.h"\n'},
            "build and resource scripts are not read": {
                "build/native/core/Gen.cpp": '#include "MainUnit.h"\n',
                "core/A.rc": '#include "MainUnit.h"\n'},
        }
        for name, files in cases.items():
            with self.subTest(name):
                code, out = run(files)
                self.assertEqual(len(out), 1, out)
                self.assertTrue(out[0].startswith("layers ok"), out)
                self.assertEqual(code, 0)

    def test_violations(self):
        cases = {
            "overlay takes no core": (
                {"overlay/A.cpp": '#include "Guids.h"\n#include "KZCore.h"\n'},
                'overlay/A.cpp:2: includes "KZCore.h" (core, layer 1) from layer 2'),
            "overlay takes not even the core's processor flags": (
                {"overlay/convert/A.cpp": '#include "CPUCaps.h"\n'},
                'overlay/convert/A.cpp:1: includes "CPUCaps.h" (core, layer 1) from layer 2'),
            "overlay takes no other subsystem": (
                {"overlay/convert/A.cpp": '#include "ksFile.h"\n'},
                'overlay/convert/A.cpp:1: includes "ksFile.h" (library, layer 2) from layer 2'),
            "no subsystem takes overlay": (
                {"library/A.cpp": '#include "RowConverters.h"\n'},
                'library/A.cpp:1: includes "RowConverters.h" (overlay/convert, layer 2) from layer 2'),
            "platform takes no core": (
                {"dshowbase/A.h": '\n\n  #  include "MultiLog.h"\n'},
                'dshowbase/A.h:3: includes "MultiLog.h" (core, layer 1) from layer 0'),
            "tests follow their folder": (
                {"core/tests/ATest.cpp": '#include "TestSupport.h"\n#include "Player.h"\n'},
                'core/tests/ATest.cpp:2: includes "Player.h" (playback, layer 2) from layer 1'),
            "bench headers are not shared": (
                {"core/tests/ATest.cpp": '#include "BenchClock.h"\n'},
                'core/tests/ATest.cpp:1: includes "BenchClock.h" (library/bench, layer 2) from layer 1'),
            "production takes no higher test support": (
                {"classlib/A.cpp": '#include "TagTestSupport.h"\n'},
                'classlib/A.cpp:1: includes "TagTestSupport.h" (library/tests, layer 2) from layer 0'),
            "relative path": (
                {"core/A.cpp": '#include "../ui/MainUnit.h"\n'},
                'core/A.cpp:1: includes "../ui/MainUnit.h" (ui, layer 3) from layer 1'),
            "no candidate allowed": (
                {"app/Other.h": "", "ui/Other.h": "", "core/A.cpp": '#include "Other.h"\n'},
                'core/A.cpp:1: includes "Other.h" (app, layer 4) from layer 1'),
        }
        for name, (files, line) in cases.items():
            with self.subTest(name):
                code, out = run(files)
                self.assertEqual(len(out), 1, out)
                self.assertTrue(out[0].startswith(line), out)
                self.assertEqual(code, 1)

    def test_every_violation_is_listed(self):
        code, out = run({
            "core/A.cpp": '#include "MainUnit.h"\n#include "KZCore.h"\n#include "Player.h"\n',
            "filters/B.cpp": '#include "MainUnit.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertEqual([l.split(": includes")[0] for l in out],
                         ["core/A.cpp:1", "core/A.cpp:3", "filters/B.cpp:1"])


if __name__ == "__main__":
    unittest.main()
