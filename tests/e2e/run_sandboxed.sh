#!/usr/bin/env bash
# Runs the end-to-end suite inside a sandbox that lets nothing leave the machine: a network
# namespace with loopback alone, the approved host mapped to 127.0.0.1, and a test CA as the
# system's certificate bundle, so the installer uses the system's own name resolution and
# certificate validation unchanged.
# Usage: run_sandboxed.sh INSTALLER HOST [unittest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${ORVEL_E2E_INSIDE:-}" != 1 ]; then
  map=()
  [ "$(id -u)" -eq 0 ] || map=(--map-root-user)
  ORVEL_E2E_INSIDE=1 exec unshare "${map[@]}" --net --mount --propagation private "$0" "$@"
fi

installer=$(realpath "$1")
host=$2
shift 2
ip link set lo up

work=$(mktemp -d /tmp/orvel-e2e-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A test CA and the approved host's server certificate.
"$here/../support/make_test_pki.sh" "$work" "$host"

printf '127.0.0.1 localhost %s\n::1 localhost\n' "$host" > "$work/hosts"
mount --bind "$work/hosts" /etc/hosts
mount --bind "$work/ca.pem" /etc/ssl/certs/ca-certificates.crt

export ORVEL_E2E_INSTALLER=$installer ORVEL_E2E_HOST=$host ORVEL_E2E_WORK=$work
export ORVEL_E2E_SERVER_CERT=$work/server.pem ORVEL_E2E_SERVER_KEY=$work/server.key
cd "$here"
python3 -m unittest discover -s "$here" -p 'test_*.py' "$@"
