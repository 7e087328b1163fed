#!/usr/bin/env bash
# tally-chart in a real terminal (tmux) at 80 x 25 and 132 x 43: the chart
# fills the window but its last line (the prompt's) without scrolling its
# title away, ends with the date axis, and draws the close in braille; under
# LC_ALL=C (no UTF-8) the same chart in ASCII alone.
set -euo pipefail
chart=$1
work=$(mktemp -d)
server=tally-chart-$$
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

{
  printf '\r\n\r\nCusip: n/a  Ticker: ACME\r\n\r\n  Date  Volume  High  Low  Close\r\n'
  printf -- '--------- ------------   ----------  ----------  ----------\r\n'
  for m in 1 2 3 4 5 6 7 8 9; do
    for d in 02 09 16 23; do
      printf '%2d/%s/23   %10s   %10s  %10s  %10s\r\n' "$m" "$d" "1,000" "$((100 + m * 4))" \
        "$((98 + m * 4))" "$((99 + m * 4)) 1/2"
    done
  done
} > "$work/ACME.TKR"

for locale in C.UTF-8 C; do
for size in 80x25 132x43; do
  cols=${size%x*}; rows=${size#*x}
  tmux -u -L "$server" -f /dev/null new-session -d -x "$cols" -y "$rows" -s chart \
    "cd '$work' && LC_ALL=$locale TERM=xterm-256color '$chart' ACME.TKR; printf DONE; sleep 30"
  for _ in $(seq 100); do
    tmux -L "$server" capture-pane -p -t chart > "$work/screen" 2>/dev/null || true
    grep -q DONE "$work/screen" && break
    sleep 0.1
  done
  tmux -L "$server" kill-server
  at="$size $locale"
  head -1 "$work/screen" | grep -q '^ACME  2023-01-02 to 2023-09-23' ||
    { echo "$at: title scrolled away:"; cat "$work/screen"; exit 1; }
  line=$(grep -n '2023-01-02  ' "$work/screen" | tail -1 | cut -d: -f1)
  [ "$line" = $((rows - 1)) ] || { echo "$at: dates on line $line, not $((rows - 1))"; cat "$work/screen"; exit 1; }
  longest=$(LC_ALL=C.UTF-8 wc -L < "$work/screen")
  [ "$longest" -le "$cols" ] || { echo "$at: a line of $longest columns"; exit 1; }
  if [ "$locale" = C ]; then
    ! LC_ALL=C grep -q $'[\x80-\xff]' "$work/screen" || { echo "$at: not ASCII:"; cat "$work/screen"; exit 1; }
    grep -q '^ *[0-9]*[|+] .*\*' "$work/screen" || { echo "$at: no close line"; cat "$work/screen"; exit 1; }
    grep -q '^ *++--' "$work/screen" || { echo "$at: no date axis"; cat "$work/screen"; exit 1; }
  else
    grep -q $'\xe2\xa0\|\xe2\xa1\|\xe2\xa2\|\xe2\xa3' "$work/screen" || { echo "$at: no close line"; exit 1; }
  fi
  if [ -n "${TALLY_CHART_CAPTURE:-}" ]; then cp "$work/screen" "$TALLY_CHART_CAPTURE.$size.$locale"; fi
done
done
echo "chart fits 80x25 and 132x43, in UTF-8 and in ASCII"
