#!/bin/bash
# Real-terminal test of menurun in shell scripts: an inline --menu and --bar
# chosen by key and by a click, a short JSON file and the same on standard
# input, and --exec --pause showing its message on the normal screen,
# waiting for a key and bringing the menu back. Exit codes as for a library.
# Usage: menurun_script_tmux.sh BUILD/bin
set -u
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
TMUX_PREFIX=tdms-menuscript
. "$(dirname "$0")/tmux_runs.bash"

# The column (from 1) where text starts on row n of the screen.
column_of() {
  T capture-pane -p | sed -n "${1}p" | awk -v t="$2" '{ i = index($0, t); print i }'
}
click() {  # column row
  T send-keys -l $'\e[<0;'"$1;$2M"
  T send-keys -l $'\e[<0;'"$1;$2m"
}

# start NAME WAITTEXT STDIN ARGS...: menurun in a fresh tmux server with
# standard input from STDIN, its stdout and stderr in files, the stty
# settings before and after.
start() {
  local name=$1 text=$2 input=$3
  shift 3
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK="$TMUX_PREFIX-$$-$RUNS"
  rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/out" "$WORK/err"
  {
    echo "cd '$WORK'"
    echo "stty -g > before"
    printf '"%s/menurun"' "$BIN"
    printf ' %q' "$@"
    echo " < $input > out 2> err"
    echo 'echo $? > rc'
    echo 'stty -g > after'
    echo 'sleep 60'
  } > "$WORK/run.sh"
  T new-session -d -x 80 -y 25 "sh $WORK/run.sh" || { fail "$name: tmux did not start"; return 1; }
  wait_for "$text" || { fail "$name: the menu did not appear ($(cat "$WORK/err"))"; return 1; }
}

# finish NAME RC OUT: the exit status, standard output and the terminal.
finish() {
  wait_for_file "$WORK/after" || { fail "$1: menurun did not end"; return; }
  [ "$(cat "$WORK/rc")" = "$2" ] || fail "$1: exit status $(cat "$WORK/rc"), want $2 ($(cat "$WORK/err"))"
  [ "$(cat "$WORK/out")" = "$3" ] || fail "$1: printed '$(cat "$WORK/out")', want '$3'"
  cmp -s "$WORK/before" "$WORK/after" || fail "$1: stty settings not restored"
  given_back "$1"
}

INLINE=(--menu ' Pick ' 10 ' One ' 20 ' Two ' -5 ' Three ')

# The box: framed at column 1, row 2, the title in its top line, the items
# on rows 3 to 5.
if start inline-keys " Three " /dev/null "${INLINE[@]}"; then
  T capture-pane -p | sed -n 2p | grep -qF "╔═ Pick ══╗" || fail "inline-keys: no framed title on row 2"
  T capture-pane -p | sed -n 6p | grep -qF "╚" || fail "inline-keys: the frame does not end on row 6"
  T send-keys Down Enter
  finish inline-keys 0 20
fi

if start inline-click " Three " /dev/null "${INLINE[@]}"; then
  click "$(column_of 5 Three)" 5
  finish inline-click 0 -5
fi

if start inline-default " Three " /dev/null --default-item -5 "${INLINE[@]}"; then
  T send-keys Enter
  finish inline-default 0 -5
fi

if start inline-esc " Three " /dev/null "${INLINE[@]}"; then
  T send-keys Escape
  finish inline-esc 1 ""
fi

# The bar: the items side by side on row 3.
if start bar-keys " Three " /dev/null --print name --bar "${INLINE[@]}"; then
  row=$(T capture-pane -p | sed -n 3p)
  case "$row" in *"One "*"Two "*"Three "*) ;; *) fail "bar-keys: row 3 is '$row'" ;; esac
  T send-keys Right Enter
  finish bar-keys 0 Two
fi

if start bar-click " Three " /dev/null --bar "${INLINE[@]}"; then
  click "$(column_of 3 Three)" 3
  finish bar-click 0 -5
fi

# A short JSON file, as kept beside a script: keys left out are given 1, 2...
cat > "$WORK/menu.json" <<'JSON'
{
  "title": " Tasks ",
  "items": [
    {"name": " Backup ", "help": "copy the files away"},
    {"name": " Who ", "key": 200, "help": "echo cmd-done > /dev/tty"},
    {"name": " Quit "}
  ]
}
JSON
if start json-file " Backup " /dev/null menu.json; then
  T capture-pane -p | sed -n 2p | grep -qF "Tasks" || fail "json-file: no title on row 2"
  T send-keys Down Down Enter
  finish json-file 0 2
fi

if start json-stdin " Backup " menu.json --print help -; then
  T send-keys Enter
  finish json-stdin 0 "copy the files away"
fi

# --exec --pause: the command's output and the message on the normal
# screen until a key, then the menu again.
if start pause " Backup " /dev/null --exec --pause menu.json; then
  T send-keys W
  wait_for "Press a key to return to the menu." || fail "pause: no message"
  T capture-pane -p | grep -qF "cmd-done" || fail "pause: the command's output is not shown"
  [ "$(T display -p '#{alternate_on}')" = 0 ] || fail "pause: not on the normal screen"
  sleep 0.3
  [ -e "$WORK/rc" ] && fail "pause: menurun ended during the pause"
  T capture-pane -p | grep -qF " Backup " && fail "pause: the menu came back before a key"
  T send-keys Space
  wait_for " Backup " || fail "pause: the menu did not come back"
  [ "$(T display -p '#{alternate_on}')" = 1 ] || fail "pause: the menu is not on the alternate screen"
  T send-keys Up Enter
  finish pause 0 1
fi

# Usage errors: 2; a document that cannot be read: 255; neither touches
# the terminal.
printf '{"items":[{"key":1}]}' > "$WORK/bad.json"
for args in "--menu" "--menu T" "--menu T 1" "--menu T x One" "--menu T 4294967296 One" \
            "--menu T 1 One --bar" "--bar menu.json" "--pause --menu T 1 One" "--default-item 3 --menu T 1 One" "menu.json --menu T 1 One"; do
  (cd "$WORK" && "$BIN/menurun" $args > /dev/null 2> "$WORK/err" < /dev/null)
  rc=$?
  [ "$rc" = 2 ] || fail "usage '$args': exit status $rc, want 2"
  [ "$(wc -l < "$WORK/err")" = 1 ] || fail "usage '$args': not one line: $(cat "$WORK/err")"
done
(cd "$WORK" && "$BIN/menurun" bad.json > "$WORK/out" 2> "$WORK/err" < /dev/null)
rc=$?
[ "$rc" = 255 ] || fail "bad json: exit status $rc, want 255"
[ "$(cat "$WORK/err")" = 'menurun: bad.json: $.items[0]: the member "name" is missing' ] ||
  fail "bad json: message '$(cat "$WORK/err")'"
(cd "$WORK" && printf '{"menus":{"A":{"items":[{"name":"x"}]}}}' | "$BIN/menurun" - B > /dev/null 2> "$WORK/err")
[ "$(cat "$WORK/err")" = "menurun: standard input has no menu named B" ] ||
  fail "missing menu on standard input: message '$(cat "$WORK/err")'"

if [ "$FAILS" -ne 0 ]; then
  exit 1
fi
echo "ok: inline menus and bars by key and click, JSON files and standard input, --exec --pause"
