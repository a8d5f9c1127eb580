"""Package addresses whose host or user information is written in a form that no approved address
takes: each is refused at the manifest, before any prompt, trust, installation or leftover."""

import unittest

from harness import (HOST, MANIFEST_PATH, MachineTestCase, UpdateServer, consent_prompts,
                     install_scripted_consent, install_scripted_powershell, manifest,
                     package_path, powershell_commands)

NOT_INSTALLED = "Orvel was not installed.\n\n"
INVALID_ADDRESS = "The Orvel package address is invalid."


def escaped_first_letter(host, times=1):
    """The host with its first letter percent-escaped, the escape itself escaped times - 1 more."""
    escaped = f"%{ord(host[0]):02x}"
    for _ in range(times - 1):
        escaped = "%25" + escaped[1:]
    return escaped + host[1:]


class EscapedAndAmbiguousHosts(MachineTestCase):
    def run_offering(self, authority):
        """A release whose manifest names its package on the given authority; its certificate
        lies beside the package on the approved host, so a wrongly accepted address installs."""
        install_scripted_powershell(self.machine)
        install_scripted_consent(self.machine)
        with UpdateServer(self.machine.top / "server") as server:
            server.offer_release("2.5.1.0")
            server.put(MANIFEST_PATH,
                       manifest(package_uri=f"https://{authority}{package_path()}.msix"))
            result = self.machine.run()
        return result, server

    def test_each_form_is_refused_as_an_invalid_address(self):
        cases = [
            # The host in escapes names no host; decoding it would make the approved host of
            # text that does not spell it.
            ("escaped host", escaped_first_letter(HOST)),
            # Decoded once, this is the escaped host above: the form must not depend on how
            # many times it was read.
            ("escaped escape in the host", escaped_first_letter(HOST, times=2)),
            ("escaped dot in the host", HOST.replace(".", "%2e", 1)),
            # Two "@" leave it open which one ends the user information.
            ("two user information separators", f"me@example.test@{HOST}"),
        ]
        for name, authority in cases:
            with self.subTest(name):
                self.setUp()
                result, server = self.run_offering(authority)
                self.assertEqual(result.exit_code, 1)
                self.assertOneBox(result, "Orvel installation failed",
                                  NOT_INSTALLED + INVALID_ADDRESS, 0x10)
                self.assertEqual(server.requests(), [f"GET {MANIFEST_PATH}"])
                self.assertEqual(powershell_commands(self.machine), [])
                self.assertEqual(consent_prompts(self.machine), [])
                self.assertFalse(self.machine.store.exists())
                self.assertEqual(list(self.machine.temp.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
