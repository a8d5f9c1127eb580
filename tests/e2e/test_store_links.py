"""The stand-in's Trusted People store never follows a link: the elevated child, as root, neither
writes through a link that holds an entry's name nor works in a folder that a link stands for."""

import os
import shutil
import stat
import unittest

from harness import PUBLISHER_CERTIFICATE, MachineTestCase

THUMBPRINT = "83FCB0AAC56DE787C91689FDFE5DA272E55A847B"
ENROLL = "--enroll-private-signing-certificate"
REMOVE = "--remove-private-signing-certificate"
OUTSIDE_BYTES = b"a file of the machine's own, outside the store\n"


class StoreLinks(MachineTestCase):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("the elevated child runs as root")
        self.certificate = self.machine.top / "Orvel.PrivateDevelopment.cer"
        shutil.copy(PUBLISHER_CERTIFICATE, self.certificate)
        self.outside = self.machine.top / "outside"
        self.outside.mkdir()
        self.entry = self.machine.store / (THUMBPRINT + ".cer")

    def outside_file(self, content=OUTSIDE_BYTES, mode=0o600):
        path = self.outside / "kept.bin"
        path.write_bytes(content)
        os.chmod(path, mode)
        return path

    def snapshot(self, path):
        """What must not change: every entry below the path with its bytes, and each one's mode."""
        paths = [path, *sorted(path.rglob("*"))] if path.is_dir() else [path]
        return [(str(p), stat.S_IMODE(p.lstat().st_mode),
                 p.read_bytes() if p.is_file() else None) for p in paths]

    def run_child(self, switch):
        result = self.machine.run(switch, str(self.certificate))
        self.assertEqual(result.boxes, [])
        self.assertEqual(result.stdout, "")
        self.assertEqual(list(self.machine.temp.iterdir()), [])
        self.assertEqual(self.certificate.read_bytes(), PUBLISHER_CERTIFICATE.read_bytes())
        return result.exit_code

    def assert_entry_holds_the_certificate(self):
        self.assertFalse(self.entry.is_symlink())
        self.assertEqual(self.entry.lstat().st_nlink, 1)
        self.assertEqual(self.entry.read_bytes(), PUBLISHER_CERTIFICATE.read_bytes())

    def test_an_entry_name_held_by_a_link_is_replaced_and_the_target_is_left_alone(self):
        # The add replaces whatever holds the entry's name, as it replaces an older file of it;
        # a link there is no entry, and its target is never opened.
        rows = {
            "symbolic link to a file outside": lambda target: self.entry.symlink_to(target),
            "symbolic link to a missing file outside":
                lambda target: (target.unlink(), self.entry.symlink_to(target)),
            "hard link to a file outside": lambda target: os.link(target, self.entry),
        }
        for name, make_link in rows.items():
            with self.subTest(name):
                shutil.rmtree(self.machine.store, ignore_errors=True)
                shutil.rmtree(self.outside)
                self.outside.mkdir()
                self.machine.store.mkdir(parents=True, exist_ok=True)
                target = self.outside_file()
                make_link(target)
                before = self.snapshot(self.outside)
                self.assertEqual(self.run_child(ENROLL), 10)
                self.assert_entry_holds_the_certificate()
                self.assertEqual(self.snapshot(self.outside), before)

    def test_a_link_entry_to_a_copy_of_the_certificate_is_no_entry_to_remove(self):
        self.machine.store.mkdir(parents=True)
        target = self.outside_file(PUBLISHER_CERTIFICATE.read_bytes(), 0o644)
        self.entry.symlink_to(target)
        before = self.snapshot(self.outside)
        self.assertEqual(self.run_child(REMOVE), 0)
        self.assertTrue(self.entry.is_symlink())
        self.assertEqual(self.snapshot(self.outside), before)

    def test_a_store_folder_that_is_a_link_fails_and_its_target_is_left_alone(self):
        # The removal's row holds the certificate in the target, so that it would delete it.
        rows = {ENROLL: b"", REMOVE: PUBLISHER_CERTIFICATE.read_bytes()}
        for switch, held in rows.items():
            with self.subTest(switch):
                shutil.rmtree(self.machine.root / "Certificates", ignore_errors=True)
                shutil.rmtree(self.outside)
                self.outside.mkdir()
                folder = self.outside / "folder"
                folder.mkdir()
                if held:
                    (folder / (THUMBPRINT + ".cer")).write_bytes(held)
                os.chmod(folder, 0o700)
                self.machine.store.parent.mkdir(parents=True)
                self.machine.store.symlink_to(folder, target_is_directory=True)
                before = self.snapshot(self.outside)
                self.assertEqual(self.run_child(switch), 20)
                self.assertTrue(self.machine.store.is_symlink())
                self.assertEqual(self.snapshot(self.outside), before)

    def test_a_link_above_the_store_folder_fails_and_its_target_is_left_alone(self):
        folder = self.outside / "machine"
        folder.mkdir()
        os.chmod(folder, 0o700)
        (self.machine.root / "Certificates").mkdir()
        (self.machine.root / "Certificates" / "LocalMachine").symlink_to(
            folder, target_is_directory=True)
        before = self.snapshot(self.outside)
        self.assertEqual(self.run_child(ENROLL), 20)
        self.assertEqual(self.snapshot(self.outside), before)


if __name__ == "__main__":
    unittest.main()
