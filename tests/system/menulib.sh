#!/usr/bin/env bash
# Drives build/bin/menulib over libraries that menulib_libs.py builds byte by
# byte, and compares what it reports with what those bytes hold.
# Usage: menulib.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: menulib.sh BUILD/bin}" && pwd)
menulib="$bin/menulib"
here=$(cd "$(dirname "$0")" && pwd)
libs="python3 $here/menulib_libs.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }

# run ARGS...: sets out, err, rc
run() {
  "$menulib" "$@" >"$work/.out" 2>"$work/.err"
  rc=$?
  out=$(cat "$work/.out")
  err=$(cat "$work/.err")
}

# expect_rc WHAT CODE
expect_rc() { if [ "$rc" = "$2" ]; then ok; else bad "$1: exit $rc, wanted $2 (stderr: $err)"; fi; }
# expect_in WHAT TEXT HAYSTACK
expect_in() { case "$3" in *"$2"*) ok ;; *) bad "$1: no '$2' in: $3" ;; esac; }
# one_line WHAT: stderr is exactly one line
one_line() { if [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] && [ -n "$err" ]; then ok; else bad "$1: stderr not one line: $err"; fi; }

fresh() { rm -rf "$work"/* && $libs write "$work"; }
fresh

# --- help and command line ---
run --help
expect_rc "help" 0
for word in list dump check pack --json; do expect_in "help names $word" "$word" "$out"; done
run
expect_rc "no arguments" 2
expect_in "no arguments shows usage" "Usage" "$err"
for args in "frob MENUS" "list" "list A B" "dump A B C" "list --json MENUS" "list --bogus MENUS"; do
  # shellcheck disable=SC2086
  run $args
  expect_rc "bad command line '$args'" 2
  one_line "bad command line '$args'"
done

# --- list: entries, states, offsets and block sizes ---
run list menus
expect_rc "list" 0
expect_in "list version" "version 2" "$out"
while read -r index state offset size; do
  line=$(printf '%s\n' "$out" | awk -v i="$index" '$1 == i')
  got=$(printf '%s\n' "$line" | awk '{print $(NF-2), $(NF-1), $NF}')
  [ "$got" = "$state $offset $size" ] && ok || bad "list entry $index: '$line', wanted $state $offset $size"
done < <($libs list MENUS.LIB)
expect_in "list shows live names" " SMALL " "$out"

# --- names are completed as the maker does, found whatever their case ---
mv MENUS.LIB menus.lib
for name in menus MENUS menus.lib Menus.Lib "./menus" ".\\MENUS"; do
  run list "$name"
  expect_rc "list $name" 0
done
mv menus.lib MENUS.LIB
cp MENUS.LIB "menü.lib"
run list "Menü"
expect_rc "a name beyond ASCII, found whatever its case" 0
expect_in "a name beyond ASCII is shown as spelt on disk" "menü.lib:" "$out"
run list "menu€"
expect_rc "a name code page 437 cannot hold" 2
one_line "a name code page 437 cannot hold"

# --- dump --json: the shape and every value, checked against the bytes ---
compare_json() {  # WHAT LIB [MENU]
  local what=$1 lib=$2 menu=${3:-}
  $libs expect "$lib" >"$work/.want"
  if [ -n "$menu" ]; then
    run dump --json "$lib" "$menu"
  else
    run dump --json "$lib"
  fi
  printf '%s' "$out" >"$work/.got"
  if python3 - "$work/.want" "$work/.got" "$menu" <<'EOF'
import json, sys
want = json.load(open(sys.argv[1]))
got = json.load(open(sys.argv[2]))
if sys.argv[3]:
    want["menus"] = {k: v for k, v in want["menus"].items() if k == sys.argv[3].upper()}
if want != got:
    print("want", json.dumps(want, sort_keys=True))
    print("got ", json.dumps(got, sort_keys=True))
    sys.exit(1)
EOF
  then ok; else bad "$what"; fi
}
compare_json "dump --json of a library with obsolete entries" MENUS.LIB
expect_rc "dump --json" 0
compare_json "dump --json of one menu" MENUS.LIB small
compare_json "dump --json of a version 1 library" OLD.LIB
run dump --json MENUS nothere
expect_rc "dump of a missing menu" 1
one_line "dump of a missing menu"

# --- dump as text: decoded strings, nesting ---
run dump MENUS
expect_rc "dump" 0
expect_in "text dump decodes code page 437" '" Öffnen "' "$out"
expect_in "text dump shows frame glyphs" "╔╚╗╝═║" "$out"
expect_in "text dump shows modes" "shadowed, noisy" "$out"
expect_in "text dump shows nesting" "            item key -5" "$out"

# --- check ---
run check CLEAN
expect_rc "check of a clean library" 0
expect_in "check counts menus" "2 menus" "$out"
run check DAMAGED
expect_rc "check of a damaged library" 1
expect_in "check names the bad kind" "KIND: damaged menu data" "$err"
expect_in "check names the short block" "SHORT: read error" "$err"
[ "$(printf '%s\n' "$err" | wc -l)" = 2 ] && ok || bad "check: one line per failing menu: $err"
# Live entries that no lookup reaches are reported, not passed over.
for lib in LOWER LONG; do
  run check $lib
  expect_rc "check of $lib" 1
  [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] && ok || bad "check of $lib: one line for the entry: $err"
  expect_in "check of $lib names the entry" "entry 2" "$err"
  expect_in "check of $lib says why" "cannot be looked up" "$err"
  case "$out" in *"read cleanly"*) bad "check of $lib claims a clean read: $out" ;; *) ok ;; esac
  run dump $lib
  expect_rc "dump of $lib" 0
  expect_in "dump of $lib says what it skipped" "entry 2" "$err"
  expect_in "dump of $lib still shows the good menu" "menu GOOD" "$out"
done
expect_in "the lower-case name is named" '"small"' "$(run check LOWER; echo "$err")"
expect_in "the length byte is named" "length byte is 13" "$(run check LONG; echo "$err")"

run dump --json DAMAGED
expect_rc "dump of a damaged library fails" 1
printf '%s' "$out" | python3 -c 'import json,sys; d=json.load(sys.stdin); assert list(d["menus"]) == ["GOOD"]' \
  && ok || bad "dump of a damaged library still shows the good menu: $out"

# --- failures of the library itself: one line, non-zero ---
head -c 300 /dev/zero | tr '\0' 'x' >TEXT.LIB
mkdir FOLDER.LIB
for args in "list NONE" "dump NONE" "check NONE" "pack NONE" "list TEXT" "check TEXT" "list FOLDER"; do
  # shellcheck disable=SC2086
  run $args
  expect_rc "$args" 1
  one_line "$args"
done
run list TEXT
expect_in "a text file is no library" "not a menu library" "$err"

# --- pack: the maker's Pack lib ---
cp MENUS.LIB before.bin
$libs expect MENUS.LIB >/dev/null
run dump --json MENUS
before_menus=$(printf '%s' "$out" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["menus"], sort_keys=True))')
run pack menus
expect_rc "pack" 0
expect_in "pack says so" "Library packed." "$out"
cmp -s before.bin MENUS.BAK && ok || bad "pack keeps the old library as MENUS.BAK"
[ ! -e 'MENUS.$$$' ] && ok || bad 'pack leaves no MENUS.$$$'
run list MENUS
expect_in "packed library has no obsolete entry" "2 of 10 entries used" "$out"
case "$out" in *obsolete*) bad "packed library lists obsolete entries" ;; *) ok ;; esac
run dump --json MENUS
after_menus=$(printf '%s' "$out" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["menus"], sort_keys=True))')
[ "$before_menus" = "$after_menus" ] && ok || bad "packing changed the menus"
cp MENUS.LIB packed.bin
run pack MENUS
expect_rc "pack with nothing obsolete" 0
expect_in "pack with nothing obsolete says so" "MENUS.LIB: nothing to pack" "$err"
[ -z "$out" ] && ok || bad "pack with nothing obsolete wrote to standard output: $out"
cmp -s packed.bin MENUS.LIB && ok || bad "pack with nothing to pack changes the library"
[ ! -e 'MENUS.$$$' ] && ok || bad 'pack with nothing to pack left MENUS.$$$'


run pack MENUS.BAK
expect_rc "pack of a backup name" 1
expect_in "pack of a backup name" "Invalid name used: MENUS.BAK" "$err"
cmp -s before.bin MENUS.BAK && ok || bad "a refused pack touched MENUS.BAK"
[ ! -e 'MENUS.$$$' ] && ok || bad 'a refused pack made MENUS.$$$'

fresh
run pack OLD
expect_rc "pack of a version 1 library" 0
run dump --json OLD
printf '%s' "$out" | python3 -c 'import json,sys; assert json.load(sys.stdin)["version"] == 1' \
  && ok || bad "a packed version 1 library stays version 1"

# A backup that cannot be replaced: the replacement's message, nothing lost.
fresh
mkdir MENUS.BAK
cp MENUS.LIB before.bin
run pack MENUS
expect_rc "pack with a folder in the backup's place" 1
expect_in "pack shows the rename failure" 'Unable to rename old "MENUS.LIB" to "MENUS.BAK"' "$err"
cmp -s before.bin MENUS.LIB && ok || bad "the library is kept when the backup cannot be made"
[ -e 'MENUS.$$$' ] && ok || bad 'the packed copy is kept when it cannot take the name'

# --- pack in a shared folder: links at the copy's name, modes, linked libraries ---
for kind in link dangling; do
  fresh
  cp MENUS.LIB before.bin
  if [ $kind = link ]; then printf 'private' >victim; fi
  ln -s victim 'MENUS.$$$'
  run pack MENUS
  expect_rc "pack with a $kind at MENUS.\$\$\$" 0
  if [ $kind = link ]; then
    [ "$(cat victim)" = private ] && ok || bad "pack wrote through a link at MENUS.\$\$\$"
  else
    [ ! -e victim ] && ok || bad "pack made a file at a dangling link's target"
  fi
  [ ! -L MENUS.LIB ] && [ ! -e 'MENUS.$$$' ] && ok || bad "pack with a $kind left a link or copy"
  cmp -s before.bin MENUS.BAK && ok || bad "pack with a $kind: the backup is the old library"
  run check MENUS
  expect_rc "the library packed past a $kind reads" 0
done

fresh
chmod 0440 MENUS.LIB
run pack MENUS
expect_rc "pack of a read-only private library" 0
[ "$(stat -c %a MENUS.LIB)" = 440 ] && ok || bad "pack changed mode 0440 to $(stat -c %a MENUS.LIB)"

fresh
mkdir shared
mv MENUS.LIB shared/REAL.LIB
cp shared/REAL.LIB before.bin
ln -s shared/REAL.LIB MENUS.LIB
run pack MENUS
expect_rc "pack of a linked library" 0
[ "$(readlink MENUS.LIB)" = shared/REAL.LIB ] && ok || bad "pack replaced the library's link"
cmp -s before.bin shared/REAL.BAK && ok || bad "the backup is made beside the link's target"
[ ! -e MENUS.BAK ] && [ ! -e 'MENUS.$$$' ] && [ ! -e 'shared/REAL.$$$' ] && ok || bad "pack through a link left files behind"
run list MENUS
expect_in "the target is packed" "2 of 10 entries used" "$out"

# --- show: the screen the engine draws ---
fresh
run --help
for word in show --open --rows --mono --format; do expect_in "help names $word" "$word" "$out"; done
run show menus
expect_rc "show" 0
case "$out" in *$'\e'*) bad "show to a pipe is not plain text" ;; *) ok ;; esac
[[ "$out" == "╔"* ]] && ok || bad "show: first row is not the bar's frame: $out"
first=$out
run show menus 100
[ "$out" = "$first" ] && ok || bad "show without a menu name is not the first live menu"
run show menus --open 1
expect_rc "show --open 1" 0
expect_in "show --open 1 draws the pull-down's title" "Files" "$out"
expect_in "show --open 1 shows the current item's help" "Open a file" "$out"
run show menus --open 1.9
expect_rc "show --open 1.9" 1
one_line "show --open 1.9"
expect_in "a bad step is named" "step 2: no item 9" "$err"
[ -z "$out" ] && ok || bad "a bad step printed a picture"
run show menus --open=1 --format ansi
expect_rc "show --format ansi" 0
expect_in "ansi output is coloured" $'\e[0;' "$out"
case "$out" in *$'\e[?1049h'*|*$'\e[H'*) bad "ansi output switches screens or moves the cursor" ;; *) ok ;; esac
run show menus --format html
expect_in "html output is a page" "<!DOCTYPE html>" "$out"
run show menus --mono --rows 50
[ "$(wc -l <"$work/.out")" = 50 ] && ok || bad "show --rows 50 does not print 50 rows"
run show menus NOSUCH
expect_rc "show of a missing menu" 1
one_line "show of a missing menu"
for args in "show" "show --rows 30 menus" "show --format pdf menus" "list --mono menus" \
            "dump --open 1 menus" "show menus --open" "show menus 100 extra"; do
  # shellcheck disable=SC2086
  run $args
  expect_rc "bad show command line '$args'" 2
  one_line "bad show command line '$args'"
done
if command -v script >/dev/null 2>&1; then
  script -qec "$menulib show menus" /dev/null >"$work/.tty" 2>&1
  grep -q $'\e\[0;' "$work/.tty" && ok || bad "show on a terminal is not coloured by default"
fi

# --- paths as a Linux command takes them ---
fresh
cp MENUS.LIB noext
mkdir sub
cp MENUS.LIB sub/menus.lib
cp MENUS.LIB sub/Mixed.Lib
# path as typed | exit | the name the messages use
while IFS='|' read -r path want shown; do
  run list "$path"
  expect_rc "list $path" "$want"
  expect_in "list $path names $shown" "$shown:" "$out$err"
done <<'CASES'
noext|0|noext
sub/menus.lib|0|sub/menus.lib
sub/menus|0|sub/menus.lib
sub/Mixed.Lib|0|sub/Mixed.Lib
sub/mixed|0|sub/Mixed.Lib
sub/absent|1|sub/absent.LIB
CASES
run list sub/absent
expect_in "a missing library says why" "sub/absent.LIB: the library cannot be opened: No such file or directory" "$err"
run list sub
expect_in "a folder given as a library says why" "sub: the library cannot be opened: Is a directory" "$err"
# An extension that exists is never exchanged for .LIB, nor added to it.
cp MENUS.LIB plain.dat
run list plain.dat
expect_rc "a library with another extension" 0
# A lower-case name is packed under its own spelling, beside itself.
run pack sub/menus
expect_rc "pack of a lower-case path" 0
[ -e sub/menus.BAK ] && [ ! -e sub/MENUS.LIB ] && [ -e sub/menus.lib ] && ok ||
  bad "pack of sub/menus: $(ls sub | tr '\n' ' ')"
run pack noext
expect_rc "pack of a library without an extension" 0
[ -e 'noext.BAK' ] && [ -e noext ] && ok || bad "pack of noext: $(ls | tr '\n' ' ')"

# A folder that cannot be written: the copy cannot be made, the message
# names it and says why. root writes anywhere: run as nobody then.
fresh
mkdir ro
cp MENUS.LIB ro/MENUS.LIB
cp MENUS.LIB before.bin
chmod 0555 ro
chmod 0755 "$work"
as_user=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null 2>&1 && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    as_user=(skip)
  fi
fi
if [ "${as_user[0]:-}" != skip ]; then
  "${as_user[@]}" "$menulib" pack ro/MENUS >"$work/.out" 2>"$work/.err"
  rc=$?
  err=$(cat "$work/.err")
  expect_rc "pack in a read-only folder" 1
  one_line "pack in a read-only folder"
  expect_in "pack in a read-only folder names the copy and the reason" 'ro/MENUS.$$$: the file cannot be created: Permission denied' "$err"
  cmp -s before.bin ro/MENUS.LIB && ok || bad "pack in a read-only folder changed the library"
  "$menulib" dump --json ro/MENUS >"$work/menus.json"
  chmod 0644 "$work/menus.json"
  "${as_user[@]}" "$menulib" load "$work/menus.json" ro/NEW >"$work/.out" 2>"$work/.err"
  rc=$?
  err=$(cat "$work/.err")
  expect_rc "load into a read-only folder" 1
  expect_in "load into a read-only folder says why" "Permission denied" "$err"
else
  echo "note: the read-only folder case needs setpriv when run as root; not run"
fi
chmod 0755 ro

# --- options: -h, -V, --, unknown ones ---
run -V
expect_rc "-V" 0
expect_in "-V shows the version" "menulib (Tarnwick Dynamic Menu System)" "$out"
run --version
expect_rc "--version" 0
run -h
expect_rc "-h" 0
expect_in "-h shows the help" "Usage: menulib" "$out"
cp MENUS.LIB ./-dash
run list -- -dash
expect_rc "a library named -dash after --" 0
for args in "list -dash" "-x list MENUS" "list MENUS -q"; do
  # shellcheck disable=SC2086
  run $args
  expect_rc "unknown option in '$args'" 2
  one_line "unknown option in '$args'"
done

echo "menulib: $passed passed, $failed failed"
[ "$failed" = 0 ]
