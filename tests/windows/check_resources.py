#!/usr/bin/env python3
"""Checks the application manifest and the version resource of the built Windows program.

Usage: check_resources.py PROGRAM VERSION, where VERSION is the four-part version that both
must carry. Prints each finding that is wrong and exits 1 when there is one.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def manifest_problems(program, version):
    data = open(program, "rb").read()
    start = data.find(b"<?xml")
    end = data.find(b"</assembly>", start)
    if start < 0 or end < 0:
        return ["no application manifest"]
    root = ElementTree.fromstring(data[start:end + len(b"</assembly>")])
    problems = []
    identity = root.find(ASM_V1 + "assemblyIdentity")
    if identity is None or identity.get("version") != version:
        problems.append("the manifest's assembly version is not " + version)
    level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
    if level is None or level.get("level") != "asInvoker":
        problems.append("the manifest does not run the program as the invoking user")
    systems = [system.get("Id") for system in root.iter(COMPATIBILITY + "supportedOS")]
    if WINDOWS_10_AND_11 not in systems:
        problems.append("the manifest does not name Windows 10 and 11 as supported")
    settings = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")
    aware = settings.find(SETTINGS_2005 + "dpiAware") if settings is not None else None
    awareness = settings.find(SETTINGS_2016 + "dpiAwareness") if settings is not None else None
    if awareness is None or awareness.text.replace(" ", "").split(",")[0] != "PerMonitorV2":
        problems.append("the manifest does not declare PerMonitorV2 DPI awareness first")
    if aware is None or aware.text.strip().lower() not in ("true", "true/pm"):
        problems.append("the manifest has no dpiAware fallback")
    controls = [
        assembly for assembly in root.iter(ASM_V1 + "assemblyIdentity")
        if assembly.get("name") == "Microsoft.Windows.Common-Controls"
        and assembly.get("version") == "6.0.0.0"
        and assembly.get("publicKeyToken") == "6595b64144ccf1df"
    ]
    if not controls:
        problems.append("the manifest does not depend on Common Controls 6")
    return problems


def version_problems(program, version):
    resources = subprocess.run(["x86_64-w64-mingw32-windres", "-i", program, "-O", "rc"],
                               check=True, capture_output=True, text=True).stdout
    commas = version.replace(".", ", ")
    problems = []
    for field in ("FILEVERSION", "PRODUCTVERSION"):
        if not re.search(rf"^\s*{field} {re.escape(commas)}$", resources, re.MULTILINE):
            problems.append(f"the version resource's {field} is not {commas}")
    for field in ("FileVersion", "ProductVersion"):
        if f'VALUE "{field}", "{version}"' not in resources:
            problems.append(f"the version resource's {field} text is not {version}")
    return problems


def main():
    program, version = sys.argv[1], sys.argv[2]
    problems = manifest_problems(program, version) + version_problems(program, version)
    for problem in problems:
        print(f"{program}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
