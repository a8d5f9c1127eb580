#!/usr/bin/env bash
# Makes a test CA and, issued by it, a TLS server certificate for one host name:
# DIR/ca.pem, DIR/ca.key, DIR/server.pem and DIR/server.key, valid for two days.
# Usage: make_test_pki.sh DIR HOST
set -euo pipefail
dir=$1
host=$2
mkdir -p "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvel test CA for $host" \
  -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" \
  -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
  -days 2 -out "$dir/server.pem" \
  -extfile <(printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' "$host") 2>/dev/null
rm -f "$dir/server.csr"
