#!/usr/bin/env bash
# TALLY ended by a signal in a real 80 x 25 terminal: exit code 128 + N and the
# terminal left as it was found; refused with exit code 3 on a dumb terminal.
set -euo pipefail
tally=$1
source_dir=$2
work=$(mktemp -d)
sock="tally-e2e-signals-$$"
socks=()
trap 'for s in "${socks[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done; rm -rf "$work"' EXIT
cp -r "$source_dir/demo" "$work/data"

screen() { tmux -L "$sock" capture-pane -p; }
wait_for() {  # text, what
  for _ in $(seq 100); do screen | grep -qF -- "$1" && return 0; sleep 0.05; done
  echo "never saw $2:"; screen; exit 1
}
wait_file() { for _ in $(seq 100); do [ -f "$1" ] && return 0; sleep 0.05; done; echo "no $1"; exit 1; }

for sig in HUP TERM PIPE XFSZ; do
  rm -f "$work/exit" "$work/pid"
  cat > "$work/run.sh" <<SH
stty -g > "$work/stty.before"
TALLY_DATA="$work/data" bash -c 'echo \$\$ > "$work/pid"; exec "$tally"'
echo "EXIT=\$?" > "$work/exit"
stty -g > "$work/stty.after"
sleep 30
SH
  sock="tally-e2e-signals-$$-$sig"; socks+=("$sock")
  tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh"
  wait_for "Press Any Key to Continue" "the splash"
  wait_file "$work/pid"
  kill -s "$sig" "$(cat "$work/pid")"
  wait_file "$work/exit"
  want=$((128 + $(kill -l "$sig")))
  grep -q "EXIT=$want" "$work/exit" || { echo "SIG$sig: $(cat "$work/exit")"; exit 1; }
  cmp -s "$work/stty.before" "$work/stty.after" || { echo "SIG$sig: modes not restored"; exit 1; }
  [ "$(tmux -L "$sock" display -p '#{cursor_flag}')" = 1 ] || { echo "SIG$sig: cursor hidden"; exit 1; }
  [ "$(tmux -L "$sock" display -p '#{alternate_on}')" = 0 ] || { echo "SIG$sig: alternate screen"; exit 1; }
done

rm -f "$work/exit"
sock="tally-e2e-signals-$$-dumb"; socks+=("$sock")
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "TERM=dumb TALLY_DATA=$work/data $tally 2> $work/err; echo EXIT=\$? > $work/exit; sleep 30"
wait_file "$work/exit"
grep -q "EXIT=3" "$work/exit" || { echo "dumb terminal: $(cat "$work/exit")"; exit 1; }
grep -q "TERM is \"dumb\"" "$work/err" || { echo "dumb terminal: $(cat "$work/err")"; exit 1; }
# Not a terminal at all: refused at once with one line, after --help had its turn.
in_pty() { script -qec "$1; echo \$? > $work/rc" /dev/null > /dev/null < /dev/null; cat "$work/rc"; }
for how in stdin stdout term; do
  case $how in
    stdin) rc=0; TERM=xterm "$tally" < /dev/null > "$work/out" 2> "$work/err" || rc=$? ;;
    stdout) rc=$(in_pty "TERM=xterm $tally > $work/out 2> $work/err") ;;
    term) rc=$(in_pty "env -u TERM $tally 2> $work/err") ;;
  esac
  [ "$rc" = 3 ] || { echo "$how: exit $rc"; exit 1; }
  [ "$(wc -l < "$work/err")" = 1 ] || { echo "$how: $(cat "$work/err")"; exit 1; }
done
"$tally" --help < /dev/null > "$work/out" || { echo "--help refused without a terminal"; exit 1; }
echo ok
