#!/usr/bin/env bash
# Times whole already-current runs of the program (manifest download, version query, integration,
# the box closed as soon as it shows) against three plain starts of the PowerShell stand-in, and
# says whether the program's median stays within 1.5 times the stand-in's. Under Wine on Xvfb it
# does not: showing and closing one message box there costs more than the whole budget, so the
# numbers are reported, not enforced. Expects the prefix,
# the stand-in and the server of end_to_end.sh, and the stand-in to report the offered version.
set -euo pipefail
program=$1 rounds=${2:-5}
powershell='C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe'
caption="Orvel is already installed"

now() { echo "${EPOCHREALTIME/[.,]/}"; }  # microseconds

# One whole run; Enter goes to the box until the program has ended, since a key sent while the
# box is still being set up can be lost. A key left down would repeat (see end_to_end.sh).
program_run() {
  wine "$program" </dev/null &
  local pid=$! window="" code=0
  for _ in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || break
    [ -n "$window" ] || window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
    [ -z "$window" ] || xdotool key --window "$window" Return 2>/dev/null || xdotool keyup Return
    sleep 0.01
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || code=$?
  [ -n "$window" ] && [ "$code" -eq 0 ] || {
    echo "the already-current run ended with $code, box: ${window:-none}" >&2
    return 1
  }
}

# No terminal on any standard handle: with one, Wine would give the stand-in a console of its own.
stand_in_runs() {
  for _ in 1 2 3; do
    wine "$powershell" -NoProfile -NonInteractive -Command Get-AppxPackage </dev/null >/dev/null 2>&1
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

timed() {  # leaves the microseconds that the command took in elapsed
  local start
  start=$(now)
  "$@"
  elapsed=$(($(now) - start))
}

# Untimed first runs: Wine's first start of each program costs more than any later one.
program_run
stand_in_runs
program_times=() stand_in_times=()
for _ in $(seq "$rounds"); do
  timed program_run
  program_times+=("$elapsed")
  timed stand_in_runs
  stand_in_times+=("$elapsed")
done
program_median=$(printf '%s\n' "${program_times[@]}" | median)
stand_in_median=$(printf '%s\n' "${stand_in_times[@]}" | median)
ratio=$(awk -v p="$program_median" -v s="$stand_in_median" 'BEGIN { printf "%.2f", p / s }')
echo "already-current run: median $((program_median / 1000)) ms (${program_times[*]} us);" \
  "three stand-in starts: median $((stand_in_median / 1000)) ms (${stand_in_times[*]} us);" \
  "ratio $ratio"
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }'; then
  echo "within 1.5 times three stand-in starts"
else
  echo "more than 1.5 times three stand-in starts (a box under Wine alone costs more)"
fi
