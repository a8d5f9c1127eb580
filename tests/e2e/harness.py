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
