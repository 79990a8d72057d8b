#!/usr/bin/env bash
# Follows the README's words: installs a build into a temporary prefix with
# the README's own commands, builds the example host through pkg-config and
# runs it, compiles the README's dlopen host and runs it through
# LD_LIBRARY_PATH alone, builds the example host through
# find_package(Korvel), and runs the installed Python bridge without
# telling it where the library is.
#   check-install.sh BUILD-DIR SOURCE-DIR "EXTRA COMPILER FLAGS"
set -euo pipefail
build=$1
source=$2
flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
readme="$source/README.md"

# The lines of the README's fenced block whose info string is "$1".
block() {
  awk -v info="$1" '$0 == "```" info {inside = 1; next} inside && /^```/ {exit} inside {print}' "$readme"
}

# The commands run where the README runs them (the top of a clone), but
# write their files into the scratch folder. The README's build folder and
# prefix become the test's; sanitizer flags join the compiler's.
mkdir "$work/clone"
ln -s "$source/examples" "$work/clone/examples"
script=$(block 'sh install')
[ -n "$script" ] || { echo "README has no install block"; exit 1; }
script=${script//build\/release/$build}
script=${script//PREFIX=\"\$HOME\/korvel\"/PREFIX=\"$prefix\"}
script=${script//g++ -std=c++20/g++ -std=c++20 $flags}
(cd "$work/clone" && bash -euo pipefail -c "$script") >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; echo "the README's install commands failed"; exit 1; }

libdir="$prefix/lib"
for f in "$libdir/libkorvel.so.1" "$libdir/libkorvel.so" "$prefix/include/korvel/korvel.h" \
         "$prefix/include/korvel/automation.h" "$libdir/pkgconfig/korvel.pc" \
         "$libdir/cmake/Korvel/KorvelConfig.cmake" "$libdir/cmake/Korvel/KorvelConfigVersion.cmake" \
         "$prefix/share/korvel/python/korvel.py"; do
  [ -e "$f" ] || { echo "not installed: ${f#$prefix/}"; exit 1; }
done

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cflags=$(pkg-config --cflags korvel)
case "$cflags" in *"$prefix"*) ;; *) echo "pkg-config points outside the prefix: $cflags"; exit 1 ;; esac

# The dlopen host exactly as the README writes it, without a run path:
# LD_LIBRARY_PATH finds the library, as the README says.
block cpp > "$work/dlopen-host.cpp"
[ -s "$work/dlopen-host.cpp" ] || { echo "README has no C++ block"; exit 1; }
# shellcheck disable=SC2086
g++ -std=c++20 $flags -I "$prefix/include" "$work/dlopen-host.cpp" -o "$work/dlopen-host"
LD_LIBRARY_PATH="$prefix/lib" "$work/dlopen-host"

# find_package: the example project holds the README's CMake lines.
[ -n "$(block cmake)" ] || { echo "README has no CMake block"; exit 1; }
while IFS= read -r line; do
  grep -qxF "$line" "$source/examples/install-host/CMakeLists.txt" || {
    echo "examples/install-host/CMakeLists.txt lacks the README's line: $line"; exit 1; }
done < <(block cmake)
cmake -S "$source/examples/install-host" -B "$work/cmake-host" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/host"

# The installed bridge finds its library and header by itself. A sanitized
# library needs the sanitizers' run-times loaded before the interpreter.
preload=""
case "$flags" in *sanitize*)
  preload="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)" ;;
esac
unset KORVEL_LIBRARY KORVEL_HEADER
LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 PYTHONPATH="$prefix/share/korvel/python" PYTHONDONTWRITEBYTECODE=1 \
  python3 -c '
import korvel
kv = korvel.Library()
m = kv.create("Map")
m.ImageFormat = kv.mcPNG
assert m.ImageFormat == 2, m.ImageFormat
'

# The README's world map through the installed bridge, when the data is here.
if [ -f "${KORVEL_TEST_DATA:-/nonexistent}/python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp" ]; then
  script=$(block 'sh python')
  [ -n "$script" ] || { echo "README has no Python block"; exit 1; }
  script=${script//world.png/$work/world.png}
  found=$(cd "$work/clone" && PREFIX="$prefix" LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
          PYTHONDONTWRITEBYTECODE=1 bash -euo pipefail -c "$script")
  grep -qx France <<<"$found" || { echo "the world map found no France: $found"; exit 1; }
  [ -s "$work/world.png" ] || { echo "no world.png"; exit 1; }
elif [ "${KORVEL_REQUIRE_TEST_DATA:-0}" != 0 ]; then
  echo "no Natural Earth data in KORVEL_TEST_DATA, and this run requires it"; exit 1
fi
echo "install checks passed"
