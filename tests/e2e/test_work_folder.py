"""The work folder seen from outside: made in TMPDIR, refused when it is a link, gone afterwards."""

import os
import unittest
from pathlib import Path

from harness import MachineTestCase

FIXED_RANDOM = os.environ.get("ORVEL_E2E_FIXED_RANDOM", "")


def fixed_folder_name():
    """The name the installer picks when every random byte is 0x11 (version 4, RFC variant)."""
    uuid = bytearray([0x11] * 16)
    uuid[6] = (uuid[6] & 0x0F) | 0x40
    uuid[8] = (uuid[8] & 0x3F) | 0x80
    return "Orvel-Install-" + uuid.hex()


class WorkFolder(MachineTestCase):
    def test_a_link_at_the_work_folder_path_is_refused_and_left_alone(self):
        if not FIXED_RANDOM:
            self.skipTest("the fixed random source is not built")
        target = self.machine.top / "target"
        target.mkdir()
        (target / "keep.txt").write_text("keep")
        link = self.machine.temp / fixed_folder_name()
        link.symlink_to(target, target_is_directory=True)
        result = self.machine.run(extra_env={
            "LD_PRELOAD": FIXED_RANDOM, "ASAN_OPTIONS": "verify_asan_link_order=0"})
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed",
                          "Orvel was not installed.\n\n"
                          "The temporary installation folder is not safe.", 0x10)
        self.assertTrue(link.is_symlink())
        self.assertEqual(sorted(p.name for p in target.iterdir()), ["keep.txt"])

    def test_a_failed_run_leaves_no_work_folder_behind(self):
        result = self.machine.run()
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed", style=0x10)
        self.assertEqual(list(self.machine.temp.iterdir()), [])

    def test_a_missing_temporary_folder_is_made_with_the_work_folder(self):
        missing = self.machine.top / "not" / "yet"
        result = self.machine.run(extra_env={"TMPDIR": str(missing)})
        self.assertEqual(result.exit_code, 1)
        self.assertTrue(missing.is_dir())
        self.assertEqual(list(missing.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
