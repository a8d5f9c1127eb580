#!/usr/bin/env bash
# Runs inside the sandbox of run.sh: loopback only, the approved host on 127.0.0.1, the test CA
# as the only trusted root. Wine and its server start in here, so that their sockets are too.
set -euo pipefail
root=$1 build=$2 pki=$3
sandbox=$build/sandbox
rm -rf "$sandbox" && mkdir -p "$sandbox/www" "$sandbox/screenshots"

ip link set lo up
# wrong-name.test reaches the server under a name its certificate does not hold.
printf '127.0.0.1 localhost updates.orvel.test wrong-name.test\n' >"$sandbox/hosts"
mount --bind "$sandbox/hosts" /etc/hosts
mount --bind "$pki/trusted/ca.pem" /etc/ssl/certs/ca-certificates.crt

export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
unset DISPLAY
wineboot -i >/dev/null 2>&1
wineserver -w  # the new prefix is complete once its first server has ended

servers=()
# The HTTPS contract's test program sets the server's rules in this file (tests/e2e/update_server.py
# reads it at each request) and reads its log of requests.
rules=$sandbox/https-rules.json
start_server() {  # port, certificate folder
  local ready=$sandbox/ready-$1
  python3 "$root/tests/e2e/update_server.py" --root "$sandbox/www" --cert "$pki/$2/server.pem" \
    --key "$pki/$2/server.key" --host 127.0.0.1 --port "$1" --rules "$rules" >"$ready" &
  servers+=($!)
  for _ in $(seq 100); do grep -qx ready "$ready" 2>/dev/null && return; sleep 0.1; done
  echo "the test server on port $1 did not start" >&2
  exit 1
}
stop_servers() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  servers=()
}
trap 'stop_servers; wineserver -k 2>/dev/null || true' EXIT

start_server 443 trusted
start_server 8443 untrusted
# One test program at a time: Wine, started for several at once on a fresh prefix, now and then
# leaves a finished program hanging at its exit.
ORVEL_TEST_HTTPS_RULES=$(winepath -w "$rules") ORVEL_TEST_HTTPS_LOG=$(winepath -w "$sandbox/requests.log") \
  ctest --test-dir "$build" --output-on-failure --timeout 120
stop_servers
# Wine's desktop process of the runs without a display would hold on to their lack of one.
wineserver -k 2>/dev/null || true
wineserver -w

# The end-to-end cases need a display for the real message boxes.
xvfb-run -a -s "-screen 0 1024x768x24" \
  bash "$root/tests/windows/end_to_end.sh" "$root" "$build" "$pki" "$sandbox"
