#!/usr/bin/env bash
# The whole installer on the stand-in machine against the bundled local update server: the first
# run installs Orvel (trusting the publisher's certificate on the way), the second finds it
# current. Everything happens inside a sandbox with loopback networking only.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

if [ "${ORVEL_DEMO_INSIDE:-}" != 1 ]; then
  scripts/install-dependencies.sh
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release -j"$(nproc)" --target orvel-installer >/dev/null
  map=()
  [ "$(id -u)" -eq 0 ] || map=(--map-root-user)
  ORVEL_DEMO_INSIDE=1 exec unshare "${map[@]}" --net --mount --propagation private "$0" "$@"
fi

host=$(sed -n 's/^ORVEL_APPROVED_SERVER_HOST:STRING=//p' build/release/CMakeCache.txt)
ip link set lo up
work=$(mktemp -d /tmp/orvel-demo-XXXXXX)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server's TLS certificate, issued by a CA that the sandbox makes the system's only one.
tests/support/make_test_pki.sh "$work" "$host"
printf '127.0.0.1 localhost %s\n' "$host" > "$work/hosts"
mount --bind "$work/hosts" /etc/hosts
mount --bind "$work/ca.pem" /etc/ssl/certs/ca-certificates.crt

# What the update server offers: the manifest and, beside the package, the publisher's certificate.
mkdir -p "$work/site"
cp -r demo/server/. "$work/site/"
mkdir -p "$work/site/orvel-private/packages"
cp tests/fixtures/publisher/OrvelPrivateDevelopment.cer \
  "$work/site/orvel-private/packages/Orvel-PrivateTest-2.5.1-x64.cer"
python3 tests/e2e/update_server.py --root "$work/site" --cert "$work/server.pem" \
  --key "$work/server.key" --host 127.0.0.1 --port 443 > "$work/server.out" &
server_pid=$!
for _ in $(seq 50); do grep -q ready "$work/server.out" 2>/dev/null && break; sleep 0.1; done

# The stand-in machine, with the simulated package manager as its Windows PowerShell.
export ORVEL_STANDIN_ROOT=$work/machine TMPDIR=$work/temp
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
powershell=$ORVEL_STANDIN_ROOT/Windows/System32/WindowsPowerShell/v1.0
mkdir -p "$powershell" "$TMPDIR"
cp demo/powershell/powershell.exe "$powershell/powershell.exe"

for run in first second; do
  echo "== The $run run of the installer"
  status=0
  "$top/build/release/orvel-installer" </dev/null || status=$?
  echo "(exit code $status)"
  echo
done
echo "== The machine's Trusted People store"
ls "$ORVEL_STANDIN_ROOT/Certificates/LocalMachine/TrustedPeople" 2>/dev/null || echo "(empty)"
echo "== What the package manager keeps"
(cd "$ORVEL_STANDIN_ROOT" && find Packages Users -type f 2>/dev/null | sort) || true
