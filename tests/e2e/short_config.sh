#!/usr/bin/env bash
# A tkr.cfg of nine items: TALLY shows its message in a real terminal, ends,
# and leaves the terminal as it found it.
set -euo pipefail
tally=$1
work=$(mktemp -d)
sock="tally-e2e-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

printf '"C:\\LOG\\","C:\\TKR\\","C:\\PRN\\","C:\\PCPLUS\\PCPLUS",1,"W","S","12345,6789","PW"\r\n' \
  > "$work/tkr.cfg"
cat > "$work/run.sh" <<SH
stty -g > "$work/stty.before"
TALLY_DATA="$work" "$tally"
echo "EXIT=\$?" > "$work/exit"
stty -g > "$work/stty.after"
sleep 30
SH
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh 2>$work/stderr"

seen=0
for _ in $(seq 100); do
  tmux -L "$sock" capture-pane -p 2>/dev/null | grep -q "Configuration file contains incorrect" && seen=1
  [ -f "$work/exit" ] && break
  sleep 0.05
done
[ $seen = 1 ] || { echo "the message never showed on the screen"; exit 1; }
[ -f "$work/exit" ] || { echo "TALLY did not end"; tmux -L "$sock" capture-pane -p; exit 1; }
sleep 0.2

grep -q "EXIT=1" "$work/exit" || { echo "exit code: $(cat "$work/exit")"; exit 1; }
grep -q "Configuration file contains incorrect information." "$work/stderr" ||
  { echo "message missing on stderr:"; cat "$work/stderr"; exit 1; }
cmp -s "$work/stty.before" "$work/stty.after" || { echo "terminal modes not restored"; exit 1; }
[ "$(tmux -L "$sock" display -p '#{cursor_flag}')" = 1 ] || { echo "cursor hidden"; exit 1; }
[ "$(tmux -L "$sock" display -p '#{alternate_on}')" = 0 ] || { echo "still on the alternate screen"; exit 1; }
echo ok
