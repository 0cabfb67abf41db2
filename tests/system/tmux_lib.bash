# Shared by the maker's tmux tests: sourced after SOCK names the private
# tmux socket; the maker runs in the session "maker" at 80x25.

# A test that cannot run here (no tmux) is skipped, not passed.
tmux_required() {
  command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
}

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

screen() { tmux -S "$SOCK" capture-pane -p -t maker; }
# Row n (from 1), characters col1..col2 (from 1).
cells() {
  local line
  line=$(screen | sed -n "${1}p")
  line=$(printf '%-80s' "$line")
  printf '%s' "${line:$(($2 - 1)):$(($3 - $2 + 1))}"
}
# Waits up to 5 s until row n, columns col1..col2, read text.
expect_cells() {
  local row=$1 c1=$2 c2=$3 want=$4 got=""
  for _ in $(seq 50); do
    got=$(cells "$row" "$c1" "$c2")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "row $row cols $c1-$c2: want '$want', got '$got'"
  screen | sed 's/^/  | /'
  return 1
}
keys() { tmux -S "$SOCK" send-keys -t maker "$@"; }

# A private tmux server with its socket in a scratch folder DIR; both are
# gone at exit.
tmux_private() {
  DIR=$(mktemp -d)
  SOCK="$DIR/tmux.sock"
  trap 'tmux -S "$SOCK" kill-server 2>/dev/null; rm -rf "$DIR"' EXIT
}

# Waits up to 5 s for the program's "EXIT=" line and checks its code.
expect_exit() {
  local got
  for _ in $(seq 50); do
    screen | grep -q '^EXIT=' && break
    sleep 0.1
  done
  got=$(screen | grep '^EXIT=' || true)
  [ "$got" = "EXIT=$1" ] || { fail "exit: want EXIT=$1, got '$got'"; screen | sed 's/^/  | /'; }
}
