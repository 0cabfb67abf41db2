#!/usr/bin/env bash
# make install into a temporary DESTDIR, then the two examples built
# against that tree, once through CMake's find_package(tdms) and once
# through pkg-config, and run headless with scripted keys. The installed
# programs and manual pages are there too.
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

# find_package(tdms)
if cmake -S "$src/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$root" \
     -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$work/cmake.log" 2>&1 &&
   cmake --build "$work/cmake" >> "$work/cmake.log" 2>&1; then
  check_examples find_package "$work/cmake"
else
  cat "$work/cmake.log"
  bad "the examples do not build through find_package"
fi

# pkg-config
mkdir -p "$work/pc"
if PKG_CONFIG_PATH="$root/lib/pkgconfig" make -s -C "$src/examples" OUT="$work/pc" \
     CXXFLAGS="-O1 -Wall -Wextra $flags" > "$work/pc.log" 2>&1; then
  check_examples pkg-config "$work/pc"
else
  cat "$work/pc.log"
  bad "the examples do not build through pkg-config"
fi

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "ok: installed tree, examples built by find_package and pkg-config, run headless"
