#!/bin/sh
# The long run of the hostile-argument test: many seeds, in chunks, each
# chunk a process of its own so that a crash names the seeds it was given.
# Run it by hand, and before landing changes to the geometry bridge:
#
#   tests/map/hostile/run-hostile-arguments.sh build/test [first-seed] [seeds] [chunk]
#
# The build directory should be a sanitizer build (-DKORVEL_SANITIZE=ON).
set -u
build=${1:?usage: $0 build-dir [first-seed] [seeds] [chunk]}
first=${2:-1}
seeds=${3:-200}
chunk=${4:-10}
test_binary="$build/tests/map/korvel_tests_map_hostile"
[ -x "$test_binary" ] || { echo "no $test_binary; build the tests first" >&2; exit 2; }

: "${ASAN_OPTIONS:=detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
: "${UBSAN_OPTIONS:=print_stacktrace=1:halt_on_error=1}"
export ASAN_OPTIONS UBSAN_OPTIONS

failed=0
seed=$first
end=$((first + seeds))
while [ "$seed" -lt "$end" ]; do
    count=$chunk
    [ $((seed + count)) -gt "$end" ] && count=$((end - seed))
    if KORVEL_HOSTILE_FIRST_SEED=$seed KORVEL_HOSTILE_SEEDS=$count \
        "$test_binary" --gtest_filter='HostileArguments.*' >"$build/hostile-$seed.log" 2>&1; then
        grep '^seed ' "$build/hostile-$seed.log"
        rm -f "$build/hostile-$seed.log"
    else
        echo "FAILED: seeds $seed to $((seed + count - 1)); see $build/hostile-$seed.log"
        failed=$((failed + 1))
    fi
    seed=$((seed + count))
done
[ "$failed" -eq 0 ] && echo "all seeds passed" || { echo "$failed chunk(s) failed"; exit 1; }
