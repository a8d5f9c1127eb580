#!/usr/bin/env python3
"""A scripted elevation prompt: approves or declines as R/consent.json says for each switch, and
appends the parameter line of every prompt to R/consent.log."""

import json
import os
import sys
from pathlib import Path

root = Path(os.environ["ORVEL_STANDIN_ROOT"])
answers = json.loads((root / "consent.json").read_text())
parameters = sys.argv[2]
with open(root / "consent.log", "a") as log:
    log.write(parameters + "\n")
key = "remove" if parameters.startswith("--remove") else "enroll"
sys.exit(0 if answers.get(key, True) else 1)
