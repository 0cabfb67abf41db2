#!/usr/bin/env bash
# Libraries as a user's work, through the programs: several menulib loads
# and packs on one library at once lose nothing; what is no regular file
# (or cannot be read) is refused at once, named, and left as it was; long
# paths are used whole or refused, never cut.
# Usage: menulib_safety.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: menulib_safety.sh BUILD/bin}" && pwd)
menulib="$bin/menulib"
menurun="$bin/menurun"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }
expect_in() { case "$3" in *"$2"*) ok ;; *) bad "$1: no '$2' in: $3" ;; esac; }

python3 "$here/menulib_libs.py" write "$work"
# One menu per JSON file, of two kinds.
"$menulib" dump --json MENUS.LIB 100 > one.json || bad "dump of menu 100"
"$menulib" dump --json MENUS.LIB SMALL > two.json || bad "dump of menu SMALL"

# The JSON text of one menu of a library (its tree, not its place).
menu_json() {
  "$menulib" dump --json "$1" "$2" 2>/dev/null |
    python3 -c 'import json,sys; print(json.dumps(list(json.load(sys.stdin)["menus"].values())[0], sort_keys=True))' 2>/dev/null
}
want_one=$(menu_json MENUS.LIB 100)
want_two=$(menu_json MENUS.LIB SMALL)

# --- two to eight writers at once, in a bounded loop ---
for round in $(seq 1 12); do
  writers=$(( (round % 7) + 2 ))
  cp MENUS.LIB R.LIB
  rm -f R.BAK 'R.$$$'
  pids=()
  for w in $(seq 1 "$writers"); do
    if [ $((w % 4)) = 0 ]; then
      "$menulib" pack R.LIB > "pack$w.out" 2>&1 &
    else
      src=one.json; [ $((w % 2)) = 0 ] && src=two.json
      "$menulib" load "$src" R.LIB "L$w" > "load$w.out" 2>&1 &
    fi
    pids+=($!)
  done
  for w in $(seq 1 "$writers"); do
    wait "${pids[$((w - 1))]}"
    echo $? > "rc$w"
  done
  for w in $(seq 1 "$writers"); do
    [ $((w % 4)) = 0 ] && continue
    want=$want_one; [ $((w % 2)) = 0 ] && want=$want_two
    if [ "$(cat "rc$w")" = 0 ]; then
      [ "$(menu_json R.LIB "L$w")" = "$want" ] && ok ||
        bad "round $round: load of L$w said yes but the menu is not there whole"
    else
      bad "round $round: load of L$w failed: $(cat "load$w.out")"
    fi
  done
  for w in $(seq 1 "$writers"); do
    [ $((w % 4)) = 0 ] || continue
    [ "$(cat "rc$w")" = 0 ] && ok || bad "round $round: pack failed: $(cat "pack$w.out")"
  done
  "$menulib" check R.LIB > check.out 2>&1 && ok || bad "round $round: check: $(cat check.out)"
  [ "$(menu_json R.LIB 100)" = "$want_one" ] && ok || bad "round $round: menu 100 was lost"
  ls ./*.~* > /dev/null 2>&1 && bad "round $round: a temporary file was left: $(ls ./*.~*)"
  [ -e 'R.$$$' ] && bad "round $round: a packed copy was left"
done

# --- what cannot be a library ---
mkfifo FIFO.LIB
python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("SOCK.LIB")'
mkdir DIR.LIB
ln -s LOOP2.LIB LOOP1.LIB
ln -s LOOP1.LIB LOOP2.LIB
kinds="FIFO.LIB:it_is_a_FIFO SOCK.LIB:it_is_a_socket DIR.LIB:Is_a_directory LOOP1.LIB:Too_many_levels_of_symbolic_links"
if mknod DEV.LIB c 1 3 2>/dev/null; then
  kinds="$kinds DEV.LIB:it_is_a_device"
else
  echo "note: no device node row: mknod is not permitted here"
fi
# A library that may be written but not read: as another user when we are
# root (root reads everything), else as ourselves.
cp MENUS.LIB UNREAD.LIB
chmod 200 UNREAD.LIB
as_user=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv > /dev/null; then
    chmod 777 "$work"
    chown nobody UNREAD.LIB
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  else
    echo "note: no unreadable-library row: running as root without setpriv"
  fi
fi
[ "$(id -u)" != 0 ] || [ ${#as_user[@]} -gt 0 ] && kinds="$kinds UNREAD.LIB:Permission_denied"

state() { stat -c '%F %s %Y %a' "$1" 2>/dev/null || echo gone; }
for row in $kinds; do
  name=${row%%:*}
  reason=${row#*:}
  reason=${reason//_/ }
  for cmd in "list $name" "check $name" "dump $name" "pack $name" "load one.json $name" "run $name"; do
    before=$(state "$name")
    if [ "${cmd%% *}" = run ]; then
      timeout 10 "${as_user[@]}" "$menurun" "$name" < /dev/null > out 2> err
      rc=$?
      wantrc=255
    else
      # shellcheck disable=SC2086
      timeout 10 "${as_user[@]}" "$menulib" $cmd > out 2> err
      rc=$?
      wantrc=1
    fi
    [ "$rc" = 124 ] && { bad "$cmd: waited (killed after 10 s)"; continue; }
    [ "$rc" = "$wantrc" ] && ok || bad "$cmd: exit $rc, wanted $wantrc ($(cat err))"
    expect_in "$cmd names what it is" "$name: the library cannot be opened: $reason" "$(cat err)"
    [ "$(state "$name")" = "$before" ] && ok || bad "$cmd: $name changed: $before -> $(state "$name")"
    [ -e "${name%.LIB}.\$\$\$" ] && bad "$cmd: a copy was made beside $name"
  done
done
[ "$(state UNREAD.LIB)" != gone ] && ok || bad "the unreadable library was removed"

# A JSON input that is no regular file is refused without a wait.
mkfifo IN.json
timeout 10 "$menulib" load IN.json NEWLIB.LIB > out 2> err
rc=$?
[ "$rc" = 1 ] && ok || bad "load from a FIFO: exit $rc ($(cat err))"
expect_in "load from a FIFO says so" "IN.json: it is a FIFO" "$(cat err)"
[ -e NEWLIB.LIB ] && bad "load from a FIFO made a library"

# --- long paths ---
# 300 characters: used whole; a decoy at the first 255 stays as it was.
long=$(printf 'p%.0s' $(seq 1 90))
deep="$long/$long/$long"
mkdir -p "$deep"
lib="$deep/MENUS.LIB"
decoy=${lib:0:255}
mkdir -p "$(dirname "$decoy")"
echo "someone's file" > "$decoy"
for step in "load one.json $lib A" "load two.json $lib A" "pack $lib" "check $lib"; do
  read -r -a words <<< "$step"
  "$menulib" "${words[@]}" > out 2> err && ok || bad "${step%% *} on a 300-character path: $(cat err)"
done
[ -f "$deep/MENUS.BAK" ] && ok || bad "the backup of a long path is not beside it"
[ "$(cat "$decoy")" = "someone's file" ] && ok || bad "the file at the cut name was touched"
# Without a terminal menurun stops after reading the menu: not at the path.
"$menurun" "$lib" A < /dev/null > out 2> err
case "$(cat err)" in *"the library cannot be opened"* | *"too long"*) bad "menurun on a 300-character path: $(cat err)" ;; *) ok ;; esac

# 5000 characters: more than the system holds; refused, nothing cut.
huge="."
while [ ${#huge} -lt 5000 ]; do huge="$huge/$(printf 'q%.0s' $(seq 1 200))"; done
hlib="$huge/MENUS.LIB"
hdecoy=${hlib:0:255}
mkdir -p "$(dirname "$hdecoy")"
echo "someone's file" > "$hdecoy"
for cmd in "load one.json" "list" "pack"; do
  # shellcheck disable=SC2086
  "$menulib" $cmd "$hlib" > out 2> err
  rc=$?
  [ "$rc" = 1 ] && ok || bad "$cmd on a 5000-character path: exit $rc"
  expect_in "$cmd on a 5000-character path" "the path is too long" "$(cat err)"
done
"$menurun" "$hlib" < /dev/null > out 2> err
[ $? = 255 ] && ok || bad "menurun on a 5000-character path"
expect_in "menurun on a 5000-character path" "the path is too long" "$(cat err)"
[ "$(cat "$hdecoy")" = "someone's file" ] && ok || bad "the file at the cut name of the long path was touched"

echo "menulib_safety: $passed passed, $failed failed"
[ "$failed" = 0 ]
