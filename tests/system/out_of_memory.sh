#!/bin/bash
# Out of memory anywhere: under a sweep of address-space ceilings (ulimit
# -v), from the smallest at which a program starts at all, every run of
# menulib, menurun and menumaker either does its work or ends with exactly
# the line "NAME: out of memory" and exit status 1 (or, when the menu
# engine's heap is what ran short, the command's one-line "not enough
# memory" with its documented failure status), and then the folder is
# as it was: the library unchanged, nothing left beside it. Never an abort
# or a crash.
# Usage: out_of_memory.sh BUILD/bin
set -u
BIN=$(cd "$1" && pwd)
# A sanitizer reserves more address space than any of these ceilings.
if grep -q __asan_init "$BIN/menulib"; then
  echo "SKIP: address-space ceilings do not work under AddressSanitizer"
  exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }

menu() {  # menu KEY: a one-item menu document
  printf '{"menus":{"100":{"exitKeys":[],"root":{"left":5,"top":3,"right":0,"bottom":0,"helpRow":25,'
  printf '"orientation":"vertical","frame":[201,200,187,188,205,186],"colors":[14,46,3,30,11,14,25,120],'
  printf '"header":null,"exploding":false,"shadowed":false,"noisy":false,"explodeDelay":0,"items":['
  printf '{"name":" Alpha ","pos":1,"selectPos":2,"key":%d,"help":"first","child":null}]}}}}' "$1"
}
mkdir "$WORK/lib"
menu 10 > "$WORK/small.json"
menu 20 > "$WORK/other.json"
"$BIN/menulib" load "$WORK/small.json" "$WORK/lib/TEST.LIB" &&
  "$BIN/menulib" load "$WORK/other.json" "$WORK/lib/TEST.LIB" || { echo "FAIL: no test library"; exit 1; }
cp "$WORK/lib/TEST.LIB" "$WORK/TEST.orig"
# A large document whose menu the load must hold: 40,000 items with help
# lines (about 10 MB; the reader keeps the menu, not the text, and refuses
# long runs of blanks outright, so a padded document would prove nothing).
python3 -c '
import sys
items = ",".join("{\"name\":\"item %d\",\"help\":\"%s\"}" % (i, "h" * 200) for i in range(40000))
sys.stdout.write("{\"menus\":{\"100\":{\"items\":[" + items + "]}}}")
' > "$WORK/big.json"

# The smallest ceiling (KiB) at which the program runs its --version: below
# it the program image itself does not fit, and nothing of it runs.
floor() {
  local v
  for v in $(seq 1000 250 20000); do
    if sh -c 'ulimit -v "$1" && exec "$2" --version' sh "$v" "$1" > /dev/null 2>&1; then
      echo "$v"
      return
    fi
  done
  echo 20000
}

OOM_SEEN=0
# run LABEL CEILING PROGRAM ARGS...: in the library folder, without a
# controlling terminal; the outcome must be the program's own or the line.
run() {
  local label=$1 ceiling=$2 prog=$3 rc
  shift 3
  cp "$WORK/TEST.orig" "$WORK/lib/TEST.LIB"
  local files_before
  files_before=$(ls -A "$WORK/lib")
  # A session of its own: no controlling terminal for the screen programs.
  setsid -w sh -c 'cd "$1" && ulimit -v "$2" && shift 2 && exec "$@"' sh "$WORK/lib" "$ceiling" "$prog" "$@" \
    > "$WORK/out" 2> "$WORK/err" < /dev/null
  rc=$?
  local name
  name=$(basename "$prog")
  # The menu engine's own status for a heap that cannot grow is a
  # documented failure of the command too: one line, the library's words.
  local engine_oom=0
  if [ "$(wc -l < "$WORK/err")" = 1 ] && grep -q "^$name: .*: not enough memory\$" "$WORK/err"; then
    case "$name:$rc" in menulib:1 | menurun:255) engine_oom=1 ;; esac
  fi
  if { [ "$rc" = 1 ] && [ "$(cat "$WORK/err")" = "$name: out of memory" ]; } || [ "$engine_oom" = 1 ]; then
    OOM_SEEN=$((OOM_SEEN + 1))
    cmp -s "$WORK/lib/TEST.LIB" "$WORK/TEST.orig" || fail "$label at $ceiling KiB: out of memory, and the library changed"
    [ "$(ls -A "$WORK/lib")" = "$files_before" ] || fail "$label at $ceiling KiB: out of memory left $(ls -A "$WORK/lib" | tr '\n' ' ')"
    return
  fi
  if [ "$rc" -gt 128 ] && [ "$rc" -le $((128 + 64)) ]; then
    fail "$label at $ceiling KiB: killed by signal $((rc - 128)): $(head -c 300 "$WORK/err")"
    return
  fi
  case "$label" in
    load)
      [ "$rc" = 0 ] || fail "load at $ceiling KiB: exit $rc: $(head -c 300 "$WORK/err")" ;;
    menurun | menumaker)
      # No terminal here: the program's own refusal.
      grep -q "terminal" "$WORK/err" || fail "$label at $ceiling KiB: exit $rc: $(head -c 300 "$WORK/err")" ;;
    *)
      [ "$rc" = 0 ] || fail "$label at $ceiling KiB: exit $rc: $(head -c 300 "$WORK/err")" ;;
  esac
}

F=$(floor "$BIN/menulib")
for c in $F $((F + 100)) $((F + 300)) $((F + 1000)) $((F + 3000)) 16000 32000 64000 131072; do
  run load "$c" "$BIN/menulib" load ../big.json TEST.LIB
  run dump "$c" "$BIN/menulib" dump --json TEST.LIB
  run check "$c" "$BIN/menulib" check TEST.LIB
  run show "$c" "$BIN/menulib" show TEST.LIB --format html
done
LOAD_OOM=$OOM_SEEN
[ "$LOAD_OOM" -gt 0 ] || fail "no ceiling ran menulib out of memory: the sweep proves nothing"
for prog in menurun menumaker; do
  F=$(floor "$BIN/$prog")
  for c in $F $((F + 50)) $((F + 100)) $((F + 200)) $((F + 400)) $((F + 800)) $((F + 3000)) 64000; do
    run "$prog" "$c" "$BIN/$prog" TEST.LIB
  done
done

if [ "$FAILS" -ne 0 ]; then
  exit 1
fi
echo "ok: every run under a memory ceiling did its work or said out of memory ($OOM_SEEN times)"
