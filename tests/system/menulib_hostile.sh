#!/usr/bin/env bash
# menulib load against hostile JSON, under a memory ceiling: every case ends
# with exit 1, one line on standard error carrying the expected words (with
# control characters escaped), nothing on standard output and the library
# byte for byte as it was. A reader whose memory grows with the text, or
# quadratically with nesting, runs into the ceiling and fails the case.
# Usage: menulib_hostile.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: menulib_hostile.sh BUILD/bin}" && pwd)
menulib="$bin/menulib"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failed=0
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }

# A sanitizer build reserves far more address space than any ceiling allows;
# there the peak resident size is checked instead, against a bound that
# leaves room for the sanitizer's own quarantine.
ceiling=400000  # KiB
rss_bound=1500000  # KiB, sanitizer builds only
timed=()
if (ulimit -v $ceiling; "$menulib" --version) >/dev/null 2>&1; then
  limit="ulimit -v $ceiling"
else
  limit=true
  [ -x /usr/bin/time ] && timed=(/usr/bin/time -f %M -o rss)
fi

echo '{"items":[{"name":"Keep"}]}' > keep.json
"$menulib" load keep.json KEEP.LIB || { echo "FAIL: the base case does not load"; exit 1; }
before=$(cksum < KEEP.LIB)

# run WHAT WORDS: the JSON on standard input, straight from its maker (some
# inputs never end)
run() {
  local what=$1 words=$2 rc
  rm -f rss
  ( $limit; exec "${timed[@]}" "$menulib" load - KEEP.LIB > out 2> err )
  rc=$?
  [ -s rss ] && [ "$(tail -1 rss)" -gt $rss_bound ] && bad "$what: peak of $(tail -1 rss) KiB"
  [ "$rc" = 1 ] || bad "$what: exit $rc, wanted 1 ($(head -c 300 err))"
  [ "$(wc -l < err)" = 1 ] || bad "$what: not one line on stderr: $(head -c 300 err | od -c | head -5)"
  grep -qF -- "$words" err || bad "$what: no '$words' in: $(head -c 300 err)"
  LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' < err) && bad "$what: a control character reached the message"
  [ -s out ] && bad "$what: something on standard output"
  [ "$(cksum < KEEP.LIB)" = "$before" ] || bad "$what: the library was changed"
}
py() { python3 -c "import sys; w=sys.stdout.write; $1"; }
MiB=$((1 << 20))

# Sizes: up to the limit (read whole; the fault is at the very end) and past it.
py "w('{\"menus\":{\"A\":{\"exitKeys\":[' + '1,' * ((64 << 20) // 2 - 200) + '1],\"root\":5}}}')" |
  run "just under 64 MiB" 'root: must be an object, not a number'
py "w('{\"menus\":{\"A\":{\"exitKeys\":[' + '1,' * ((65 << 20) // 2) + '1]}}}')" |
  run "past 64 MiB" 'larger than 64 MiB'
py "w('{\"items\":[' + '{\"name\":\"a\"},' * (5 << 20))" | run "five million items" 'not enough memory'
{ printf '{"menus":{"A":{"exitKeys":['; yes 1, | tr -d '\n'; } | run "endless numbers" 'larger than 64 MiB'
run "the zero device" 'a NUL byte' < /dev/zero
{ printf '{"items":'; yes ' ' | tr -d '\n'; } | run "endless blanks" 'blanks in a row'
{ printf '{"items":[{"name":"'; yes a | tr -d '\n'; } | run "endless string" 'longer than 4096 bytes'

# Nesting.
py "w('[' * 10000000)" | run "ten million brackets" '$: must be an object, not an array'
py "w('{\"entries\":' + '[' * 10000000)" | run "deep entries" '$.entries: nested too deeply'
py "w('{\"items\":[' + '{\"name\":\"x\",\"items\":[' * 100000)" | run "deep short boxes" 'nested deeper than 64 levels'
py "w('{\"menus\":{\"D\":{\"exitKeys\":[],\"root\":' + '{\"items\":[{\"child\":' * 100000)" |
  run "deep full boxes" 'nested deeper than 64 levels'
py "w('{\"items\":[' + ''.join('{\"name\":\"%s\",\"items\":[' % ('n' * 255) for _ in range(60)) + '{\"name\":\"' + 'n' * 256 + '\"}' + ']}' * 60 + ']}')" |
  run "long names at every level" 'longer than 255 characters (256)'
py "w('{\"items\":[' + '{\"' + 'k' * 100000 + '\":1,\"items\":[' * 1000)" |
  run "long member names at every level" 'longer than 4096 bytes'
py "w('{\"items\":[' + '{\"name\":\"x\",\"items\":[' * 40 + '{\"' + 'k' * 4000 + '\":1}')" |
  run "an unknown member deep down" 'unknown member'

# Numbers at and past every bound.
for n in 2147483648 -2147483649 -9223372036854775808 -9223372036854775809 9223372036854775808 \
         18446744073709551616; do
  echo "{\"items\":[{\"name\":\"x\",\"key\":$n}]}" | run "key $n" 'key: must be from -2147483648 to 2147483647'
done
echo '{"items":[{"name":"x","key":1e400}]}' | run "key 1e400" 'key: a number too large for any member'
echo '{"items":[{"name":"x","key":-2147483648},{"name":"y","key":2147483647}]}' > bounds.json
"$menulib" load bounds.json BOUNDS.LIB || bad "keys at both bounds are refused"
echo '{"items":[],"left":256}' | run "left 256" 'left: must be from 0 to 255'
echo '{"items":[],"top":-1}' | run "top -1" 'top: must be from 0 to 255'
echo '{"items":[],"delay":65536}' | run "delay 65536" 'delay: must be from 0 to 65535'
echo '{"items":[],"helpRow":1.5}' | run "help row 1.5" 'helpRow: must be a whole number'
py "w('{\"items\":[],\"left\":' + '9' * 5000 + '}')" | run "a number of 5000 digits" 'longer than 4096 bytes'

# Bad UTF-8 and escapes, NUL in names.
printf '{"items":[{"name":"\xff"}]}' | run "byte FFh" 'ill-formed UTF-8'
printf '{"items":[{"name":"\xc0\xaf"}]}' | run "overlong slash" 'ill-formed UTF-8'
printf '{"items":[{"name":"\\x41"}]}' | run "escape \\x" 'invalid string'
printf '{"items":[{"name":"\\u12"}]}' | run "short \\u" 'invalid string'
printf '{"items":[{"name":"\\udc00"}]}' | run "lone low surrogate" 'surrogate'
printf '{"items":[{"name":"\xe4\xb8\x80"}]}' | run "no code page 437 form" 'U+4E00 has no code page 437 form'
printf '{"menus":{"A\\u0000B":{"items":[]}}}' | run "NUL in a menu name" 'cannot hold a NUL byte'
printf '{"items":[{"name":"a\x00b"}]}' | run "a raw NUL" 'a NUL byte'
printf '{"menus":{"\\u001b]0;PWNED\\u0007":5}}' | run "escape sequence in a name" '\x1b]0;PWNED\x07'
printf '{"items":[],"\\u001b[2J\\n":1}' | run "escape sequence in a member" '\x1b[2J\n'

# Wrong types and trailing text.
echo '{"items":"File"}' | run "items a string" 'items: must be an array, not a string'
echo '{"items":[{"name":5}]}' | run "name a number" 'name: must be a string, not a number'
echo '{"items":[{"name":"a","key":"5"}]}' | run "key a string" 'key: must be a number, not a string'
echo '{"items":[{"help":"h"}]}' | run "item without name" 'the member "name" is missing'
echo '{"items":[]} x' | run "trailing text" "expected end of input"
echo '{"items":[]}{"items":[]}' | run "two documents" "expected end of input"

# Memory running out on the way (a ceiling far below what the menu needs):
# one line, and the library as it was.
if [ "$limit" != true ]; then
  py "w('{\"items\":[' + ','.join('{\"name\":\"item %d\",\"help\":\"%s\"}' % (i, 'h' * 200) for i in range(50000)) + ']}')" > huge.json
  ( ulimit -v 12000; exec "$menulib" load huge.json KEEP.LIB > out 2> err )
  rc=$?
  [ "$rc" = 1 ] && [ "$(wc -l < err)" = 1 ] && grep -qE 'out of memory|not enough memory' err ||
    bad "out of memory: exit $rc: $(head -c 300 err)"
  [ "$(cksum < KEEP.LIB)" = "$before" ] || bad "out of memory: the library was changed"
fi

# The whole table ran under the ceiling; so must a sound large menu.
py "w('{\"items\":[' + ','.join('{\"name\":\"item %d\",\"items\":[%s]}' % (i, ','.join('{\"name\":\"sub %d\"}' % j for j in range(20))) for i in range(500)) + ']}')" > big.json
( $limit; exec "$menulib" load big.json BIG.LIB ) || bad "a menu of 10,500 items does not load under the ceiling"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "ok: hostile JSON refused with one line each, the library untouched, under ${ceiling} KiB"
