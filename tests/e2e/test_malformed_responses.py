"""Answers of the update server that are no well-formed HTTP response: each is a connection
failure at once, with nothing installed, no prompt, no trust and no work folder left behind."""

import time
import unittest

from harness import (MANIFEST_PATH, PUBLISHER_CERTIFICATE, MachineTestCase, UpdateServer,
                     consent_prompts, install_scripted_consent, install_scripted_powershell,
                     manifest, package_path, powershell_commands)

CONNECTION_FAILURE = ("Orvel was not installed.\n\nThe verified Orvel server could not be "
                      "reached. Check the internet connection and try again.")
CERTIFICATE_PATH = package_path() + ".cer"
# Far below the 180 seconds that the wait for a response's headers may take.
AT_ONCE_SECONDS = 30


class MalformedResponses(MachineTestCase):
    def run_against(self, rules):
        """A release on offer and every stand-in ready to install it, so that any answer taken
        as sound would lead to an installation."""
        install_scripted_powershell(self.machine)
        install_scripted_consent(self.machine)
        with UpdateServer(self.machine.top / "server", rules) as server:
            server.offer_release()
            start = time.monotonic()
            result = self.machine.run(timeout=240)
            elapsed = time.monotonic() - start
        return result, elapsed

    def assertConnectionFailureAtOnce(self, result, elapsed):
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed", CONNECTION_FAILURE, 0x10)
        self.assertLess(elapsed, AT_ONCE_SECONDS)
        self.assertFalse(any("Add-AppxPackage" in c[-1] for c in powershell_commands(self.machine)))
        self.assertEqual(consent_prompts(self.machine), [])
        self.assertFalse(self.machine.store.exists() and any(self.machine.store.iterdir()))
        self.assertEqual(list(self.machine.temp.iterdir()), [])

    def test_conflicting_content_lengths(self):
        # The true length comes last, so a client that keeps the last value reads it all.
        cases = [
            (MANIFEST_PATH, {"body": manifest(), "earlier_content_length": 5}),
            (CERTIFICATE_PATH,
             {"body_file": str(PUBLISHER_CERTIFICATE), "earlier_content_length": 5}),
        ]
        for path, rule in cases:
            with self.subTest(path=path):
                self.setUp()
                result, elapsed = self.run_against({path: rule})
                self.assertConnectionFailureAtOnce(result, elapsed)

    def test_a_close_after_switching_protocols(self):
        for trailing in ("", "bytes of another protocol"):
            with self.subTest(trailing=trailing):
                self.setUp()
                result, elapsed = self.run_against({MANIFEST_PATH: {"switching_protocols": trailing}})
                self.assertConnectionFailureAtOnce(result, elapsed)


if __name__ == "__main__":
    unittest.main()
