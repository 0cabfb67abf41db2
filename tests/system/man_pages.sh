#!/usr/bin/env bash
# The manual pages render without a warning, and each program's --help
# names the same options (and menulib the same commands) as its page.
# Usage: man_pages.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: man_pages.sh BUILD/bin}" && pwd)
man=$(cd "$(dirname "$0")/../../man" && pwd)
command -v man >/dev/null 2>&1 || { echo "SKIP: man is not installed"; exit 77; }
export LC_ALL=C.UTF-8 MANWIDTH=80
failed=0
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }

for page in "$man"/*.[15]; do
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || bad "$(basename "$page"): $warnings"
  [ "$(man -l "$page" 2>/dev/null | wc -l)" -gt 10 ] || bad "$(basename "$page") renders nearly empty"
done

options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }
for prog in menumaker menulib menurun; do
  from_help=$("$bin/$prog" --help | options)
  from_page=$(man -l "$man/$prog.1" 2>/dev/null | col -b | options)
  [ -n "$from_help" ] || bad "$prog --help names no option"
  [ "$from_help" = "$from_page" ] ||
    bad "$prog: --help and $prog(1) name other options: $(diff <(echo "$from_help") <(echo "$from_page") | tr '\n' ' ')"
done
commands() { grep -oE '^ *(list|dump|check|pack|load|show) ' | tr -d ' ' | sort -u; }
from_help=$("$bin/menulib" --help | commands)
from_page=$(man -l "$man/menulib.1" 2>/dev/null | col -b | commands)
[ "$from_help" = "$from_page" ] || bad "menulib: --help and menulib(1) name other commands"
[ "$(echo "$from_help" | wc -l)" = 6 ] || bad "menulib --help does not name its six commands"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "ok: manual pages render cleanly and agree with --help"
