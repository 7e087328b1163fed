#!/usr/bin/env bash
# The README's install section names every program that is installed, and
# the README and the manuals quote the runner's DOS paths as a shell needs
# (unquoted, the shell eats the backslashes).
# Usage: readme_programs.sh SOURCE_DIR PROGRAM...
set -uo pipefail
source_dir=$1; shift
bad=0
install=$(awk '/^## / { on = ($0 == "## Install") ; next } on' "$source_dir/README.md")
for program in "$@"; do
  name=$(basename "$program")
  grep -qF "\`$name\`" <<<"$install" || { echo "README install section: no $name" >&2; bad=1; }
done
if grep -nE "tally-procomm /[fF]" "$source_dir/README.md"; then
  echo "README: an unquoted /f path for tally-procomm" >&2; bad=1
fi
if grep -nE 'tally\\-procomm /[fF]' "$source_dir"/man/*.1; then
  echo "a manual: an unquoted /f path for tally-procomm" >&2; bad=1
fi
exit $bad
