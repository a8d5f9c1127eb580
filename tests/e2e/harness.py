"""Runs the built installer as a black box on a fresh stand-in machine.

Each Machine is a new machine root (ORVEL_STANDIN_ROOT) with its own temporary folder. A run
returns the exit code, the message boxes the program recorded and what it printed.
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
from dataclasses import dataclass, field
from pathlib import Path

INSTALLER = os.environ.get("ORVEL_E2E_INSTALLER", "")
HOST = os.environ.get("ORVEL_E2E_HOST", "updates.orvel.test")
HERE = Path(__file__).resolve().parent
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                   "ALL_PROXY")


@dataclass
class Result:
    exit_code: int
    boxes: list = field(default_factory=list)
    stdout: str = ""


class Machine:
    """A stand-in Windows machine in a folder of its own."""

    def __init__(self):
        self.top = Path(tempfile.mkdtemp(prefix="orvel-machine-"))
        self.root = self.top / "root"
        self.temp = self.top / "temp"
        self.root.mkdir()
        self.temp.mkdir()

    def close(self):
        shutil.rmtree(self.top, ignore_errors=True)

    @property
    def windows(self):
        return self.root / "Windows"

    @property
    def store(self):
        return self.root / "Certificates" / "LocalMachine" / "TrustedPeople"

    def environment(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in PROXY_VARIABLES and not k.startswith("ORVEL_")}
        env["ORVEL_STANDIN_ROOT"] = str(self.root)
        env["TMPDIR"] = str(self.temp)
        env.update(extra or {})
        return env

    def run(self, *arguments, extra_env=None, timeout=120):
        completed = subprocess.run([INSTALLER, *arguments], env=self.environment(extra_env),
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                   timeout=timeout, check=False)
        return Result(completed.returncode, self.boxes(), completed.stdout)

    def boxes(self):
        log = self.root / "Logs" / "MessageBoxes.jsonl"
        if not log.exists():
            return []
        return [json.loads(line) for line in log.read_text().splitlines()]

    def entries(self):
        """Every path under the machine root and the temporary folder, relative to the top."""
        return sorted(str(p.relative_to(self.top)) for p in self.top.rglob("*"))


class MachineTestCase(unittest.TestCase):
    """A test with a fresh machine for each case."""

    def setUp(self):
        if not INSTALLER:
            self.skipTest("ORVEL_E2E_INSTALLER names no installer")
        self.machine = Machine()
        self.addCleanup(self.machine.close)

    def assertOneBox(self, result, caption, text=None, style=None):
        self.assertEqual(len(result.boxes), 1, result.boxes)
        box = result.boxes[0]
        self.assertEqual(box["caption"], caption)
        if text is not None:
            self.assertEqual(box["text"], text)
        if style is not None:
            self.assertEqual(box["style"], style)
        return box


# --- The update server and what it offers -----------------------------------------------------

REPOSITORY = HERE.parent.parent
PUBLISHER_CERTIFICATE = REPOSITORY / "tests" / "fixtures" / "publisher" / "OrvelPrivateDevelopment.cer"
UPDATE_SERVER = HERE / "update_server.py"
MANIFEST_PATH = "/orvel-private/updates/Orvel.appinstaller"
NAMESPACE = "http://schemas.microsoft.com/appx/appinstaller/2021"


def package_path(version="2.5.1"):
    return f"/orvel-private/packages/Orvel-PrivateTest-{version}-x64"


def manifest(version="2.5.1.0", root_uri=None, package_uri=None, extra=""):
    """An update manifest that passes every check unless a value is given otherwise."""
    root_uri = root_uri or f"https://{HOST}{MANIFEST_PATH}"
    short = version.rsplit(".", 1)[0]
    package_uri = package_uri or f"https://{HOST}{package_path(short)}.msix"
    return f"""<?xml version="1.0" encoding="utf-8"?>
<AppInstaller xmlns="{NAMESPACE}" Uri="{root_uri}" Version="{version}">
  <MainPackage Name="Orvel.PrivateDevelopment" Publisher="CN=Orvel Private Development"
               Version="{version}" ProcessorArchitecture="x64" Uri="{package_uri}" />
  <UpdateSettings>
    <OnLaunch HoursBetweenUpdateChecks="0" ShowPrompt="false" UpdateBlocksActivation="false" />
    <AutomaticBackgroundTask />
  </UpdateSettings>{extra}
</AppInstaller>
"""


class UpdateServer:
    """The bundled local update server on 127.0.0.1:443, serving a folder of its own."""

    def __init__(self, top, rules=None):
        self.site = Path(top) / "site"
        self.site.mkdir(parents=True, exist_ok=True)
        self.rules = rules or {}
        self.process = None

    def put(self, path, content):
        target = self.site / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(content if isinstance(content, bytes) else content.encode())

    def offer_release(self, version="2.5.1.0", certificate=None):
        """The manifest of a release and, beside its package, the publisher's certificate."""
        self.put(MANIFEST_PATH, manifest(version))
        cer = certificate if certificate is not None else PUBLISHER_CERTIFICATE.read_bytes()
        self.put(package_path(version.rsplit(".", 1)[0]) + ".cer", cer)

    def requests(self):
        log = self.site.parent / "requests.log"
        return log.read_text().splitlines() if log.exists() else []

    def __enter__(self):
        rules = self.site.parent / "rules.json"
        rules.write_text(json.dumps(self.rules))
        self.process = subprocess.Popen(
            ["python3", str(UPDATE_SERVER), "--root", str(self.site),
             "--cert", os.environ["ORVEL_E2E_SERVER_CERT"],
             "--key", os.environ["ORVEL_E2E_SERVER_KEY"], "--host", "127.0.0.1", "--port", "443",
             "--rules", str(rules)],
            stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            raise RuntimeError("the update server did not start")
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()


# --- Scripted stand-ins of Windows PowerShell and the elevation prompt ---------------------------

SCRIPTED_POWERSHELL = HERE / "scripted_powershell.py"
SCRIPTED_CONSENT = HERE / "scripted_consent.py"


def install_scripted_powershell(machine, **behaviour):
    """PowerShell that answers the installer's three commands as told (see the script)."""
    folder = machine.windows / "System32" / "WindowsPowerShell" / "v1.0"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(SCRIPTED_POWERSHELL, folder / "powershell.exe")
    (machine.root / "powershell.json").write_text(json.dumps(behaviour))


def powershell_commands(machine):
    log = machine.root / "powershell.log"
    return [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []


def install_scripted_consent(machine, approve_enrolment=True, approve_removal=True):
    folder = machine.windows / "System32"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(SCRIPTED_CONSENT, folder / "consent.exe")
    (machine.root / "consent.json").write_text(json.dumps(
        {"enroll": approve_enrolment, "remove": approve_removal}))


def consent_prompts(machine):
    log = machine.root / "consent.log"
    return log.read_text().splitlines() if log.exists() else []
