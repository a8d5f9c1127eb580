"""Every byte of the update manifest is judged: a character that XML never allows or an encoding
error anywhere, even after the root element, refuses the whole manifest before anything is
fetched, written, asked or run; an accepted manifest reaches the package installer unchanged."""

import unittest

from harness import (MANIFEST_PATH, MachineTestCase, UpdateServer, consent_prompts,
                     install_scripted_consent, install_scripted_powershell, manifest,
                     powershell_commands)

NOT_INSTALLED = "Orvel was not installed.\n\n"
# A tail that would pass for a second package and break every rule of XML, were it ever read.
TAIL = "\0<<< never judged <MainPackage Uri='https://evil.test/x.msix'/> &&&"
# The messages of the manifest's own rules and of the flow: a refusal of the reader is none.
NOT_THE_READER = {
    "The update manifest has no Orvel package.",
    "The update manifest does not identify the approved Orvel package.",
    "The update manifest versions do not match.",
    "The Orvel package version is invalid.",
    "The installer received an unapproved server address.",
    "The update manifest package path does not match its version.",
    "The Orvel automatic-update settings are missing or invalid.",
    "An unexpected installation error occurred.",
}


def utf16(text):
    """The text as UTF-16 little-endian with its byte-order mark; lone surrogates pass as given."""
    declared = text.replace('encoding="utf-8"', 'encoding="UTF-16"')
    return b"\xff\xfe" + declared.encode("utf-16-le", "surrogatepass")


REFUSED = [
    ("utf8_nul_then_tail", manifest().encode() + TAIL.encode()),
    ("utf16_nul_then_tail", utf16(manifest() + TAIL)),
    ("utf16_odd_trailing_byte", utf16(manifest()) + b"<"),
    ("utf16_ending_in_a_lone_high_surrogate", utf16(manifest() + "\ud800")),
    ("utf16_lone_low_surrogate_inside", utf16(manifest(extra="\n  <!-- \udc00 -->"))),
    ("utf16_lone_high_surrogate_inside", utf16(manifest(extra="\n  <!-- \ud800 -->"))),
]


class ManifestBytes(MachineTestCase):
    def run_serving(self, content):
        """A run against a release whose manifest is `content`, on a machine that would install
        and approve whatever it is asked to."""
        install_scripted_powershell(self.machine)
        install_scripted_consent(self.machine)
        with UpdateServer(self.machine.top / "server") as server:
            server.offer_release()
            server.put(MANIFEST_PATH, content)
            result = self.machine.run()
        return result, server

    def test_bytes_that_xml_never_allows_refuse_the_manifest_with_the_readers_failure(self):
        for name, content in REFUSED:
            with self.subTest(name):
                self.setUp()
                result, server = self.run_serving(content)
                self.assertEqual(result.exit_code, 1)
                box = self.assertOneBox(result, "Orvel installation failed", style=0x10)
                self.assertTrue(box["text"].startswith(NOT_INSTALLED), box["text"])
                message = box["text"][len(NOT_INSTALLED):]
                self.assertTrue(message.strip(), box["text"])
                self.assertNotIn(message, NOT_THE_READER)
                self.assertEqual(server.requests(), [f"GET {MANIFEST_PATH}"])
                self.assertEqual(powershell_commands(self.machine), [])
                self.assertEqual(consent_prompts(self.machine), [])
                self.assertFalse(self.machine.store.exists())
                self.assertEqual(list(self.machine.temp.iterdir()), [])

    def test_an_accepted_manifest_reaches_the_package_installer_byte_for_byte(self):
        for name, content in (("utf8", manifest().encode()), ("utf16", utf16(manifest()))):
            with self.subTest(name):
                self.setUp()
                result, _ = self.run_serving(content)
                self.assertEqual(result.exit_code, 0, result.boxes)
                self.assertOneBox(result, "Orvel installation complete")
                self.assertEqual((self.machine.root / "handed.appinstaller").read_bytes(), content)
                self.assertEqual(list(self.machine.temp.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
