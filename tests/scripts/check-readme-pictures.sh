#!/usr/bin/env bash
# The README's pictures are in the repository under the names the example
# host writes them, so that a reader finds each one in scripts/demo's output.
# Usage: check-readme-pictures.sh SOURCE_DIR
set -euo pipefail
cd "$1"
pictures=$(grep -o '(examples/pictures/[^)]*)' README.md | tr -d '()')
[ -n "$pictures" ] || { echo "the README shows no pictures"; exit 1; }
failed=0
for picture in $pictures; do
  name=${picture##*/}
  [ -f "$picture" ] || { echo "$picture is missing"; failed=1; }
  grep -q "\"$name\"" examples/korvel-demo.cpp || { echo "the demo writes no $name"; failed=1; }
done
exit $failed
