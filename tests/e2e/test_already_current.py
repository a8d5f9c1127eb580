"""The already-current road: no certificate, no prompt, no installation; the integration step and
the box that names the installed version."""

import unittest

from harness import (MachineTestCase, UpdateServer, consent_prompts,
                     install_scripted_consent, install_scripted_powershell,
                     powershell_commands)

CURRENT_TAIL = (" is already installed and is now open.\n\nIt is available from the Start menu and "
                "Desktop. Startup follows the choice made inside Orvel Setup.")


class AlreadyCurrent(MachineTestCase):
    def run_with(self, **behaviour):
        install_scripted_powershell(self.machine, **behaviour)
        install_scripted_consent(self.machine)
        with UpdateServer(self.machine.top / "server") as server:
            server.offer_release("2.5.1.0")
            result = self.machine.run()
        return result, server

    def test_an_equal_or_higher_installed_version_is_current(self):
        for installed in ("2.5.1.0", "3.0.0.0", "2.6"):
            with self.subTest(installed=installed):
                self.setUp()
                result, server = self.run_with(version=installed + "\r\n")
                self.assertEqual(result.exit_code, 0)
                self.assertOneBox(result, "Orvel is already installed",
                                  "Orvel " + installed + CURRENT_TAIL, 0x40)
                self.assertEqual(len(server.requests()), 1)  # the manifest alone
                self.assertEqual(consent_prompts(self.machine), [])
                self.assertFalse(self.machine.store.exists())
                commands = [c[-1] for c in powershell_commands(self.machine)]
                self.assertFalse(any("Add-AppxPackage" in c for c in commands))
                self.assertEqual(list(self.machine.temp.iterdir()), [])

    def test_unfinished_steps_are_named_after_the_text(self):
        result, _ = self.run_with(
            version="2.5.1.0",
            integration_output="noise\r\n  ORVEL-INCOMPLETE:the Orvel icon; opening Orvel for you \r\n")
        self.assertEqual(result.exit_code, 0)
        self.assertOneBox(result, "Orvel is already installed",
                          "Orvel 2.5.1.0" + CURRENT_TAIL + "\n\nWindows would not set up the Orvel "
                          "icon; opening Orvel for you. Orvel is installed and works normally; you "
                          "can open it from the Start menu.")

    def test_a_failing_integration_step_shows_the_post_install_box(self):
        result, _ = self.run_with(version="2.5.1.0", integration_exit=1)
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel post-install setup needs attention",
                          "Orvel was installed, but Windows could not finish its shortcuts or open "
                          "it.\n\nYou can open Orvel from the Start menu.\n\nWindows package "
                          "installation failed with code 1.", 0x10)

    def test_an_older_installed_version_with_fewer_parts_takes_the_installation_road(self):
        result, server = self.run_with(version="2.5.1", install_exit=1)
        self.assertEqual(result.exit_code, 1)
        self.assertIn("GET /orvel-private/packages/Orvel-PrivateTest-2.5.1-x64.cer",
                      server.requests())


if __name__ == "__main__":
    unittest.main()
