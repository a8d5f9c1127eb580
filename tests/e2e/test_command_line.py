"""The mode choice seen from outside: an unknown command line ends with 20 and touches nothing."""

import os
import unittest

from harness import MachineTestCase

ENROLL = "--enroll-private-signing-certificate"
REMOVE = "--remove-private-signing-certificate"


class UnrecognisedCommandLines(MachineTestCase):
    def test_each_ends_with_20_shows_nothing_and_writes_nothing(self):
        for arguments in ([ENROLL], [REMOVE], [""], ["--help"],
                          [ENROLL.upper(), "/tmp/x.cer"], [ENROLL + " ", "/tmp/x.cer"],
                          [ENROLL, "/tmp/x.cer", "extra"], ["a", "b", "c"]):
            with self.subTest(arguments=arguments):
                before = self.machine.entries()
                result = self.machine.run(*arguments)
                self.assertEqual(result.exit_code, 20)
                self.assertEqual(result.boxes, [])
                self.assertEqual(result.stdout, "")
                self.assertEqual(self.machine.entries(), before)


class ChildModesFromTheCommandLine(MachineTestCase):
    def test_a_bad_path_ends_the_child_with_20_and_shows_nothing(self):
        for switch in (ENROLL, REMOVE):
            for path in ("", "   ", "relative.txt", "/nowhere/x.cer"):
                with self.subTest(switch=switch, path=path):
                    result = self.machine.run(switch, path)
                    self.assertEqual(result.exit_code, 20)
                    self.assertEqual(result.boxes, [])


if __name__ == "__main__":
    unittest.main()
