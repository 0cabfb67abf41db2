#!/bin/bash
# Real-terminal test of menurun: a choice by keys, Esc, a click, the
# default item, the name printed, the choice on another descriptor, a
# missing library, and --exec running a command and coming back to the menu.
# After each run the terminal is as it was: the same stty settings, the
# shell's screen, mouse reporting off, the cursor shown.
# Usage: menurun_tmux.sh BUILD/bin
set -u
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
TMUX_PREFIX=tdms-menurun
. "$(dirname "$0")/tmux_runs.bash"

# The menu: a framed box at column 5, row 3 (items on rows 4 to 7), help on
# row 25; Sub opens a child; Run carries a command (key 200), Low (key 150)
# carries one too but lies below the command keys.
item() {  # name pos key help child
  printf '{"name":"%s","pos":%d,"selectPos":2,"key":%d,"help":"%s","child":%s}' "$1" "$2" "$3" "$4" "$5"
}
box() {  # left top items
  printf '{"left":%d,"top":%d,"right":0,"bottom":0,"helpRow":25,"orientation":"vertical",' "$1" "$2"
  printf '"frame":[201,200,187,188,205,186],"colors":[14,46,3,30,11,14,25,120],"header":null,'
  printf '"exploding":false,"shadowed":true,"noisy":false,"explodeDelay":0,"items":[%s]}' "$3"
}
CHILD=$(box 20 6 "$(item ' Deep ' 1 31 'deep item' null)")
ITEMS="$(item ' Alpha ' 1 10 'first item' null),$(item ' Beta ' 2 20 'second item' null)"
ITEMS="$ITEMS,$(item ' Run ' 3 200 "echo ran > $WORK/ran" null),$(item ' Sub ' 4 30 'opens more' "$CHILD")"
ITEMS="$ITEMS,$(item ' Low ' 5 150 "echo low > $WORK/low" null)"
printf '{"menus":{"100":{"exitKeys":[],"root":%s}}}' "$(box 5 3 "$ITEMS")" > "$WORK/menu.json"
"$BIN/menulib" load "$WORK/menu.json" "$WORK/TEST.LIB" || { echo "FAIL: the test library cannot be made"; exit 1; }
LIBSUM=$(cksum < "$WORK/TEST.LIB")


# start NAME ARGS...: menurun in a fresh tmux server, its stdout and stderr
# in files, the stty settings before and after.
start() {
  local name=$1
  shift
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK="tdms-menurun-$$-$RUNS"
  rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/out" "$WORK/err" "$WORK/fd3"
  {
    echo "cd '$WORK'"
    echo "stty -g > before"
    printf '"%s/menurun"' "$BIN"
    printf ' %q' "$@"
    echo ' > out 2> err 3> fd3'
    echo 'echo $? > rc'
    echo 'stty -g > after'
    echo 'sleep 60'
  } > "$WORK/run.sh"
  T new-session -d -x 80 -y 25 "sh $WORK/run.sh" || { fail "$name: tmux did not start"; return 1; }
  wait_for " Alpha " || { fail "$name: the menu did not appear"; return 1; }
}

# finish NAME RC OUT: the exit status, standard output and the terminal.
finish() {
  wait_for_file "$WORK/after" || { fail "$1: menurun did not end"; return; }
  [ "$(cat "$WORK/rc")" = "$2" ] || fail "$1: exit status $(cat "$WORK/rc"), want $2 ($(cat "$WORK/err"))"
  [ "$(cat "$WORK/out")" = "$3" ] || fail "$1: printed '$(cat "$WORK/out")', want '$3'"
  cmp -s "$WORK/before" "$WORK/after" || fail "$1: stty settings not restored"
  given_back "$1"
}

# A choice by keys, drawn by the engine: the frame, the highlight's help.
if start keys TEST.LIB; then
  T capture-pane -p | sed -n 3p | grep -qF "╔" || fail "keys: no frame on row 3"
  T capture-pane -p | sed -n 25p | grep -qF "first item" || fail "keys: no help on row 25"
  T send-keys Down
  wait_for "second item" || fail "keys: Down did not move to Beta"
  T send-keys Enter
  finish keys 0 20
fi

# Esc on the outermost level leaves without a choice.
if start esc TEST.LIB; then
  T send-keys Escape
  finish esc 1 ""
fi

# Esc in a submenu only closes it; Enter in it chooses its item.
if start submenu TEST.LIB; then
  T send-keys S
  wait_for " Deep " || fail "submenu: S did not open Sub"
  T send-keys Escape
  # Closed: the root box shown without Sub's, and menurun still running.
  closed=no
  for _ in $(seq 100); do
    shot=$(T capture-pane -p)
    case "$shot" in *" Deep "*) ;; *" Alpha "*) closed=yes; break ;; esac
    sleep 0.05
  done
  [ $closed = yes ] || fail "submenu: Esc did not close Sub"
  [ -e "$WORK/rc" ] && fail "submenu: Esc in Sub ended menurun"
  T send-keys S
  wait_for " Deep " && T send-keys Enter
  finish submenu 0 31
fi

# A click on Beta (row 5, column 8) chooses it.
if start click TEST.LIB; then
  T send-keys -l $'\e[<0;8;5M'
  T send-keys -l $'\e[<0;8;5m'
  finish click 0 20
fi

# --default-item opens on the item, also inside a submenu.
if start default --default-item 31 TEST.LIB; then
  wait_for "deep item" || fail "default: the menu did not open on Deep"
  T send-keys Enter
  finish default 0 31
fi

# --print name gives the text without the blanks around it.
if start name --print name TEST.LIB 100; then
  T send-keys Down Enter
  finish name 0 Beta
fi

# --output-fd 3: the choice on descriptor 3, nothing on standard output.
if start fd3 --output-fd 3 --print help TEST.LIB; then
  T send-keys Enter
  finish fd3 0 ""
  [ "$(cat "$WORK/fd3")" = "first item" ] || fail "fd3: descriptor 3 got '$(cat "$WORK/fd3")'"
fi

# --exec: Run's help line runs on the normal screen, the menu comes back,
# and Low (key 150) is chosen, not run.
rm -f "$WORK/ran" "$WORK/low"
if start exec --exec --verbose TEST.LIB; then
  T send-keys R
  wait_for_file "$WORK/ran" || fail "exec: the command did not run"
  [ "$(cat "$WORK/ran" 2>/dev/null)" = ran ] || fail "exec: the command wrote '$(cat "$WORK/ran" 2>/dev/null)'"
  wait_for " Alpha " || fail "exec: the menu did not come back"
  sleep 0.2
  [ "$(T display -p '#{alternate_on}#{mouse_sgr_flag}')" = 11 ] || fail "exec: the terminal was not taken back"
  T send-keys Down
  wait_for "opens more" || fail "exec: keys are not read after the command"
  T send-keys L
  finish exec 0 150
  [ -e "$WORK/low" ] && fail "exec: a command of key 150 was run"
  grep -qF "menurun: running: echo ran > $WORK/ran" "$WORK/err" || fail "exec: --verbose did not show the command"
fi

# A missing library or menu: 255 and one line on standard error, before
# the terminal is touched.
"$BIN/menurun" "$WORK/nothere" > "$WORK/out" 2> "$WORK/err" < /dev/null
rc=$?
[ "$rc" = 255 ] || fail "missing library: exit status $rc, want 255"
[ "$(cat "$WORK/err")" = "menurun: $WORK/nothere.LIB: the library cannot be opened" ] ||
  fail "missing library: message '$(cat "$WORK/err")'"
[ -s "$WORK/out" ] && fail "missing library: printed something"
"$BIN/menurun" "$WORK/TEST.LIB" NOMENU > /dev/null 2> "$WORK/err" < /dev/null
rc=$?
[ "$rc" = 255 ] || fail "missing menu: exit status $rc, want 255"
[ "$(cat "$WORK/err")" = "menurun: $WORK/TEST.LIB has no menu named NOMENU" ] ||
  fail "missing menu: message '$(cat "$WORK/err")'"
# Usage errors: 2.
for args in "" "--print size TEST.LIB" "--default-item x TEST.LIB" "--default-item 99 TEST.LIB" \
            "--output-fd 9 TEST.LIB" "--bogus TEST.LIB" "A B C"; do
  (cd "$WORK" && "$BIN/menurun" $args > /dev/null 2>&1 < /dev/null 9>&-)
  rc=$?
  [ "$rc" = 2 ] || fail "usage '$args': exit status $rc, want 2"
done

[ "$(cksum < "$WORK/TEST.LIB")" = "$LIBSUM" ] || fail "the library was changed"
if [ "$FAILS" -ne 0 ]; then
  exit 1
fi
echo "ok: menurun choices, Esc, click, options, --exec, and the terminal given back after each"
