#!/usr/bin/env bash
# A whole retrieval on a copy of the demo data in a real 80 x 25 terminal:
# F5 asks for three months of daily prices, y at the run question runs the
# demo's Procomm (tally-procomm, beside the program) against the simulated
# service, the main screen comes back with the new LOG file listed, and F10
# on it gives a TKR file holding the LOG's price lines, all in the range.
set -euo pipefail
tally=$1
source_dir=$2
work=$(mktemp -d)
sock="tally-e2e-retrieval-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$source_dir/demo" "$work/data"
chmod 600 "$work/data/tkr.cfg" "$work/data/PCPLUS/tally.dir"

start=$(date -d '-91 days' +%m%d%y)
end=$(date -d '-2 days' +%m%d%y)  # the form's own end date
log=$(date +%m%d%y).LOG

cat > "$work/run.sh" <<SH
export PATH="$(dirname "$tally"):\$PATH"
TALLY_DATA="$work/data" "$tally"
echo "EXIT=\$?" > "$work/exit"
sleep 30
SH
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh"

screen() { tmux -L "$sock" capture-pane -p; }
wait_for() {  # text, what, [tries of 50 ms]
  for _ in $(seq "${3:-100}"); do screen | grep -qF -- "$1" && return 0; sleep 0.05; done
  echo "never saw $2:"; screen; exit 1
}
keys() { tmux -L "$sock" send-keys "$@"; }

wait_for "Press Any Key to Continue" "the splash"
keys x
wait_for "Historical Price Tool" "the main screen"
wait_for ".LOG" "the demo's LOG files in their panel"
keys F5
wait_for "Generate Script for Procomm Plus" "the script request form"
keys Enter
keys -l "$start"
keys Enter Enter Enter Enter
keys -l d
keys F10
wait_for "Run Procomm now? (y/N)" "the run question"
keys y
wait_for "tally-procomm" "the session's status line"
wait_for "$log" "the new LOG file in its panel" 600

# Mark the new LOG file (the panel lists the names in order) and process it.
place=$(ls "$work/data/LOG" | LC_ALL=C sort | grep -nxF "$log" | cut -d: -f1)
for _ in $(seq $((place - 1))); do keys Down; done
keys Space F10
wait_for "S C O R E   C A R D" "the score card"
wait_for "Press Any Key to Continue" "the end of the run" 200
keys x
wait_for "HRB.TKR" "the new TKR file in its panel"
keys Escape
wait_for "Exit Program (y/N)" "the exit question"
keys y
for _ in $(seq 100); do [ -f "$work/exit" ] && break; sleep 0.05; done
grep -q "EXIT=0" "$work/exit" || { echo "exit: $(cat "$work/exit" 2>/dev/null)"; exit 1; }

# The price lines ("M/DD/YY" first), as the service sent them and as the TKR
# file holds them.
prices() { grep -E '^ *[0-9]{1,2}/[0-9]{2}/[0-9]{2} ' "$1" | tr -d '\r'; }
prices "$work/data/LOG/$log" > "$work/sent"
prices "$work/data/TKR/HRB.TKR" > "$work/kept"
lines=$(wc -l < "$work/sent")
[ "$lines" -gt 55 ] || { echo "only $lines daily price lines in the LOG"; exit 1; }
cmp -s "$work/sent" "$work/kept" || { echo "TKR price lines differ:"; diff "$work/sent" "$work/kept"; exit 1; }
from=$(date -d "${start:0:2}/${start:2:2}/${start:4:2}" +%s)
to=$(date -d "${end:0:2}/${end:2:2}/${end:4:2}" +%s)
while read -r day _; do
  at=$(date -d "$day" +%s)
  [ "$at" -ge "$from" ] && [ "$at" -le "$to" ] || { echo "$day lies outside $start..$end"; exit 1; }
done < "$work/kept"
echo ok
