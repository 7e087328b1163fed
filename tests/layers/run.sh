#!/usr/bin/env bash
# The layer check on small trees: each folder here is a repository in
# miniature whose `expect` names the one complaint it must give, of an include
# or of a link dependency in a CMakeLists.txt (empty: the tree follows the
# layers and the check must pass).
# Usage: tests/layers/run.sh CHECK-SCRIPT
set -uo pipefail
check=$1
here=$(cd "$(dirname "$0")" && pwd)
failed=0 ran=0
for tree in "$here"/*/; do
    name=$(basename "$tree")
    expect=$(cat "$tree/expect")
    got=$("$check" "$tree" 2>&1 >/dev/null)
    rc=$?
    ran=$((ran + 1))
    if [ -z "$expect" ]; then
        [ "$rc" = 0 ] && [ -z "$got" ] && continue
        echo "$name: expected no complaint, got (exit $rc):"$'\n'"$got"
    else
        complaints=$(grep -cE ': (includes "|links )' <<<"$got")
        [ "$rc" = 1 ] && [ "$complaints" = 1 ] && grep -qxF "$expect" <<<"$got" && continue
        echo "$name: expected exit 1 and only:"$'\n'"$expect"$'\n'"got (exit $rc):"$'\n'"$got"
    fi
    failed=1
done
[ "$ran" -gt 1 ] || { echo "no trees found in $here"; exit 1; }
exit $failed
