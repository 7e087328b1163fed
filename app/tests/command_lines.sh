#!/usr/bin/env bash
# The command line every program keeps to: -h is --help and -V is --version,
# the help fits 80 columns, and a usage error is one line, a pointer to
# --help and exit code 2, with nothing on standard output.
# Usage: command_lines.sh VERSION PROGRAM...
set -uo pipefail
version=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
fail() { echo "$name: $*" >&2; bad=1; }

for program in "$@"; do
  name=$(basename "$program")
  "$program" --help >"$work/help" 2>"$work/err" </dev/null || fail "--help exits $?"
  "$program" -h >"$work/h" 2>>"$work/err" </dev/null || fail "-h exits $?"
  [ -s "$work/help" ] || fail "--help says nothing"
  cmp -s "$work/help" "$work/h" || fail "-h is not --help"
  awk -v n="$name" 'length > 80 { printf "%s: help line %d has %d columns\n", n, NR, length; bad = 1 }
                    END { exit bad }' "$work/help" >&2 || bad=1
  for flag in --version -V; do
    out=$("$program" "$flag" </dev/null) || fail "$flag exits $?"
    [ "$out" = "$name $version" ] || fail "$flag says '$out'"
  done
  [ -s "$work/err" ] && fail "help wrote to standard error: $(cat "$work/err")"

  for args in "--no-such-option" "--no-such-option=1 x"; do
    # shellcheck disable=SC2086
    "$program" $args >"$work/out" 2>"$work/err" </dev/null
    code=$?
    [ "$code" = 2 ] || fail "$args exits $code"
    [ -s "$work/out" ] && fail "$args writes to standard output"
    expected="$name: unknown option --no-such-option
Try '$name --help' for more information."
    [ "$(cat "$work/err")" = "$expected" ] || fail "$args says: $(cat "$work/err")"
  done
done
exit $bad
