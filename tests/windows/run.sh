#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64, checks the executable's form, and runs every
# test program and the end-to-end cases under Wine inside a sandbox that lets nothing leave the
# machine (its own network namespace, hosts file and CA bundle), with Xvfb for the real boxes.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-windows
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DORVEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$jobs"

# The program: a GUI-subsystem PE32+ under 2 MB with its manifest, needing only the system's
# own DLLs.
program=$build/orvel-installer.exe
size=$(stat -c %s "$program")
echo "orvel-installer.exe: $size bytes"
[ "$size" -lt 2097152 ] || { echo "orvel-installer.exe is 2 MB or more" >&2; exit 1; }
headers=$(x86_64-w64-mingw32-objdump -p "$program")
grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || { echo "not PE32+" >&2; exit 1; }
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || { echo "not GUI subsystem" >&2; exit 1; }
grep -aq 'level="asInvoker"' "$program" || { echo "no asInvoker manifest" >&2; exit 1; }
unexpected=$(grep -oP 'DLL Name: \K.*' <<<"$headers" |
  grep -viE '^(advapi32|crypt32|kernel32|msvcrt|ole32|shell32|shlwapi|user32|winhttp)\.dll$' || true)
[ -z "$unexpected" ] || { echo "unexpected DLLs: $unexpected" >&2; exit 1; }

# Certificates of the sandbox's servers: a test CA that the sandbox trusts, a server certificate
# from it for the approved host, and one from a CA that nobody trusts.
pki=$build/sandbox-pki
rm -rf "$pki"
tests/support/make_test_pki.sh "$pki/trusted" updates.orvel.test
tests/support/make_test_pki.sh "$pki/untrusted" updates.orvel.test

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
unshare "${as_root[@]}" --net --mount --propagation private \
  bash "$root/tests/windows/sandbox.sh" "$root" "$build" "$pki"
