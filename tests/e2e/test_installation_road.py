"""The installation road: the certificate pinned, trusted through the elevated child only when it
is missing, the package installed, and the trust taken out again when the installation fails."""

import os
import shutil
import subprocess
import unittest
from pathlib import Path

from harness import (PUBLISHER_CERTIFICATE, MachineTestCase, UpdateServer,
                     consent_prompts, install_scripted_consent, install_scripted_powershell,
                     powershell_commands)

THUMBPRINT = "83FCB0AAC56DE787C91689FDFE5DA272E55A847B"
ENROLL = "--enroll-private-signing-certificate"
REMOVE = "--remove-private-signing-certificate"
COMPLETE = ("Orvel 2.5.1.0 is installed and open.\n\nIt is available from the Start menu and "
            "Desktop. Startup follows the choice made inside Orvel Setup. Future signed updates "
            "install automatically.")
NOT_INSTALLED = "Orvel was not installed.\n\n"


def another_certificate(folder):
    """A certificate with the publisher's subject and usage but a key of its own."""
    key, pem, der = (Path(folder) / name for name in ("other.key", "other.pem", "other.cer"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", pem, "-subj", "/CN=Orvel Private Development", "-days", "30",
                    "-addext", "extendedKeyUsage=codeSigning"], check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-in", pem, "-outform", "DER", "-out", der], check=True)
    return der.read_bytes()


class InstallationRoad(MachineTestCase):
    def run_with(self, certificate=None, approve_enrolment=True, approve_removal=True,
                 **behaviour):
        install_scripted_powershell(self.machine, **behaviour)
        install_scripted_consent(self.machine, approve_enrolment, approve_removal)
        with UpdateServer(self.machine.top / "server") as server:
            server.offer_release("2.5.1.0", certificate)
            result = self.machine.run()
        return result, server

    def store_entries(self):
        return sorted(p.name for p in self.machine.store.iterdir()) if self.machine.store.exists() else []

    def test_a_first_installation_trusts_the_publisher_and_installs(self):
        result, server = self.run_with()
        self.assertEqual(result.exit_code, 0)
        self.assertOneBox(result, "Orvel installation complete", COMPLETE, 0x40)
        self.assertEqual(self.store_entries(), [THUMBPRINT + ".cer"])
        self.assertEqual((self.machine.store / (THUMBPRINT + ".cer")).read_bytes(),
                         PUBLISHER_CERTIFICATE.read_bytes())
        prompts = consent_prompts(self.machine)
        self.assertEqual(len(prompts), 1)
        self.assertTrue(prompts[0].startswith(ENROLL + " "))
        install = [c[-1] for c in powershell_commands(self.machine) if "Add-AppxPackage" in c[-1]]
        self.assertEqual(len(install), 1)
        self.assertIn("Orvel.appinstaller' -AppInstallerFile -ForceTargetApplicationShutdown",
                      install[0])
        self.assertEqual(server.requests()[1],
                         "GET /orvel-private/packages/Orvel-PrivateTest-2.5.1-x64.cer")
        self.assertEqual(list(self.machine.temp.iterdir()), [])

    def test_an_already_trusted_publisher_asks_for_no_approval(self):
        self.machine.store.mkdir(parents=True)
        shutil.copy(PUBLISHER_CERTIFICATE, self.machine.store / "earlier.cer")
        result, _ = self.run_with(install_exit=1)
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed",
                          NOT_INSTALLED + "Windows package installation failed with code 1.")
        self.assertEqual(consent_prompts(self.machine), [])
        self.assertEqual(self.store_entries(), ["earlier.cer"])

    def test_a_declined_prompt_installs_nothing(self):
        result, _ = self.run_with(approve_enrolment=False)
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed",
                          NOT_INSTALLED + "Windows administrator approval was canceled. It is "
                          "needed once to trust this private-development publisher.")
        self.assertFalse(any("Add-AppxPackage" in c[-1] for c in powershell_commands(self.machine)))
        self.assertEqual(self.store_entries(), [])

    def test_a_failed_installation_takes_the_added_trust_out_again(self):
        result, _ = self.run_with(install_exit=3)
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed",
                          NOT_INSTALLED + "Windows package installation failed with code 3.")
        prompts = consent_prompts(self.machine)
        self.assertEqual([p.split(" ")[0] for p in prompts], [ENROLL, REMOVE])
        self.assertEqual(self.store_entries(), [])

    def test_a_declined_removal_shows_the_combined_text(self):
        result, _ = self.run_with(install_exit=3, approve_removal=False)
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed",
                          NOT_INSTALLED + "Windows did not install Orvel, and it could not remove "
                          "the private-development trust certificate. Approve the cleanup prompt "
                          "or remove the exact Orvel Private Development certificate from Local "
                          "Computer > Trusted People.")
        self.assertEqual(self.store_entries(), [THUMBPRINT + ".cer"])

    def test_a_certificate_that_fails_its_check_never_reaches_the_disk(self):
        result, _ = self.run_with(certificate=another_certificate(self.machine.top))
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel installation failed",
                          NOT_INSTALLED + "The Orvel signing certificate did not pass verification.")
        self.assertEqual(consent_prompts(self.machine), [])
        self.assertEqual(list(self.machine.temp.iterdir()), [])

    def test_a_failing_integration_step_keeps_the_package_and_the_trust(self):
        result, _ = self.run_with(integration_exit=2)
        self.assertEqual(result.exit_code, 1)
        self.assertOneBox(result, "Orvel post-install setup needs attention")
        self.assertEqual(self.store_entries(), [THUMBPRINT + ".cer"])
        self.assertEqual(len(consent_prompts(self.machine)), 1)


class ChildModes(MachineTestCase):
    """The two child modes run directly from the command line."""

    def certificate_file(self, name="Orvel.PrivateDevelopment.cer"):
        path = self.machine.top / name
        shutil.copy(PUBLISHER_CERTIFICATE, path)
        return path

    def test_enrolment_then_removal_as_an_administrator(self):
        if os.geteuid() != 0:
            self.skipTest("needs to run as root")
        path = self.certificate_file()
        self.assertEqual(self.machine.run(ENROLL, str(path)).exit_code, 10)
        self.assertEqual(self.machine.run(ENROLL, str(path)).exit_code, 0)
        self.assertTrue((self.machine.store / (THUMBPRINT + ".cer")).exists())
        self.assertEqual(self.machine.run(REMOVE, str(path)).exit_code, 0)
        self.assertEqual(self.machine.run(REMOVE, str(path)).exit_code, 0)
        self.assertEqual(list(self.machine.store.iterdir()), [])
        self.assertEqual(path.read_bytes(), PUBLISHER_CERTIFICATE.read_bytes())
        self.assertEqual(self.machine.boxes(), [])

    def test_a_user_who_is_not_an_administrator_gets_20_and_changes_nothing(self):
        path = self.certificate_file()
        os.chmod(self.machine.top, 0o755)
        for switch in (ENROLL, REMOVE):
            completed = subprocess.run(
                ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                 os.environ["ORVEL_E2E_INSTALLER"], switch, str(path)],
                env=self.machine.environment(), capture_output=True, check=False)
            if completed.returncode != 20 and b"setpriv" in completed.stderr:
                self.skipTest("cannot change to another user here")
            self.assertEqual(completed.returncode, 20)
        self.assertFalse(self.machine.store.exists())
        self.assertEqual(path.read_bytes(), PUBLISHER_CERTIFICATE.read_bytes())


if __name__ == "__main__":
    unittest.main()
