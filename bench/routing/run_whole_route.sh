#!/usr/bin/env bash
# Whole routes on West Oakland's roads (scripts/fetch-test-data), this
# library's Network and Route objects beside osmnx, in one run. Prints
# milliseconds per route for each and the ratio. An optional argument sets
# the number of routes (1000 by default).
set -euo pipefail
usage="usage: run_whole_route.sh [ROUTES]  (routes, 1 to 1000000; 1000)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
routes="${1:-1000}"
if ! [[ "$routes" =~ ^[0-9]+$ ]] || [ "${#routes}" -gt 7 ] || [ "$routes" -lt 1 ] || [ "$routes" -gt 1000000 ]; then
  echo "run_whole_route.sh: ROUTES must be a whole number from 1 to 1000000, not \"$routes\"" >&2
  echo "$usage" >&2
  exit 2
fi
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
/usr/bin/python3 "$here/whole_route_peers.py" "$build/bench/routing/korvel_bench_whole_route" "$roads" "$work" "$routes"
