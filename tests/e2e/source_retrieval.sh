#!/usr/bin/env bash
# A whole retrieval from a quote service of today in a real 80 x 25
# terminal: the demo's dialing entry becomes `source stooq`, pointed at the
# tests' quote service on the loopback; F5 asks for daily prices from
# 10/01/26, y runs the script, and F10 on the new LOG gives a TKR file with
# the service's prices of those days and no others. The key reaches the
# service, and no command line, no screen and no LOG shows it.
set -euo pipefail
tally=$1
source_dir=$2
work=$(mktemp -d)
sock="tally-e2e-source-$$"
key="S3CRET-E2E-KEY"
server_pid=
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$source_dir/demo" "$work/data"
chmod 600 "$work/data/tkr.cfg"

python3 "$source_dir/tests/support/quote_server.py" "$source_dir/tests/support/quote_fixtures" \
  "$work/requests" > "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -1 "$work/port")
[ -n "$port" ] || { echo "the quote server did not start"; exit 1; }

url="http://127.0.0.1:$port/q/d/l/?s={symbol}&d1={from}&d2={to}&i={frequency}&apikey={key}"
cat > "$work/data/PCPLUS/tally.dir" <<DIR
; today's prices through the simulated service's dialogue
1  source  stooq  --source-url $url --no-cache
DIR
chmod 600 "$work/data/PCPLUS/tally.dir"

start=100126
log=$(date +%m%d%y).LOG

cat > "$work/run.sh" <<SH
export PATH="$(dirname "$tally"):\$PATH"
export TALLY_KEY_STOOQ="$key" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
TALLY_DATA="$work/data" "$tally"
echo "EXIT=\$?" > "$work/exit"
sleep 30
SH
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh"

screen() { tmux -L "$sock" capture-pane -p; }
seen=$work/screens
wait_for() {  # text, what, [tries of 50 ms]
  for _ in $(seq "${3:-100}"); do
    screen >> "$seen"
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "never saw $2:"; screen; exit 1
}
keys() { tmux -L "$sock" send-keys "$@"; }
no_key_on_command_lines() {
  local f line
  for f in /proc/[0-9]*/cmdline; do
    line=$({ tr '\0' ' ' < "$f"; } 2>/dev/null || true)
    [[ $line == *"$key"* ]] && { echo "the key is on a command line: $line"; exit 1; }
  done
  return 0
}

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
no_key_on_command_lines
wait_for "$log" "the new LOG file in its panel" 600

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

# The service was asked with the key; the LOG and the screens never show it.
grep -qF "apikey=$key" "$work/requests" || { echo "the key did not reach the service"; cat "$work/requests"; exit 1; }
! grep -qF "$key" "$work/data/LOG/$log" || { echo "the key is in the LOG"; exit 1; }
! grep -qF "$key" "$seen" || { echo "the key was on the screen"; exit 1; }
grep -q "Prices As Given by stooq" "$work/data/LOG/$log" || { echo "no table note in the LOG"; exit 1; }

# The TKR file's price lines are the fixture's rows from 10/01/26 on, in
# the column form: date, volume with commas, high, low, close as fractions.
prices() { grep -E '^ *[0-9]{1,2}/[0-9]{2}/[0-9]{2} ' "$1" | tr -d '\r'; }
prices "$work/data/TKR/HRB.TKR" > "$work/kept"
frac() {  # 171.25 -> "171 1/4"
  awk -v p="$1" 'BEGIN { w = int(p); h = int((p - w) * 100 + 0.5);
    n = h; d = 100; while (n % 2 == 0 && n > 0) { n /= 2; d /= 2 } while (n % 5 == 0 && n > 0 && d % 5 == 0) { n /= 5; d /= 5 }
    if (h == 0) print w; else print w " " n "/" d }'
}
tail -n +2 "$source_dir/tests/support/quote_fixtures/stooq_hrb.csv" | tr -d '\r' |
  while IFS=, read -r day _open high low close volume; do
    [[ "$day" < "2026-10-01" ]] && continue
    d=$(date -d "$day" +%-m/%d/%y)
    v=$(sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<<"$volume")
    printf '%-9s%12s   %10s  %10s  %10s\n' "$d" "$v" "$(frac "$high")" "$(frac "$low")" "$(frac "$close")"
  done > "$work/expected"
lines=$(wc -l < "$work/expected")
[ "$lines" -gt 25 ] || { echo "only $lines fixture rows in the range"; exit 1; }
cmp -s "$work/expected" "$work/kept" || { echo "TKR price lines differ:"; diff "$work/expected" "$work/kept"; exit 1; }
echo ok
