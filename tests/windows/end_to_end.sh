#!/usr/bin/env bash
# The program as a black box under Wine on Xvfb. Each case checks the exit code and the one box
# that the run shows (read by its window name), takes a screenshot of it and presses Enter.
set -euo pipefail
root=$1 build=$2 pki=$3 sandbox=$4
program=$build/signing/orvel-installer.exe  # signed by run.sh
screenshots=$sandbox/screenshots
passed=0 failed=0

fail() { echo "FAILED: $*" >&2; failed=$((failed + 1)); }

# Xvfb has no window manager: Wine would wait two seconds for one to take each box it shows.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null

# Starts the program, waits for a box with the caption, closes it with Enter; leaves the exit
# code in box_code (empty when no box came).
run_with_box() {  # case name, caption, then the program's arguments
  local name=$1 caption=$2
  shift 2
  wine "$program" "$@" &
  local pid=$! window=""
  box_code=""
  for _ in $(seq 600); do
    window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    # What the screen shows instead, and the boxes that are there, for the one who reads the failure.
    import -window root "$screenshots/$name-no-box.png" 2>/dev/null || true
    local windows ended=0 code=""
    windows=$(xdotool search --name '.' getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|')
    kill -0 "$pid" 2>/dev/null || ended=1
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || code=$?
    [ "$ended" = 1 ] && windows="none; the program had ended (code ${code:-0})"
    fail "$name: no box captioned \"$caption\"; windows open: $windows"
    return
  fi
  sleep 0.5  # let the box draw itself before the picture
  import -window root "$screenshots/$name.png"
  # xdotool presses through the server when the box has the focus, and fails to release when
  # the box is gone by then: the key would stay down and repeat into the next box.
  xdotool key --window "$window" Return 2>/dev/null || xdotool keyup Return
  box_code=0
  wait "$pid" || box_code=$?
}

expect_code() {  # case name, expected, actual
  if [ "$3" = "$2" ]; then
    echo "ok: $1 (exit code $3)"
    passed=$((passed + 1))
  else
    fail "$1: exit code $3, expected $2"
  fi
}

# An unknown command line ends at once with 20 and shows nothing: a box would hold the run.
code=0
timeout 60 wine "$program" --unknown-switch || code=$?
expect_code "unknown command line" 20 "$code"
if xdotool search --name '^Orvel' >/dev/null 2>&1; then fail "unknown command line showed a box"; fi

code=0
timeout 60 wine "$program" --enroll-private-signing-certificate || code=$?
expect_code "a switch without its path" 20 "$code"

# A child mode refuses a file that is not a local ".cer" file, with its failure code.
code=0
timeout 60 wine "$program" --remove-private-signing-certificate 'C:\windows\win.ini' || code=$?
expect_code "removal child with a file that is no certificate file" 20 "$code"

# No server is reachable: the failure box, then exit code 1.
run_with_box no-server "Orvel installation failed"
[ -z "$box_code" ] || expect_code "interactive run without a server" 1 "$box_code"

# The roads that reach the server: the approved host's files over TLS, and a stand-in of
# PowerShell (Wine has none) that logs the commands it gets.
www=$sandbox/www
version=2.5.1.0
package=/orvel-private/packages/Orvel-PrivateTest-2.5.1-x64
mkdir -p "$www/orvel-private/updates" "$www/orvel-private/packages"
cat >"$www/orvel-private/updates/Orvel.appinstaller" <<MANIFEST
<?xml version="1.0" encoding="utf-8"?>
<AppInstaller xmlns="http://schemas.microsoft.com/appx/appinstaller/2021"
              Uri="https://updates.orvel.test/orvel-private/updates/Orvel.appinstaller"
              Version="$version">
  <MainPackage Name="Orvel.PrivateDevelopment" Publisher="CN=Orvel Private Development"
               Version="$version" ProcessorArchitecture="x64"
               Uri="https://updates.orvel.test$package.msix" />
  <UpdateSettings>
    <OnLaunch HoursBetweenUpdateChecks="0" ShowPrompt="false" UpdateBlocksActivation="false" />
    <AutomaticBackgroundTask />
  </UpdateSettings>
</AppInstaller>
MANIFEST
certificate=$root/tests/fixtures/publisher/OrvelPrivateDevelopment.cer
cp "$certificate" "$www$package.cer"
powershell=$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0
mkdir -p "$powershell"
cp "$build/orvel_powershell_stand_in.exe" "$powershell/powershell.exe"
export ORVEL_STAND_IN_LOG='C:\powershell.log'
log=$WINEPREFIX/drive_c/powershell.log

# The server reads its rules for misbehaving again at each request; a case may set them.
rules=$sandbox/e2e-rules.json
python3 "$root/tests/e2e/update_server.py" --root "$www" --cert "$pki/trusted/server.pem" \
  --key "$pki/trusted/server.key" --host 127.0.0.1 --port 443 --rules "$rules" >"$sandbox/ready-e2e" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -qx ready "$sandbox/ready-e2e" 2>/dev/null && break; sleep 0.1; done

# Not installed yet: the certificate goes into the machine's store through the elevated child
# (Wine starts "runas" without a prompt), then the package and the integration.
rm -f "$log"
run_with_box installation "Orvel installation complete"
[ -z "$box_code" ] || expect_code "installation road" 0 "$box_code"
# PowerShell installed from the manifest copy in a work folder, which is gone afterwards.
if grep -Eq "Add-AppxPackage -Path '.*.Orvel-Install-[0-9a-f]{32}.Orvel[.]appinstaller'" \
  "$log" 2>/dev/null && grep -q "WScript.Shell" "$log"; then
  echo "ok: installation road ran PowerShell on the work folder's manifest copy"
  passed=$((passed + 1))
else
  fail "installation road: PowerShell did not get the installation and the integration"
fi
if compgen -G "$WINEPREFIX/drive_c/users/*/Temp/Orvel-Install-*" >/dev/null; then
  fail "installation road: the work folder was left behind"
fi

# The elevated child itself: the exact certificate is in the store now.
wine_certificate=$(winepath -w "$certificate")
code=0
timeout 60 wine "$program" --enroll-private-signing-certificate "$wine_certificate" || code=$?
expect_code "enrolment child with the certificate present" 0 "$code"

# The offered version is installed: only the integration, with its note on an undone step.
ORVEL_STAND_IN_INSTALLED_VERSION=$version ORVEL_STAND_IN_INCOMPLETE="the Desktop shortcut" \
  run_with_box already-current "Orvel is already installed"
[ -z "$box_code" ] || expect_code "already-current road" 0 "$box_code"

# Windows refuses the package: the post-install box is not shown, the failure box is.
ORVEL_STAND_IN_INSTALL_EXIT=5 run_with_box installation-refused "Orvel installation failed"
[ -z "$box_code" ] || expect_code "refused installation" 1 "$box_code"

# --- Manifest bytes: every byte of the manifest is judged ------------------------------------
# U+0000 or a broken UTF-16 code unit anywhere, even after the root element, refuses the manifest
# with the reader's failure before anything else happens: PowerShell is never started and no work
# folder is left. A valid UTF-16 manifest still installs, so the refusals are not of UTF-16 itself.
served=$www/orvel-private/updates/Orvel.appinstaller
variants=$sandbox/manifests
mkdir -p "$variants"
python3 - "$served" "$variants" <<'VARIANTS'
import sys
from pathlib import Path
valid = Path(sys.argv[1]).read_text()
out = Path(sys.argv[2])
tail = "\0<<< never judged <MainPackage Uri='https://evil.test/x.msix'/> &&&"
def utf16(text):
    return b"\xff\xfe" + text.replace('"utf-8"', '"UTF-16"').encode("utf-16-le", "surrogatepass")
(out / "utf16").write_bytes(utf16(valid))
(out / "utf8-nul-tail").write_bytes((valid + tail).encode())
(out / "utf16-nul-then-text").write_bytes(utf16(valid + tail))
(out / "utf16-odd-trailing-byte").write_bytes(utf16(valid) + b"<")
(out / "utf16-ending-in-a-lone-high-surrogate").write_bytes(utf16(valid + "\ud800"))
VARIANTS
cp "$served" "$variants/valid"

rm -f "$log"
cp "$variants/utf16" "$served"
run_with_box manifest-utf16 "Orvel installation complete"
[ -z "$box_code" ] || expect_code "UTF-16 manifest" 0 "$box_code"
grep -q "Add-AppxPackage" "$log" 2>/dev/null || fail "UTF-16 manifest: nothing was installed"

for variant in utf8-nul-tail utf16-nul-then-text utf16-odd-trailing-byte \
  utf16-ending-in-a-lone-high-surrogate; do
  rm -f "$log"
  cp "$variants/$variant" "$served"
  run_with_box "manifest-$variant" "Orvel installation failed"
  [ -z "$box_code" ] || expect_code "manifest refused: $variant" 1 "$box_code"
  [ ! -e "$log" ] || fail "manifest refused: $variant: PowerShell was started"
  if compgen -G "$WINEPREFIX/drive_c/users/*/Temp/Orvel-Install-*" >/dev/null; then
    fail "manifest refused: $variant: the work folder was left behind"
  fi
done
cp "$variants/valid" "$served"
# --- End of the manifest bytes ---------------------------------------------------------------

# ---------------------------------------------------------------------------------------------
# The program as users start it: downloaded into their Downloads folder, beside whatever else
# lies there, and ending without a box that nobody would see.
downloads=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Downloads \
  -not -path '*/Public/*' | head -n 1)
mkdir -p "$downloads"
cp "$program" "$build/planted/winhttp.dll" "$build/planted/crypt32.dll" "$downloads/"
downloaded=$downloads/orvel-installer.exe
# Wine prefers DLLs of the program's folder to its own for these names, as Windows does for any
# DLL that is not a KnownDLL.
planted_overrides="$WINEDLLOVERRIDES;winhttp,crypt32=n,b"
expect_no_planted_dll() {  # case name
  local marks
  marks=$(cd "$downloads" && compgen -G '*.mark' || true)
  if [ -z "$marks" ]; then
    echo "ok: $1 loaded no planted DLL"
    passed=$((passed + 1))
  else
    fail "$1 loaded the planted DLL:" $marks
    rm -f "$downloads"/*.mark
  fi
}

WINEDLLOVERRIDES=$planted_overrides ORVEL_STAND_IN_INSTALLED_VERSION=$version \
  program=$downloaded run_with_box planted-dlls "Orvel is already installed"
[ -z "$box_code" ] || expect_code "interactive run beside planted DLLs" 0 "$box_code"
expect_no_planted_dll "interactive run"

code=0
WINEDLLOVERRIDES=$planted_overrides timeout 60 \
  wine "$downloaded" --enroll-private-signing-certificate "$wine_certificate" || code=$?
expect_code "enrolment child beside planted DLLs" 0 "$code"
expect_no_planted_dll "enrolment child"

# An abnormal end ends the program at once, with a code that is no code of its own and no box:
# the hidden elevated child would hold a box open while its parent waits ten minutes.
for end in escaped-failure terminate abort; do
  code=0
  timeout 20 wine "$build/orvel_abnormal_end.exe" "$end" || code=$?
  if [ "$code" = 124 ]; then
    import -window root "$screenshots/abnormal-end-$end.png"
    fail "abnormal end by $end: a box held the program open"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  else
    expect_code "abnormal end by $end" 3 "$code"
  fi
done
# ---------------------------------------------------------------------------------------------

# How long an already-current run takes, beside three starts of the stand-in (reported only).
ORVEL_STAND_IN_INSTALLED_VERSION=$version \
  bash "$root/tests/windows/already_current_speed.sh" "$program"

# --- Malformed answers to the manifest's request ------------------------------------------------
# Each is a connection failure at once (far below the 180-second wait for headers), with the
# connection-failure text, before any command reaches PowerShell and with no work folder left.
# Wine's relay trace of MessageBoxW alone shows the box's text.
connection_text="The verified Orvel server could not be reached. Check the internet connection and try again."
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d user32.MessageBoxW /f >/dev/null
malformed_case() {  # case name, the rule for the manifest's path (JSON)
  local name=$1 started=$SECONDS trace=$sandbox/$1.trace
  printf '{"/orvel-private/updates/Orvel.appinstaller": %s}\n' "$2" >"$rules"
  rm -f "$log"
  WINEDEBUG=+relay run_with_box "$name" "Orvel installation failed" 2>"$trace"
  rm -f "$rules"
  [ -n "$box_code" ] || return 0
  expect_code "$name" 1 "$box_code"
  local elapsed=$((SECONDS - started))
  [ "$elapsed" -lt 30 ] || fail "$name: the failure took $elapsed seconds"
  grep -qF "$connection_text" "$trace" || fail "$name: the box did not show the connection-failure text"
  [ ! -s "$log" ] || fail "$name: PowerShell was run: $(cat "$log")"
  if compgen -G "$WINEPREFIX/drive_c/users/*/Temp/Orvel-Install-*" >/dev/null; then
    fail "$name: the work folder was left behind"
  fi
}
malformed_case two-content-lengths \
  "{\"body_file\": \"$www/orvel-private/updates/Orvel.appinstaller\", \"earlier_content_length\": 5}"
malformed_case switching-protocols-then-bytes '{"switching_protocols": "bytes of another protocol"}'
malformed_case switching-protocols-then-close '{"switching_protocols": ""}'
wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f >/dev/null
# --- End of the malformed answers ----------------------------------------------------------------

# Wine's processes end before the display does, so none of them complains of a lost display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
