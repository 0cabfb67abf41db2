#!/usr/bin/env python3
"""Instructions per key of the real programs in an 80x25 pty, by callgrind,
and the guard that holds them.

Timings of single keys drift by +-30% on shared machines; instruction counts
do not, so this is how work on the key path is compared before and after a
change, and how `make test` keeps it from growing.

One measurement runs the program twice under valgrind --tool=callgrind,
from exec to exit: set-up keys, the measured keys N times (2N the second
time), and keys that end the program. Instructions per key are the
difference of the two totals divided by N, so start-up and exit cancel out
and nothing depends on when a counter is zeroed. Start-up is the total of a
run that only ends the program again. Each key is sent once the program has
answered the one before (its output has arrived and gone quiet), so keys
never arrive together; the environment is fixed (TERM, locale, HOME, PATH,
no other variable), the pty is 80x25 before the program starts, and the
programs run from a scratch folder under short names.

  python3 bench/callgrind_keys.py build/bin/menumaker --setup left,enter --keys down*20
  python3 bench/callgrind_keys.py build/bin/menurun MENUS.LIB --keys down*20 --quit enter
  python3 bench/callgrind_keys.py --check build/bin     # the guard (make test)
  python3 bench/callgrind_keys.py --record build/bin    # writes the figures anew

--check measures the scenarios below and fails (exit 1) when any figure is
more than 5% above the one recorded in bench/callgrind_keys.json; it exits
77 (skipped) without valgrind, for a sanitizer build, or when the build type
given with --build-type is not the one the figures were recorded with.
--record writes the measured figures into that file: a commit that lowers
the cost updates the record with it. Needs valgrind.
"""
import argparse
import concurrent.futures
import fcntl
import json
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

KEYS = {'left': '\x1b[D', 'right': '\x1b[C', 'up': '\x1b[A', 'down': '\x1b[B',
        'enter': '\r', 'esc': '\x1b', 'tab': '\t', 'ctrl-q': '\x11'}
HERE = os.path.dirname(os.path.abspath(__file__))
RECORD = os.path.join(HERE, 'callgrind_keys.json')
TOLERANCE = 0.05
ENV = {'TERM': 'xterm-256color', 'LANG': 'C', 'LC_ALL': 'C', 'PATH': '/usr/bin:/bin'}

# The small menu of bench/ttybench_menurun.sh: a framed, shadowed box of 12
# items with a help row.
NAMES = ['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten',
         'eleven', 'twelve']
MENU_JSON = {'menus': {'100': {'exitKeys': [], 'root': {
    'left': 20, 'top': 4, 'right': 0, 'bottom': 0, 'helpRow': 25, 'orientation': 'vertical',
    'frame': [201, 200, 187, 188, 205, 186], 'colors': [31, 30, 23, 112, 30, 48, 24, 8],
    'header': ' Pick ', 'exploding': False, 'shadowed': True, 'noisy': False,
    'explodeDelay': 0,
    'items': [{'name': ' %s ' % n, 'pos': i + 1, 'selectPos': 0, 'key': i + 1,
               'help': 'item %s' % n, 'child': None} for i, n in enumerate(NAMES)]}}}}

# name: program, arguments, set-up keys, measured keys (or None: start-up),
# keys that end the program.
SCENARIOS = {
    'menurun.down': ('menurun', ['M.LIB'], '', 'down*20', 'enter'),
    'menurun.startup': ('menurun', ['M.LIB'], '', None, 'enter'),
    'maker.pulldown': ('menumaker', [], 'left,enter', 'down*20', 'esc,esc,ctrl-q'),
    'maker.bar': ('menumaker', [], '', 'right*10', 'ctrl-q'),
    'maker.startup': ('menumaker', [], '', None, 'ctrl-q'),
}


def key_list(text, times=1):
    out = []
    for part in filter(None, text.split(",")):
        n = 1
        if '*' in part:
            part, count = part.split('*')
            n = int(count)
        out += [KEYS.get(part, part)] * (n * times)
    return out


def answer(fd, first_wait, quiet):
    """Reads until output has come and then stopped for `quiet` seconds;
    False when the program has gone."""
    got = False
    end = time.time() + first_wait
    while True:
        r, _, _ = select.select([fd], [], [], quiet if got else max(0.0, end - time.time()))
        if not r:
            return True
        try:
            if not os.read(fd, 65536):
                return False
        except OSError:
            return False
        got = True


def run_counted(program, args, keys, work):
    """Instructions of one run of program under callgrind, from exec to exit."""
    out = tempfile.mktemp(prefix='cg', suffix='.out', dir=work)
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(work)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
            env = dict(ENV, HOME=work)
            os.execve(shutil.which('valgrind'), ['valgrind', '-q', '--tool=callgrind',
                      '--callgrind-out-file=' + out, './' + program] + args, env)
        finally:
            os._exit(127)
    alive = answer(fd, 60.0, 0.5)
    for k in keys:
        if not alive:
            break
        os.write(fd, k.encode())
        alive = answer(fd, 30.0, 0.15)
    # The last key ends the program: wait for it to go.
    deadline = time.time() + 60
    status = None
    while time.time() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        try:
            r, _, _ = select.select([fd], [], [], 0.1)
            if r:
                os.read(fd, 65536)
        except OSError:
            time.sleep(0.05)
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        raise RuntimeError('%s did not end after its keys' % program)
    os.close(fd)
    if os.WIFSIGNALED(status):
        raise RuntimeError('%s ended by signal %d' % (program, os.WTERMSIG(status)))
    total = None
    with open(out) as f:
        for line in f:
            if line.startswith('summary:') or line.startswith('totals:'):
                total = int(line.split()[1])
    if total is None:
        raise RuntimeError('no callgrind totals for %s' % program)
    return total, out


def measure(program, args, setup, keys, quit, work):
    """(instructions per key, or of the start-up when keys is None; dump of
    the longer run)."""
    if keys is None:
        total, dump = run_counted(program, args, key_list(setup) + key_list(quit), work)
        return float(total), dump
    n = len(key_list(keys))
    runs = [key_list(setup) + key_list(keys, t) + key_list(quit) for t in (1, 2)]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        (one, _), (two, dump) = pool.map(lambda k: run_counted(program, args, k, work), runs)
    return (two - one) / n, dump


def scratch(bindir):
    """A scratch folder holding copies of the programs and M.LIB."""
    work = tempfile.mkdtemp(prefix='cgkeys', dir='/tmp')  # a path of one length
    # Copies, not links: nothing then depends on where the build lies.
    for p in ('menurun', 'menumaker', 'menulib'):
        src = os.path.join(bindir, p)
        if os.path.exists(src):
            shutil.copy2(src, os.path.join(work, p))
    js = os.path.join(work, 'm.json')
    with open(js, 'w') as f:
        json.dump(MENU_JSON, f)
    subprocess.run([os.path.join(work, 'menulib'), 'load', js, os.path.join(work, 'M.LIB')],
                   check=True, stdout=subprocess.DEVNULL, cwd=work)
    return work


def sanitized(path):
    with open(path, 'rb') as f:
        return b'__asan_init' in f.read()


def measure_all(bindir):
    work = scratch(bindir)
    try:
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            jobs = {name: pool.submit(measure, prog, args, setup, keys, quit, work)
                    for name, (prog, args, setup, keys, quit) in SCENARIOS.items()}
            return {name: round(job.result()[0]) for name, job in jobs.items()}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def guard(a):
    if shutil.which('valgrind') is None:
        print('valgrind is not installed: skipped')
        return 77
    if sanitized(os.path.join(a.bin, 'menurun')):
        print('a sanitizer build: valgrind and AddressSanitizer do not mix; skipped')
        return 77
    with open(RECORD) as f:
        record = json.load(f)
    if a.build_type and a.check and record.get('build') != a.build_type:
        print('figures were recorded for a %s build, this is %s: skipped'
              % (record.get('build'), a.build_type))
        return 77
    got = measure_all(a.bin)
    if a.record:
        record = {'build': a.build_type or record.get('build', 'RelWithDebInfo'),
                  'tolerance': TOLERANCE, 'figures': got}
        with open(RECORD, 'w') as f:
            json.dump(record, f, indent=2, sort_keys=True)
            f.write('\n')
        for name in sorted(got):
            print('%-18s %10d' % (name, got[name]))
        print('recorded in ' + RECORD)
        return 0
    failed = 0
    tol = record.get('tolerance', TOLERANCE)
    for name in sorted(record['figures']):
        want = record['figures'][name]
        have = got.get(name)
        verdict = 'ok'
        if have is None:
            verdict = 'FAIL: not measured'
            failed += 1
        elif have > want * (1 + tol):
            verdict = 'FAIL: %.1f%% above the record' % ((have / want - 1) * 100)
            failed += 1
        elif have < want * (1 - tol):
            verdict = 'lower by %.1f%%: record it (bench/callgrind_keys.py --record)' % (
                (1 - have / want) * 100)
        print('%-18s recorded %10d  now %10d  %s' % (name, want, have or 0, verdict))
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('program', help='the program, or with --check/--record the folder of all three')
    ap.add_argument('args', nargs='*', help="the program's arguments")
    ap.add_argument('--setup', default='', help='keys before the measured ones')
    ap.add_argument('--keys', default='', help='keys measured, e.g. down*20')
    ap.add_argument('--quit', default='ctrl-q', help='keys that end the program')
    ap.add_argument('--top', type=int, default=0, help='functions to list (of the longer run)')
    ap.add_argument('--check', action='store_true', help='compare with the recorded figures')
    ap.add_argument('--record', action='store_true', help='write the figures anew')
    ap.add_argument('--build-type', default='', help='the build type of the programs')
    a = ap.parse_args()
    if a.check or a.record:
        a.bin = a.program
        sys.exit(guard(a))
    prog = os.path.abspath(a.program)
    work = tempfile.mkdtemp(prefix='cgkeys', dir='/tmp')  # a path of one length
    shutil.copy2(prog, os.path.join(work, os.path.basename(prog)))
    args = [os.path.abspath(x) if os.path.exists(x) else x for x in a.args]
    per, dump = measure(os.path.basename(prog), args, a.setup, a.keys or None, a.quit, work)
    if a.keys:
        print('instructions: %.0f per key' % per)
    else:
        print('instructions: %.0f from exec to exit' % per)
    if a.top:
        rep = subprocess.run(['callgrind_annotate', '--inclusive=yes', '--threshold=100', dump],
                             capture_output=True, text=True).stdout
        rows = [l for l in rep.splitlines()
                if re.match(r'^\s*[\d,]+ \(', l) and 'below main' not in l]
        for l in rows[1:a.top + 1]:
            print(l[:160])
    print('dump: ' + dump)


if __name__ == '__main__':
    main()
