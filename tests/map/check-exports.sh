#!/usr/bin/env bash
# Compares the dynamic symbols a library defines with the names its version
# script exports.
set -euo pipefail
lib=$1
map=$2
expected=$(sed -n '/global:/,/local:/p' "$map" | grep -v -e 'global:' -e 'local:' | tr ';' '\n' | tr -d ' ' | grep -v '^$' | sort)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v -e '^KORVEL_' -e '^$' | sed 's/@.*//' | sort -u)
if [ "$expected" != "$actual" ]; then
  echo "exported symbols differ from the version script:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
