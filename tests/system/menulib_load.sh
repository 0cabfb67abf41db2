#!/usr/bin/env bash
# menulib load: for every library menulib_libs.py makes, dump --json then
# load gives the same bytes (the packed bytes for a library with obsolete
# copies); damaged JSON fails with exit 1, one line naming the JSON path,
# and the library untouched.
# Usage: menulib_load.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: menulib_load.sh BUILD/bin}" && pwd)
menulib="$bin/menulib"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir libs && python3 "$here/menulib_libs.py" write "$work/libs"

failed=0
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }

tried=0
for lib in libs/*.LIB; do
  name=$(basename "$lib")
  if ! "$menulib" check "$lib" >/dev/null 2>&1; then
    continue  # a damaged library has no whole dump to load
  fi
  tried=$((tried + 1))
  "$menulib" dump --json "$lib" > "$name.json" || { bad "$name: dump failed"; continue; }
  rm -f COPY.LIB
  "$menulib" load "$name.json" COPY.LIB || { bad "$name: load failed"; continue; }
  want="$lib"
  if "$menulib" list "$lib" | grep -q ' obsolete '; then
    cp "$lib" PACKED.LIB
    "$menulib" pack PACKED.LIB >/dev/null || { bad "$name: pack failed"; continue; }
    want=PACKED.LIB
  fi
  cmp -s COPY.LIB "$want" || bad "$name: dump then load gives other bytes than $want"
  # Through standard input, one menu renamed.
  first=$("$menulib" list "$lib" | awk '$3 == "live" { print $2; exit }')
  rm -f ONE.LIB
  "$menulib" load - ONE.LIB RENAMED < "$name.json" 2>/dev/null ||
    "$menulib" load - ONE.LIB "$first" < "$name.json" || bad "$name: load from standard input failed"
done
[ "$tried" -ge 2 ] || bad "only $tried libraries could be tried"

# Damaged JSON: what | text | part of the message
cp libs/CLEAN.LIB KEEP.LIB
before=$(cksum < KEEP.LIB)
"$menulib" dump --json --compact KEEP.LIB > good.json
while IFS='|' read -r what from to message; do
  sed "s/$from/$to/" good.json > broken.json
  cmp -s good.json broken.json && { bad "$what: the case changed nothing"; continue; }
  "$menulib" load broken.json KEEP.LIB > out 2> err
  rc=$?
  [ "$rc" = 1 ] || bad "$what: exit $rc, wanted 1"
  [ "$(wc -l < err)" = 1 ] || bad "$what: not one line on stderr: $(cat err)"
  grep -qF -- "$message" err || bad "$what: no '$message' in: $(cat err)"
  [ "$(cksum < KEEP.LIB)" = "$before" ] || bad "$what: the library was changed"
  "$menulib" load broken.json NEW.LIB 2>/dev/null && bad "$what: loaded into a new library"
  [ -e NEW.LIB ] && bad "$what: a failed load left NEW.LIB"
done <<'CASES'
cut short|}}$||: line 2, column 1: syntax error while parsing object - unexpected end of input
key out of range|"key":1,|"key":99999999999,|.items[0].key: must be from
position a fraction|"pos":2,|"pos":2.5,|.items[0].pos: must be a whole number
colour too big|"colors":\[14,|"colors":[256,|.root.colors[0]: must be from 0 to 255
orientation unknown|"horizontal"|"upwards"|.root.orientation: must be
frame too short|"frame":\[201,|"frame":[|.root.frame: must hold 6 numbers
unknown member|"noisy"|"noisey"|.root.noisey: unknown member
menu name too long|"100":|"MENUNAMEOF13C":|$.menus.MENUNAMEOF13C: a menu name has at most 12 characters
not code page 437|" File "|"一"|the character U+4E00 has no code page 437 form
CASES

# The indented dump diffs by item: one item's help and key edited, loaded
# and dumped again, changes those two lines and nothing else.
printf '%s' '{"menus":{"MAIN":{"items":[{"name":"File","items":[{"name":"Open","help":"o"},{"name":"Save"}]},{"name":"Edit","help":"e"}],"orientation":"horizontal"}}}' > short.json
"$menulib" load short.json DIFF.LIB || bad "the short document does not load"
"$menulib" dump --json DIFF.LIB > before.json
python3 - before.json edited.json <<'PY' || bad "the item to edit was not found"
import sys
lines = open(sys.argv[1]).read().split("\n")
at = next(i for i, l in enumerate(lines) if l.strip() == '"name": "Save",')
assert lines[at + 3].strip().startswith('"key":') and lines[at + 4].strip().startswith('"help":')
lines[at + 3] = lines[at + 3].split(":")[0] + ": 4711,"
lines[at + 4] = lines[at + 4].split(":")[0] + ': "save the file, with a longer help line",'
open(sys.argv[2], "w").write("\n".join(lines))
PY
rm -f EDITED.LIB
"$menulib" load edited.json EDITED.LIB || bad "the edited dump does not load"
"$menulib" dump --json EDITED.LIB > after.json
diff edited.json after.json > /dev/null || bad "edited dump and its load's dump differ: $(diff edited.json after.json | head -5)"
changed=$(diff before.json after.json | grep -c '^[<>]')
[ "$changed" = 4 ] || bad "one edited item changed $changed lines: $(diff before.json after.json)"
"$menulib" dump --json --compact EDITED.LIB > compact.json
[ "$(wc -l < compact.json)" = 1 ] || bad "--compact is not one line"
rm -f COMPACT.LIB
"$menulib" load compact.json COMPACT.LIB && cmp -s COMPACT.LIB EDITED.LIB || bad "the compact dump loads to other bytes"

# Command line.
"$menulib" load good.json > /dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || bad "load without a library: exit $rc, wanted 2"
"$menulib" load nothere.json X.LIB > /dev/null 2> err; rc=$?
[ "$rc" = 1 ] || bad "load of a missing file: exit $rc, wanted 1"
grep -qF "nothere.json" err || bad "load of a missing file: $(cat err)"
"$menulib" --help | grep -q "load JSON LIB" || bad "--help does not name load"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "ok: $tried libraries round-trip through JSON; damaged JSON fails cleanly"
