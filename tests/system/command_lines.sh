#!/usr/bin/env bash
# The three programs' command lines: -h and -V, an unknown option is an
# error (exit 2) and never a file name, -- ends the options, too many names
# are an error; and a terminal that cannot move the cursor (TERM=dumb) is
# refused with one line and no escape sequence. Usage: command_lines.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: command_lines.sh BUILD/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }

# program | arguments | exit | where the text goes (out, err) | text
while IFS='|' read -r prog args want where text; do
  [ -z "$prog" ] && continue
  # shellcheck disable=SC2086
  "$bin/$prog" $args </dev/null >out 2>err
  rc=$?
  [ "$rc" = "$want" ] || bad "$prog $args: exit $rc, wanted $want ($(head -c 200 err))"
  grep -qF -- "$text" "$where" || bad "$prog $args: no '$text' on std$where: $(head -c 200 "$where")"
  if [ "$want" = 2 ]; then
    [ "$(wc -l <err)" = 1 ] || bad "$prog $args: the error is not one line: $(cat err)"
    [ ! -s out ] || bad "$prog $args: printed on standard output"
  fi
done <<'CASES'
menumaker|-h|0|out|Usage: menumaker
menumaker|--help|0|out|Usage: menumaker
menumaker|-V|0|out|menumaker (Tarnwick Dynamic Menu System)
menumaker|--version|0|out|menumaker (Tarnwick Dynamic Menu System)
menumaker|-x|2|err|unknown option '-x'
menumaker|-mono|2|err|unknown option '-mono'
menumaker|--bogus|2|err|unknown option '--bogus'
menumaker|LIB MENU extra|2|err|too many arguments
menumaker|--rows 30|2|err|--rows takes 25, 43 or 50
menurun|-h|0|out|Usage: menurun
menurun|-V|0|out|menurun (Tarnwick Dynamic Menu System)
menurun|--version|0|out|menurun (Tarnwick Dynamic Menu System)
menurun|-x LIB|2|err|unknown option '-x'
menurun|--bogus LIB|2|err|unknown option '--bogus'
menurun|LIB MENU extra|2|err|too many arguments
menurun||2|err|a library name is needed
menulib|-h|0|out|Usage: menulib
menulib|--help|0|out|Usage: menulib
menulib|-V|0|out|menulib (Tarnwick Dynamic Menu System)
menulib|--version|0|out|menulib (Tarnwick Dynamic Menu System)
menulib|-x list LIB|2|err|unknown option -x
menulib|list -q LIB|2|err|unknown option -q
menulib|list A B|2|err|list takes one library name
menulib|dump A B C|2|err|dump takes a library and at most one menu name
CASES

# -- ends the options: a name that begins with - is a name.
"$bin/menurun" -- -x </dev/null >out 2>err
rc=$?
[ "$rc" = 255 ] || bad "menurun -- -x: exit $rc, wanted 255 (the library -x.LIB cannot be read)"
grep -qF -- "-x.LIB" err || bad "menurun -- -x: the library -x.LIB is not named: $(cat err)"
"$bin/menulib" list -- -x </dev/null >out 2>err
rc=$?
[ "$rc" = 1 ] && grep -qF -- "-x.LIB: the library cannot be opened" err ||
  bad "menulib list -- -x: exit $rc: $(cat err)"

# A terminal that cannot move the cursor: refused, one line, no escapes.
# menumaker and --keytest exit 1; menurun keeps its code for no terminal.
printf '{"menus":{"100":{"exitKeys":[],"root":{"left":1,"top":1,"right":9,"bottom":3,"helpRow":0,"orientation":"vertical","frame":[201,200,187,188,205,186],"colors":[14,46,3,30,11,14,25,120],"header":null,"exploding":false,"shadowed":false,"noisy":false,"explodeDelay":15,"items":[{"name":" One ","pos":1,"selectPos":2,"key":1,"help":"","child":null}]}}}}' >menu.json
"$bin/menulib" load menu.json T.LIB >/dev/null 2>&1 || bad "the test library cannot be made"
for run in "menumaker|1" "menumaker --keytest|1" "menurun T.LIB|255"; do
  cmd=${run%|*}
  want=${run#*|}
  for term in dumb; do
    # On a terminal (script's pseudo-terminal) and without one.
    : >tty
    if command -v script >/dev/null 2>&1; then
      script -qec "TERM=$term $bin/$cmd" /dev/null >tty 2>&1 </dev/null
      grep -qF "cannot move the cursor" tty || bad "TERM=$term $cmd on a terminal: no refusal: $(cat tty)"
    fi
    TERM=$term "$bin/"$cmd </dev/null >out 2>err
    rc=$?
    [ "$rc" = "$want" ] || bad "TERM=$term $cmd: exit $rc, wanted $want"
    [ "$(wc -l <err)" = 1 ] || bad "TERM=$term $cmd: not one line: $(cat err)"
    grep -qF "TERM=$term" err || bad "TERM=$term $cmd: the terminal is not named: $(cat err)"
    if grep -q $'\e' tty out err; then bad "TERM=$term $cmd: escape sequences were sent"; fi
  done
done

# menurun takes the library's path as written and finds a spelling that
# differs only in case: a found library gets as far as the terminal check.
mkdir -p Sub && cp T.LIB Sub/Menus.Lib
for name in Sub/Menus.Lib sub/menus SUB/MENUS.LIB Sub/Menus; do
  TERM=dumb "$bin/menurun" "$name" </dev/null >out 2>err
  grep -qF "cannot move the cursor" err || bad "menurun $name: the library is not found: $(cat err)"
done
TERM=dumb "$bin/menurun" Sub/Other </dev/null >out 2>err
rc=$?
[ "$rc" = 255 ] && grep -qF "Sub/Other.LIB" err || bad "menurun Sub/Other: exit $rc: $(cat err)"

if [ "$failed" -ne 0 ]; then
  echo "$failed checks failed"
  exit 1
fi
echo "ok: command lines"
