#!/usr/bin/env bash
# tally(1) names what a user meets: every command key of the main screen and
# the viewer's keys (with the print key's case), the end of the options, and
# every exit status the program gives.
# Usage: tally_sections.sh PAGE
set -uo pipefail
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l -Tutf8 "$1" 2>/dev/null | col -bx | tr -s " ")
section() {  # the rendered text of one section
  awk -v want="$1" '/^[A-Z]/ { on = ($0 == want) ; next } on' <<<"$text"
}
bad=0
expect() {  # section, extended regex a line of it must match
  section "$1" | grep -Eq -- "$2" || { echo "$1: nothing matches /$2/" >&2; bad=1; }
}
for key in F1 F2 F3 F5 F7 F8 F10 Enter Esc Space; do
  expect KEYS "^ +($key|.*, $key)( |,|$)"
done
expect KEYS "^ +p Print"
expect KEYS "lower-case p prints"
expect KEYS "^ +Home, End"
expect OPTIONS "^ +-- Ends the options"
expect OPTIONS "^ +-h, --help"
expect OPTIONS "^ +-V, --version"
for status in 0 1 2 3 128\\+N; do
  expect "EXIT STATUS" "^ +$status( |$)"
done
exit $bad
