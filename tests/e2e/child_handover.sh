#!/usr/bin/env bash
# A child program in a real 80 x 25 terminal: while it runs it has the normal
# screen, a visible cursor and a cooked terminal, and the title shows TALLY;
# afterwards the program has its raw mode and alternate screen back with its
# screen redrawn, and at its end the terminal is as it was.
set -euo pipefail
helper=$3
work=$(mktemp -d)
sock="tally-e2e-child-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

cat > "$work/child.sh" <<SH
stty -a > "$work/stty.child"
echo CHILD IS RUNNING
read line
SH
cat > "$work/run.sh" <<SH
stty -g > "$work/stty.before"
"$helper" "$work/report" "sh $work/child.sh"
echo "EXIT=\$?" > "$work/exit"
stty -g > "$work/stty.after"
sleep 30
SH
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh"

screen() { tmux -L "$sock" capture-pane -p; }
show() { tmux -L "$sock" display -p "$1"; }
wait_for() {  # text, what
  for _ in $(seq 100); do screen | grep -qF -- "$1" && return 0; sleep 0.05; done
  echo "never saw $2:"; screen; exit 1
}

wait_for "CHILD IS RUNNING" "the child's output"
[ "$(show '#{alternate_on}')" = 0 ] || { echo "the child runs on the alternate screen"; exit 1; }
[ "$(show '#{cursor_flag}')" = 1 ] || { echo "the child's cursor is hidden"; exit 1; }
[ "$(show '#{pane_title}')" = TALLY ] || { echo "title: $(show '#{pane_title}')"; exit 1; }
grep -qE '(^| )echo( |$)' "$work/stty.child" || { echo "no echo for the child"; exit 1; }
grep -qE '(^| )icanon( |$)' "$work/stty.child" || { echo "the child's terminal is raw"; exit 1; }

tmux -L "$sock" send-keys Enter
wait_for "BEFORE THE CHILD" "the program's screen again"
screen | grep -qF "CHILD IS RUNNING" && { echo "the child's screen shows through"; exit 1; }
[ "$(show '#{alternate_on}')" = 1 ] || { echo "not on the alternate screen again"; exit 1; }
[ "$(show '#{cursor_flag}')" = 0 ] || { echo "cursor shown over the program's screen"; exit 1; }
for _ in $(seq 50); do [ -s "$work/report" ] && break; sleep 0.05; done
grep -q "started=1 exit=0 echo=0 icanon=0" "$work/report" ||
  { echo "after the child: $(cat "$work/report")"; exit 1; }

tmux -L "$sock" send-keys q
for _ in $(seq 100); do [ -f "$work/exit" ] && break; sleep 0.05; done
[ -f "$work/exit" ] || { echo "the program did not end"; screen; exit 1; }
sleep 0.2
grep -q "EXIT=0" "$work/exit" || { echo "exit code: $(cat "$work/exit")"; exit 1; }
cmp -s "$work/stty.before" "$work/stty.after" || { echo "terminal modes not restored"; exit 1; }
[ "$(show '#{alternate_on}')" = 0 ] || { echo "still on the alternate screen"; exit 1; }
[ "$(show '#{cursor_flag}')" = 1 ] || { echo "cursor hidden"; exit 1; }
echo ok
