#!/usr/bin/env python3
"""Instructions per key of the real program in an 80x25 pty, by callgrind.

Timings of single keys drift by +-30% on shared machines; instruction counts
do not, so this is how work on the key path is compared before and after a
change. The program runs under valgrind --tool=callgrind; the counters are
zeroed after the set-up keys and dumped after the measured keys, so start-up
is left out.

  python3 bench/callgrind_keys.py build/bin/menumaker --setup left,enter --keys down*20
  python3 bench/callgrind_keys.py build/bin/menumaker --keys right*10 --top 15
  python3 bench/callgrind_keys.py build/bin/menurun MENUS.LIB --keys down*20

Prints the total instructions, the instructions per key and (with --top) the
functions with the most inclusive instructions. Needs valgrind.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

KEYS = {'left': '\x1b[D', 'right': '\x1b[C', 'up': '\x1b[A', 'down': '\x1b[B',
        'enter': '\r', 'esc': '\x1b', 'tab': '\t'}


def key_list(text):
    out = []
    for part in filter(None, text.split(",")):
        n = 1
        if '*' in part:
            part, count = part.split('*')
            n = int(count)
        out += [KEYS.get(part, part)] * n
    return out


def drain(fd, seconds):
    end = time.time() + seconds
    while True:
        r, _, _ = select.select([fd], [], [], max(0.0, end - time.time()))
        if not r:
            return
        try:
            if not os.read(fd, 65536):
                return
        except OSError:
            return


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('program')
    ap.add_argument('args', nargs='*', help="the program's arguments")
    ap.add_argument('--setup', default='', help='keys before counting')
    ap.add_argument('--keys', required=True, help='keys counted, e.g. down*20')
    ap.add_argument('--gap', type=float, default=0.3, help='seconds between keys')
    ap.add_argument('--top', type=int, default=0, help='functions to list')
    a = ap.parse_args()
    measured = key_list(a.keys)
    out = os.path.join(tempfile.mkdtemp(prefix='cgkeys'), 'callgrind.out')
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['TERM'] = 'xterm-256color'
        os.execvp('valgrind', ['valgrind', '-q', '--tool=callgrind',
                               '--callgrind-out-file=' + out, a.program] + a.args)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
    drain(fd, 5.0)
    for k in key_list(a.setup):
        os.write(fd, k.encode())
        drain(fd, a.gap)
    drain(fd, 1.0)
    subprocess.run(['callgrind_control', '-z', str(pid)], capture_output=True)
    drain(fd, 0.3)
    for k in measured:
        os.write(fd, k.encode())
        drain(fd, a.gap)
    drain(fd, 1.0)
    subprocess.run(['callgrind_control', '-d', str(pid)], capture_output=True)
    drain(fd, 1.0)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    dumps = sorted(p for p in os.listdir(os.path.dirname(out)) if re.search(r'\.out\.\d+$', p))
    if not dumps:
        sys.exit('no callgrind dump was written')
    dump = os.path.join(os.path.dirname(out), dumps[-1])
    total = 0
    with open(dump) as f:
        for line in f:
            if line.startswith('summary:') or line.startswith('totals:'):
                total = int(line.split()[1])
    n = len(measured)
    print('instructions: %d for %d keys, %.0f per key' % (total, n, total / n if n else 0))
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
