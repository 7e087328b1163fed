#!/usr/bin/env bash
# TALLY on a copy of the demo data in a real 80 x 25 terminal: the splash, the
# main screen with the demo's LOG files, the demo's spreadsheet (F6) and back,
# the exit question, and the terminal left as it was found.
set -euo pipefail
tally=$1
source_dir=$2
work=$(mktemp -d)
sock="tally-e2e-demo-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$source_dir/demo" "$work/data"

cat > "$work/run.sh" <<SH
stty -g > "$work/stty.before"
TALLY_DATA="$work/data" "$tally"
echo "EXIT=\$?" > "$work/exit"
stty -g > "$work/stty.after"
sleep 30
SH
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh"

screen() { tmux -L "$sock" capture-pane -p; }
wait_for() {  # text, what
  for _ in $(seq 100); do screen | grep -qF -- "$1" && return 0; sleep 0.05; done
  echo "never saw $2:"; screen; exit 1
}

wait_for "Press Any Key to Continue" "the splash"
tmux -L "$sock" send-keys x
wait_for "Historical Price Tool" "the main screen"
wait_for ".LOG" "the demo's LOG files in their panel"
tmux -L "$sock" send-keys F6
wait_for "No PRN listings yet" "the demo's spreadsheet"
tmux -L "$sock" send-keys Enter
wait_for "Historical Price Tool" "the main screen after the spreadsheet"
tmux -L "$sock" send-keys Escape
wait_for "Exit Program (y/N)" "the exit question"
tmux -L "$sock" send-keys y
for _ in $(seq 100); do [ -f "$work/exit" ] && break; sleep 0.05; done
grep -q "EXIT=0" "$work/exit" || { echo "exit: $(cat "$work/exit" 2>/dev/null)"; exit 1; }
cmp -s "$work/stty.before" "$work/stty.after" || { echo "terminal modes not restored"; exit 1; }
[ "$(tmux -L "$sock" display -p '#{cursor_flag}')" = 1 ] || { echo "cursor hidden"; exit 1; }
[ "$(tmux -L "$sock" display -p '#{alternate_on}')" = 0 ] || { echo "still on the alternate screen"; exit 1; }
echo ok
