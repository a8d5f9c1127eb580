#!/usr/bin/env python3
"""A scripted Windows PowerShell for the end-to-end tests.

It answers the installer's three commands as R/powershell.json says (R: ORVEL_STANDIN_ROOT):
"version" (printed for the installed-version query; absent: not installed), "install_exit",
"integration_output" and "integration_exit". Every command line it gets is appended to
R/powershell.log as one JSON list. The file that the package installation is given is copied
to R/handed.appinstaller, since the installer deletes its work folder before it ends.
"""

import json
import os
import re
import shutil
import sys
from pathlib import Path

root = Path(os.environ["ORVEL_STANDIN_ROOT"])
behaviour = json.loads((root / "powershell.json").read_text())
with open(root / "powershell.log", "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")

command = sys.argv[-1]
if "Add-AppxPackage" in command:
    path = re.search(r"-Path '((?:[^']|'')*)'", command).group(1).replace("''", "'")
    shutil.copy(path, root / "handed.appinstaller")
    sys.exit(behaviour.get("install_exit", 0))
if "ORVEL-INCOMPLETE:" in command:
    sys.stdout.write(behaviour.get("integration_output", ""))
    sys.exit(behaviour.get("integration_exit", 0))
if "[Console]::Out.Write" in command:
    sys.stdout.write(behaviour.get("version", ""))
    sys.exit(0)
sys.exit(99)
