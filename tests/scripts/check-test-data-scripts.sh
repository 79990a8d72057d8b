#!/usr/bin/env bash
# scripts/fetch-test-data, scripts/demo and scripts/test against stand-ins
# (first on PATH) for the Debian download, the GDAL and GRASS tools, the
# package check and CMake, so that it runs in seconds and offline:
#   - two fetches started together on one fresh cache both print the folder,
#     and every package is downloaded once, never two at a time;
#   - a fetch that cannot download says why, exits non-zero, prints no
#     folder and leaves no work folder behind;
#   - scripts/demo and scripts/test stop with that reason before building.
# Usage: check-test-data-scripts.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
stubs=$t/bin
mkdir -p "$stubs" "$t/state" "$t/tmp"
unset KORVEL_TEST_DATA KORVEL_REQUIRE_TEST_DATA XDG_CACHE_HOME

failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# The folders the fetch takes its data sets from, as its own table names them.
folders=$(sed -n 's/^ *\[[^]]*\]=\(usr\/.*\)$/\1/p' "$source_dir/scripts/fetch-test-data")
[ -n "$folders" ] || { echo "no data folders found in scripts/fetch-test-data"; exit 1; }

# apt-get download PKG...: one small package per name that holds a file in
# each of those folders, and what the road networks are made from. Refuses
# to run beside another download; fails with STUB_APT_ERROR when set.
cat >"$stubs/apt-get" <<EOF
#!/usr/bin/env bash
set -euo pipefail
[ "\$1" = download ] || { echo "stub apt-get: only download" >&2; exit 1; }
shift
if [ -n "\${STUB_APT_ERROR:-}" ]; then echo "E: \$STUB_APT_ERROR" >&2; exit 100; fi
mkdir "$t/state/downloading" 2>/dev/null || { echo "E: two downloads at once" >&2; exit 100; }
sleep 0.1
for pkg; do
  echo "\$pkg" >>"$t/state/downloads"
  root=\$(mktemp -d)
  mkdir -p "\$root/DEBIAN"
  printf 'Package: %s\nVersion: 1\nArchitecture: all\nMaintainer: Test <test@example.org>\nDescription: test\n' \
    "\$pkg" >"\$root/DEBIAN/control"
  for folder in $(echo $folders); do mkdir -p "\$root/\$folder" && echo "\$pkg" >"\$root/\$folder/data.txt"; done
  osm=\$root/usr/share/doc/python-osmnx-doc/examples/tests/input_data
  html=\$root/usr/share/doc/postgresql-15-pgrouting-doc/html/en
  mkdir -p "\$osm" "\$html"
  bzip2 </dev/null >"\$osm/West-Oakland.osm.bz2"
  echo '<p>INSERT INTO edges</p>' >"\$html/sampledata.html"
  dpkg-deb -Znone --build "\$root" "\${pkg}_1_all.deb" >/dev/null
  rm -rf "\$root"
done
rmdir "$t/state/downloading"
EOF
# ogr2ogr and grass: write the shapefile they were asked for.
cat >"$stubs/ogr2ogr" <<'EOF'
#!/usr/bin/env bash
for a; do case $a in *.shp) touch "$a"; exit 0 ;; esac; done
exit 1
EOF
cat >"$stubs/grass" <<'EOF'
#!/usr/bin/env bash
out=$(grep -o 'output=[^ ]*\.shp' <<<"${*: -1}" | cut -d= -f2)
[ -n "$out" ] && touch "$out"
EOF
# Every package counts as installed; CMake must not be reached.
cat >"$stubs/dpkg-query" <<'EOF'
#!/usr/bin/env bash
printf 'install ok installed'
EOF
cat >"$stubs/cmake" <<EOF
#!/usr/bin/env bash
touch "$t/state/cmake-ran"
exit 1
EOF
chmod +x "$stubs"/*
export PATH="$stubs:$PATH" TMPDIR="$t/tmp"

# Two fetches at once into one fresh cache.
export KORVEL_DATA_CACHE=$t/cache
"$source_dir/scripts/fetch-test-data" >"$t/a.out" 2>"$t/a.err" &
a=$!
"$source_dir/scripts/fetch-test-data" >"$t/b.out" 2>"$t/b.err" &
b=$!
status_a=0 status_b=0
wait $a || status_a=$?
wait $b || status_b=$?
cat "$t/a.err" "$t/b.err"
check "both fetches succeed" [ "$status_a$status_b" = 00 ]
check "both print the cache folder" [ "$(cat "$t/a.out" "$t/b.out")" = "$t/cache"$'\n'"$t/cache" ]
check "one of them waited for the other" grep -q "waiting for another fetch" "$t/a.err" "$t/b.err"
check "every package downloaded once" [ "$(sort "$t/state/downloads" | uniq -d)" = "" ]
check "all eight packages downloaded" [ "$(wc -l <"$t/state/downloads")" -eq 8 ]
for made in r-cran-sf/data.txt routing/west-oakland/roads.shp routing/pgrouting/edges.shp; do
  check "the cache holds $made" [ -f "$t/cache/$made" ]
done
check "no work folder left" [ -z "$(ls -A "$t/tmp")" ]

# A fetch that cannot download.
export KORVEL_DATA_CACHE=$t/cache-offline STUB_APT_ERROR="no route to the package archive"
status=0
"$source_dir/scripts/fetch-test-data" >"$t/c.out" 2>"$t/c.err" || status=$?
cat "$t/c.err"
check "a failed fetch exits non-zero" [ "$status" -ne 0 ]
check "it prints no folder" [ ! -s "$t/c.out" ]
check "it gives the download's own error" grep -q "no route to the package archive" "$t/c.err"
check "and what it could not do" grep -q "fetch-test-data: could not download" "$t/c.err"
check "no work folder left" [ -z "$(ls -A "$t/tmp")" ]

# scripts/demo and scripts/test stop there, with the reason.
for script in demo test; do
  status=0
  "$source_dir/scripts/$script" "$t/demo-output" >"$t/$script.out" 2>"$t/$script.err" || status=$?
  cat "$t/$script.out" "$t/$script.err"
  check "scripts/$script fails when the fetch fails" [ "$status" -ne 0 ]
  check "scripts/$script shows the fetch's reason" grep -q "no route to the package archive" "$t/$script.err"
  check "scripts/$script builds nothing" [ ! -e "$t/state/cmake-ran" ]
done

echo "$failures failed"
[ "$failures" -eq 0 ]
