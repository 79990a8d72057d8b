#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds the example host
# against it twice, once through pkg-config and once through
# find_package(Korvel), then runs both.
#   check-install.sh BUILD-DIR SOURCE-DIR "EXTRA COMPILER FLAGS"
set -euo pipefail
build=$1
source=$2
flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

libdir=$(dirname "$(find "$prefix" -name 'libkorvel.so.1' | head -n1)")
for f in "$libdir/libkorvel.so.1" "$libdir/libkorvel.so" "$prefix/include/korvel/korvel.h" \
         "$prefix/include/korvel/automation.h" "$libdir/pkgconfig/korvel.pc" \
         "$libdir/cmake/Korvel/KorvelConfig.cmake" "$libdir/cmake/Korvel/KorvelConfigVersion.cmake"; do
  [ -e "$f" ] || { echo "not installed: ${f#$prefix/}"; exit 1; }
done

# pkg-config
export PKG_CONFIG_PATH="$libdir/pkgconfig"
cflags=$(pkg-config --cflags korvel)
libs=$(pkg-config --libs korvel)
case "$cflags" in *"$prefix"*) ;; *) echo "pkg-config points outside the prefix: $cflags"; exit 1 ;; esac
# shellcheck disable=SC2086
g++ -std=c++20 $flags $cflags "$source/examples/install-host/host.cpp" $libs \
    -Wl,-rpath,"$(pkg-config --variable=libdir korvel)" -o "$work/host-pkgconfig"
"$work/host-pkgconfig"

# find_package
cmake -S "$source/examples/install-host" -B "$work/cmake-host" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/korvel-install-host"
