"""The update manifest from the approved server, and every refusal in the failure box."""

import unittest

from harness import (HOST, MANIFEST_PATH, MachineTestCase, UpdateServer,
                     install_scripted_powershell, manifest, powershell_commands)

NOT_INSTALLED = "Orvel was not installed.\n\n"


class ManifestRefusals(MachineTestCase):
    def run_against(self, rules=None, content=None):
        with UpdateServer(self.machine.top / "server", rules) as server:
            if content is not None:
                server.put(MANIFEST_PATH, content)
            result = self.machine.run()
        return result, server

    def assertRefused(self, result, message):
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed", NOT_INSTALLED + message, 0x10)
        self.assertEqual(list(self.machine.temp.iterdir()), [])

    def test_each_broken_rule_shows_its_own_message(self):
        cases = [
            (manifest(root_uri=f"https://{HOST.upper()}{MANIFEST_PATH}"),
             "The update manifest does not identify the approved Orvel package."),
            (manifest().replace('Version="2.5.1.0">', 'Version="2.5.1.1">', 1),
             "The update manifest versions do not match."),
            (manifest(version="2.5.1.1"), "The Orvel package version is invalid."),
            (manifest(package_uri=f"https://{HOST}:8443/orvel-private/packages/"
                                  "Orvel-PrivateTest-2.5.1-x64.msix"),
             "The installer received an unapproved server address."),
            (manifest(package_uri=f"https://{HOST}/orvel-private/packages/"
                                  "Orvel-PrivateTest-2.5.2-x64.msix"),
             "The update manifest package path does not match its version."),
            (manifest().replace('ShowPrompt="false"', 'ShowPrompt="False"'),
             "The Orvel automatic-update settings are missing or invalid."),
            (manifest().replace("appinstaller/2021", "appinstaller/2018"),
             "The update manifest has no Orvel package."),
        ]
        for content, message in cases:
            with self.subTest(message=message):
                self.setUp()
                result, _ = self.run_against(content=content)
                self.assertRefused(result, message)

    def test_a_missing_manifest_shows_the_status(self):
        result, server = self.run_against()
        self.assertRefused(result, "The Orvel server returned HTTP 404.")
        self.assertEqual(server.requests(), [f"GET {MANIFEST_PATH}"])

    def test_a_redirect_is_never_followed(self):
        result, server = self.run_against(
            {MANIFEST_PATH: {"status": 302, "location": f"https://{HOST}/elsewhere"}})
        self.assertRefused(result, "The Orvel server returned HTTP 302.")
        self.assertEqual(server.requests(), [f"GET {MANIFEST_PATH}"])

    def test_sizes_outside_the_limit_are_refused(self):
        for rule in ({"content_length": None, "body": manifest()},
                     {"content_length": 65537, "body": "x" * 65537},
                     {"content_length": 0, "body": ""}):
            with self.subTest(rule=rule["content_length"]):
                self.setUp()
                result, _ = self.run_against({MANIFEST_PATH: rule})
                self.assertRefused(result,
                                   "The Orvel server returned an invalid installer file size.")

    def test_a_cut_off_body_never_counts_as_a_manifest(self):
        result, _ = self.run_against({MANIFEST_PATH: {"body": manifest(), "short_body": 10}})
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed")

    def test_an_unreachable_server_shows_the_connection_text(self):
        result = self.machine.run()
        self.assertRefused(result, "The verified Orvel server could not be reached. Check the "
                                   "internet connection and try again.")


class ValidatedManifest(MachineTestCase):
    def test_a_valid_manifest_leads_to_the_installed_version_query(self):
        install_scripted_powershell(self.machine, version="not a version")
        with UpdateServer(self.machine.top / "server") as server:
            server.offer_release()
            result = self.machine.run()
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed",
                          NOT_INSTALLED + "Windows returned an invalid installed Orvel version.")
        commands = powershell_commands(self.machine)
        self.assertEqual(len(commands), 1)
        self.assertEqual(commands[0][:6], ["-NoLogo", "-NoProfile", "-NonInteractive",
                                           "-ExecutionPolicy", "Bypass", "-Command"])


if __name__ == "__main__":
    unittest.main()
