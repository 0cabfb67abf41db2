#!/bin/bash
# Real-terminal test of a terminal one row short (80x24, the size many
# terminals open at): the message names the size and the way out; keys typed
# while it shows are dropped for good (the maker's menu is as it was once the
# window is 80x25); Ctrl-Q there leaves when nothing is lost, and asks the
# abandon question once the window is large enough when the menu has
# changes. The key test and menurun do the same. The mouse pointer shows from
# the first mouse report only. Usage: small_terminal_tmux.sh BUILD/bin
set -u
export LC_ALL=C.UTF-8
BIN=$(cd "${1:?usage: small_terminal_tmux.sh BUILD/bin}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
TMUX_PREFIX=tdms-small
. "$(dirname "$0")/tmux_runs.bash"
screen() { T capture-pane -p; }
wait_for() {  # wait_for TEXT: up to 5 s for TEXT on the screen
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
wait_exit() {  # wait_exit CODE WHAT
  for _ in $(seq 100); do [ -s "$WORK/exit" ] && break; sleep 0.05; done
  [ "$(cat "$WORK/exit" 2>/dev/null)" = "EXIT=$1" ] ||
    fail "$2: want EXIT=$1, got '$(cat "$WORK/exit" 2>/dev/null)'"
}
# Keys a user might type at a screen they cannot see: a new item, its help,
# a submenu, moves, Esc.
blind_keys() {
  T send-keys Tab
  T send-keys -l Alpha
  T send-keys Enter Enter C-s Tab
  T send-keys -l Beta
  T send-keys Enter Enter Down Right Escape
  sleep 0.5
}
MESSAGE="Terminal too small: needs 80x25, has 80x24."

# The screen a fresh maker shows at 80x25, to compare with.
start 80 25 "$BIN/menumaker"
wait_for "╔══╗" || fail "the maker did not start at 80x25"
sleep 0.3
REF=$(screen)

# --- the maker at 80x24: keys dropped, the menu unchanged ---
start 80 24 "$BIN/menumaker"
wait_for "$MESSAGE" || fail "no size message at 80x24"
screen | grep -qF "Ctrl-Q to leave" || fail "the message does not say how to leave"
screen | tr "\n" " " | tr -s " " | grep -qF "enlarge the window to 80x25 or more" || fail "the message does not name the size needed"
blind_keys
T resize-window -x 80 -y 25
wait_for "╔══╗" || fail "the screen did not come back at 80x25"
sleep 0.3
[ "$(screen)" = "$REF" ] || { fail "keys typed at the message acted on the menu"; screen | sed 's/^/  | /'; }
# Nothing changed: Ctrl-Q at the message ends at once, with 0.
T resize-window -x 80 -y 24
wait_for "$MESSAGE" || fail "no size message after shrinking again"
T send-keys C-q
wait_exit 0 "Ctrl-Q at the message with nothing to lose"
[ "$(T display -p '#{alternate_on}#{mouse_any_flag}')" = 00 ] || fail "the terminal was not given back"

# --- the maker with a change: Ctrl-Q keeps it and the question waits ---
start 80 25 "$BIN/menumaker"
wait_for "╔══╗" || fail "the maker did not start"
T send-keys Tab
wait_for "Item name:" || { fail "no item prompt"; screen | sed "s/^/  | /"; }
T send-keys -l Alpha
T send-keys Enter
wait_for "Help or EXEC CMD" || fail "no help prompt"
T send-keys Enter
wait_for "║ Alpha ║" || fail "the item was not added"
T resize-window -x 80 -y 24
wait_for "$MESSAGE" || fail "no size message"
T send-keys C-q
wait_for "not written to a library" || fail "Ctrl-Q with a change does not say why it stays"
sleep 0.3
[ ! -s "$WORK/exit" ] || fail "the maker ended with a change not written"
T send-keys y  # typed blind: must not answer the question
sleep 0.3
T resize-window -x 80 -y 25
wait_for "Abandon changes?" || { fail "the abandon question is not there once the window is large"; screen | sed 's/^/  | /'; }
screen | grep -qF "║ Alpha ║" || fail "the item is gone"
[ ! -s "$WORK/exit" ] || fail "a key typed at the message answered the question"
T send-keys n
sleep 0.3
[ ! -s "$WORK/exit" ] || fail "No to the question ended the maker"
T send-keys C-q
wait_for "Abandon changes?" || fail "Quit does not ask again"
T send-keys y
wait_exit 0 "Yes to the abandon question"

# --- the pointer: none until the terminal reports the mouse ---
start 80 25 "$BIN/menumaker"
wait_for "╔══╗" || fail "the maker did not start"
sleep 0.3
# The screen as cells (glyph, foreground, background), the colour state
# carried from cell to cell as the capture writes it; rows left out are
# blank.
cells25() {
  T capture-pane -p -e -N | python3 -c '
import re, sys
fg = bg = "d"
rows = sys.stdin.read().split("\n")[:25]
rows += [""] * (25 - len(rows))
for line in rows:
    out = []
    for tok in re.split(r"(\x1b\[[0-9;]*m)", line):
        if tok.startswith("\x1b["):
            for n in [int(c or 0) for c in tok[2:-1].split(";")]:
                if n == 0: fg = bg = "d"
                elif 30 <= n <= 37 or 90 <= n <= 97: fg = str(n)
                elif n == 39: fg = "d"
                elif 40 <= n <= 47 or 100 <= n <= 107: bg = str(n)
                elif n == 49: bg = "d"
            continue
        out += [ch + "/" + (bg if ch == " " else fg + "/" + bg) for ch in tok]
    out += [" /d"] * (80 - len(out))
    # Black and the default background look alike on a blank.
    print(" ".join(c.replace(" /40", " /d") for c in out))
'
}
S0=$(cells25)
T send-keys -l $'\e[<35;60;20M'
sleep 0.3
S1=$(cells25)
DIFF=$(diff <(echo "$S0") <(echo "$S1") | grep -c '^[<>]')
CHANGED=$(diff <(echo "$S0") <(echo "$S1") | grep '^[0-9]' | head -n 1)
[ "$DIFF" = 2 ] && [ "$CHANGED" = 20c20 ] ||
  { fail "the pointer is not exactly where the first report put it (diff: $CHANGED, $DIFF lines)"; diff <(echo "$S0") <(echo "$S1") | head; }
T send-keys C-q
wait_exit 0 "Quit after the pointer check"

# --- the key test at 80x24: nothing logged, Ctrl-Q leaves ---
start 80 24 "$BIN/menumaker --keytest"
wait_for "$MESSAGE" || fail "no size message for the key test"
T send-keys a b F1
sleep 0.3
T resize-window -x 80 -y 25
wait_for "Key test" || fail "the key test did not come back"
sleep 0.2
[ -z "$(screen | sed -n '3,23p' | tr -d ' \n')" ] || fail "keys typed at the message were logged"
T resize-window -x 80 -y 24
wait_for "$MESSAGE" || fail "no size message for the key test again"
T send-keys C-q
wait_exit 0 "Ctrl-Q at the key test's message"

# --- menurun at 80x24: Ctrl-Q leaves as Esc does, nothing printed ---
mkdir "$WORK/libs"
python3 "$HERE/menulib_libs.py" write "$WORK/libs"
start 80 24 "$BIN/menurun libs/MENUS.LIB > $WORK/choice"
wait_for "$MESSAGE" || fail "no size message for menurun"
T send-keys Enter
sleep 0.3
[ ! -s "$WORK/exit" ] || fail "menurun acted on Enter at the message"
T send-keys C-q
wait_exit 1 "Ctrl-Q at menurun's message"
[ ! -s "$WORK/choice" ] || fail "menurun printed a choice: $(cat "$WORK/choice")"

# --- the message fits a narrow terminal ---
start 20 24 "$BIN/menumaker"
wait_for "Terminal too small:" || fail "no message at 20 columns"
WIDE=$(screen | awk 'length($0) > 20' | head -n 1)
[ -z "$WIDE" ] || fail "a line wider than 20 columns: $WIDE"
screen | grep -qF "Ctrl-Q to" || fail "the leave key is not on the narrow message"
T send-keys C-q
wait_exit 0 "Ctrl-Q at 20 columns"

if [ "$FAILS" -ne 0 ]; then
  echo "$FAILS checks failed"
  exit 1
fi
echo "ok: small terminals"
