#!/usr/bin/env bash
# Whole routes on West Oakland's roads (scripts/fetch-test-data), this
# library's Network and Route objects beside osmnx, in one run. Prints
# milliseconds per route for each and the ratio. An optional argument sets
# the number of routes (1000 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/setup-bench"
build="${KORVEL_BENCH_BUILD:-$root/build/rel}"
data="${KORVEL_TEST_DATA:-$("$root/scripts/fetch-test-data")}"
roads="$data/routing/west-oakland/roads.shp"
[ -f "$roads" ] || { echo "no West Oakland roads; run scripts/fetch-test-data" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${KORVEL_JOBS:-3}" --target korvel_bench_whole_route >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/whole_route_peers.py" "$build/bench/routing/korvel_bench_whole_route" "$roads" "$work" "${1:-1000}"
