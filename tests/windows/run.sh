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

# The program: a GUI-subsystem PE32+ under 2 MB, aware of Terminal Server, with its manifest and
# its version resource, importing only KnownDLLs: Windows loads those from System32 alone, while
# it looks for any other DLL first in the program's folder, the user's Downloads folder.
program=$build/orvel-installer.exe
size=$(stat -c %s "$program")
echo "orvel-installer.exe: $size bytes"
[ "$size" -lt 2097152 ] || { echo "orvel-installer.exe is 2 MB or more" >&2; exit 1; }
headers=$(x86_64-w64-mingw32-objdump -p "$program")
grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || { echo "not PE32+" >&2; exit 1; }
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || { echo "not GUI subsystem" >&2; exit 1; }
characteristics=$(grep -oP '^DllCharacteristics\s+\K[0-9a-fA-F]+' <<<"$headers")
(( 0x$characteristics & 0x8000 )) || { echo "not Terminal Server aware" >&2; exit 1; }
grep -aq 'level="asInvoker"' "$program" || { echo "no asInvoker manifest" >&2; exit 1; }
unexpected=$(grep -oP 'DLL Name: \K.*' <<<"$headers" |
  grep -viE '^(advapi32|kernel32|msvcrt|ole32|shell32|shlwapi|user32)\.dll$' || true)
[ -z "$unexpected" ] || { echo "imports DLLs that are no KnownDLLs: $unexpected" >&2; exit 1; }
project_version=$(grep -oP '^project\(OrvelInstaller VERSION \K[0-9.]+' CMakeLists.txt)
version_parts=(${project_version//./ } 0 0 0)
file_version=$(IFS=.; echo "${version_parts[*]:0:4}")
python3 tests/windows/check_resources.py "$program" "$file_version"

# Signing, as a release is signed (README): Authenticode with a throwaway certificate made here,
# verified; the runs below start the signed program.
signing=$build/signing
rm -rf "$signing" && mkdir -p "$signing"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvel throwaway test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$signing/signer.key" -out "$signing/signer.pem" 2>/dev/null
osslsigncode sign -certs "$signing/signer.pem" -key "$signing/signer.key" -h sha256 \
  -n "Orvel installer" -in "$program" -out "$signing/orvel-installer.exe" >/dev/null
osslsigncode verify -CAfile "$signing/signer.pem" -in "$signing/orvel-installer.exe" >/dev/null ||
  { echo "the signed orvel-installer.exe does not verify" >&2; exit 1; }
# The verification checks the program's bytes: one changed byte of its code fails it.
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[4096] ^= 0xff
open(sys.argv[2], "wb").write(b)' "$signing/orvel-installer.exe" "$signing/changed.exe"
if osslsigncode verify -CAfile "$signing/signer.pem" -in "$signing/changed.exe" >/dev/null 2>&1; then
  echo "a changed orvel-installer.exe still verifies" >&2
  exit 1
fi
echo "orvel-installer.exe: signed and verified"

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
