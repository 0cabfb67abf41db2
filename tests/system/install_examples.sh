#!/usr/bin/env bash
# make install into a temporary DESTDIR, then the two examples built
# against that tree by the very command lines examples/README.md gives (once
# through CMake's find_package(tdms), once through pkg-config), and run
# headless with scripted keys. Only the public headers are installed, each
# complete on its own; the programs and manual pages are there too.
# Usage: install_examples.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: install_examples.sh BUILD/bin}" && pwd)
build=$(dirname "$bin")
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v pkg-config >/dev/null 2>&1 || { echo "SKIP: pkg-config is not installed"; exit 77; }
failed=0
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }

prefix=/opt/tdms
dest="$work/dest"
DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: install"; exit 1; }
root="$dest$prefix"
for f in bin/menumaker bin/menulib bin/menurun lib/libtdms.a include/tdms/engine/menu_model.h \
         include/tdms/engine/menu_screen.h include/tdms/util/types.h lib/cmake/tdms/tdmsConfig.cmake \
         lib/pkgconfig/tdms.pc share/man/man1/menurun.1 share/man/man1/menulib.1 \
         share/man/man1/menumaker.1 share/man/man5/menulib.5; do
  [ -e "$root/$f" ] || bad "not installed: $f"
done

# A sanitizer build installs a library that needs the sanitizers at link time.
flags=""
grep -qs '^TDMS_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" && flags="-fsanitize=address,undefined"

# Only the public headers: none of the maker's or the platform's (its test
# settings among them), at most half of the tree's, and each one complete
# with the installed tree alone.
headers=$(cd "$root/include/tdms" && find . -name '*.h' | sed 's|^\./||' | sort)
for h in $headers; do
  case "$h" in maker/* | platform/* | screen/* | editor/* | cli/*) bad "an internal header is installed: $h" ;; esac
  printf '#include "%s"\n' "$h" | "${CXX:-c++}" -std=c++20 -fsyntax-only -I"$root/include/tdms" -x c++ - \
    > "$work/header.log" 2>&1 || { cat "$work/header.log"; bad "$h does not compile on its own"; }
done
all=$(cd "$src" && find util platform screen effects editor engine maker cli -name '*.h' | wc -l)
count=$(printf '%s\n' "$headers" | wc -l)
[ $((count * 2)) -le "$all" ] || bad "$count of $all headers are installed"

# A library for read_menu, made by the installed menulib.
cat > "$work/menu.json" <<'JSON'
{"menus":{"100":{"exitKeys":[],"root":{"left":3,"top":2,"right":0,"bottom":0,"helpRow":0,
"orientation":"vertical","frame":[201,200,187,188,205,186],"colors":[14,46,3,30,11,14,25,120],
"header":" Pick ","exploding":true,"shadowed":true,"noisy":false,"explodeDelay":5,"items":[
{"name":" One ","pos":1,"selectPos":2,"key":1,"help":"","child":null},
{"name":" Two ","pos":2,"selectPos":2,"key":2,"help":"","child":null}]}}}}
JSON
"$root/bin/menulib" load "$work/menu.json" "$work/PICK.LIB" || bad "the installed menulib cannot load"

check_examples() {  # how DIR
  local got
  got=$("$2/build_menu" --keys "Down Down Enter" < /dev/null)
  [ "$got" = 12 ] || bad "$1: build_menu printed '$got', want 12"
  "$2/build_menu" --keys "Esc" < /dev/null > /dev/null
  [ "$?" = 1 ] || bad "$1: build_menu after Esc did not end with 1"
  got=$("$2/read_menu" --keys "Down Enter" "$work/PICK.LIB" < /dev/null)
  [ "$got" = " Two " ] || bad "$1: read_menu printed '$got', want ' Two '"
}

# The build lines of examples/README.md, run in a copy of the examples with
# the prefix in place of /usr/local: cmake lines build into build-examples,
# the make line into examples/ itself.
tree="$work/tree"
mkdir -p "$tree"
cp -R "$src/examples" "$tree/examples"
lines=$(sed -n 's/^    \(cmake .*\|make -C examples.*\)$/\1/p' "$src/examples/README.md")
[ "$(printf '%s\n' "$lines" | grep -c '^cmake ')" = 2 ] || bad "examples/README.md: no cmake build lines: $lines"
[ "$(printf '%s\n' "$lines" | grep -c '^make ')" = 1 ] || bad "examples/README.md: no pkg-config build line: $lines"
# The top README gives the same lines, so they are tested too.
[ "$(sed -n 's/^    \(cmake .*\|make -C examples.*\)$/\1/p' "$src/README.md")" = "$lines" ] ||
  bad "README.md and examples/README.md give different build lines"
while IFS= read -r line; do
  [ -n "$line" ] || continue
  line=${line//\/usr\/local/$root}
  (cd "$tree" && env CXXFLAGS="-O1 -Wall -Wextra $flags" LDFLAGS="$flags" sh -c "$line") \
    >> "$work/examples.log" 2>&1 || { cat "$work/examples.log"; bad "the documented line fails: $line"; }
done <<< "$lines"
for built in find_package:build-examples pkg-config:examples; do
  if [ -x "$tree/${built#*:}/read_menu" ] && [ -x "$tree/${built#*:}/build_menu" ]; then
    check_examples "${built%%:*}" "$tree/${built#*:}"
  else
    bad "${built%%:*}: the examples were not built"
  fi
done

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "ok: installed tree, examples built by find_package and pkg-config, run headless"
