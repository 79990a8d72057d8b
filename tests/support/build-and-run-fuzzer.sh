# Sourced by the build-fuzzer.sh beside each libFuzzer target, after it has
# set `here` (its folder, which holds corpus/), `root` (the source tree),
# `out` (where the binary and the scratch corpus go), `compile_args` (the
# clang arguments after the tree's own include folders: more -I, sources)
# and `run_args` (libFuzzer flags besides the time limit).
#
# build_and_run_fuzzer NAME SECONDS builds $out/NAME with clang, libFuzzer
# and the address and undefined-behaviour sanitizers, then runs it for
# SECONDS on a scratch copy of the corpus, so what it finds never lands in
# the checked-in corpus by itself.
build_and_run_fuzzer() {
  local name="$1" seconds="$2"
  mkdir -p "$out/scratch"
  "$root/scripts/setup-bench"
  if ! command -v clang++ >/dev/null; then
    echo "build-fuzzer.sh: clang++ with libFuzzer is needed (Debian package clang)" >&2
    exit 1
  fi
  clang++ -std=c++20 -O1 -g -DKORVEL_FUZZ -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" -I"$root/include" "${compile_args[@]}" -o "$out/$name"

  cp "$here"/corpus/* "$out/scratch/" 2>/dev/null || true
  "$out/$name" -max_total_time="$seconds" "${run_args[@]}" "$out/scratch"
}
