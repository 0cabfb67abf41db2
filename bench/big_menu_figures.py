#!/usr/bin/env python3
"""CPU and peak memory of `menulib check`, `menulib show` and menurun's
start-up on large menus (made by make_big_menu.py and `menulib load`).

  python3 bench/big_menu_figures.py build/bin [--items 10000,50000] [--reps 7]

menurun runs in an 80x25 pty; it is measured from exec until it leaves on
Esc, sent once its first frame has been quiet for 0.2 s (the Esc itself
costs next to nothing). Every figure is the median of the repetitions, the
programs interleaved; CPU is user + system from wait4, memory the peak
resident set as GNU time reports it (/usr/bin/time, package time: a child
forked from Python would count Python's own pages in its peak).
"""
import argparse
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))


TIME = '/usr/bin/time'


def timed(argv, out):
    return [TIME, '-f', '%M', '-o', out] + argv


def peak_kib(out):
    with open(out) as f:
        return int(f.read().split()[-1])


def run_plain(argv, out):
    argv = timed(argv, out)
    devnull = os.open(os.devnull, os.O_RDWR)
    pid = os.fork()
    if pid == 0:
        os.dup2(devnull, 0)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(argv[0], argv)
    _, status, ru = os.wait4(pid, 0)
    os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit('%s failed' % ' '.join(argv))
    return ru.ru_utime + ru.ru_stime, peak_kib(out)


def run_menurun(argv, out):
    argv = timed(argv, out)
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['TERM'] = 'xterm'
        os.execv(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
    got = False
    end = time.time() + 30
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            try:
                if os.read(fd, 65536):
                    got = True
                    continue
            except OSError:
                break
        elif got:
            break
    os.write(fd, b'\x1b')
    deadline = time.time() + 10
    while time.time() < deadline:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                if os.read(fd, 65536):
                    continue
            except OSError:
                pass
        done, status, ru = os.wait4(pid, os.WNOHANG)
        if done:
            os.close(fd)
            return ru.ru_utime + ru.ru_stime, peak_kib(out)
    os.kill(pid, 9)
    sys.exit('menurun did not leave on Esc')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('bin', help='folder of menulib and menurun')
    ap.add_argument('--items', default='10000,50000')
    ap.add_argument('--reps', type=int, default=7)
    a = ap.parse_args()
    bindir = os.path.abspath(a.bin)
    menulib = os.path.join(bindir, 'menulib')
    menurun = os.path.join(bindir, 'menurun')
    work = tempfile.mkdtemp(prefix='bigmenu')
    try:
        sizes = [int(s) for s in a.items.split(',')]
        libs = {}
        for n in sizes:
            js = os.path.join(work, 'big%d.json' % n)
            with open(js, 'w') as f:
                subprocess.run([sys.executable, os.path.join(HERE, 'make_big_menu.py'), str(n)],
                               stdout=f, check=True)
            lib = os.path.join(work, 'BIG%d.LIB' % n)
            subprocess.run([menulib, 'load', js, lib], check=True)
            libs[n] = lib
        peak = os.path.join(work, 'peak')
        runs = {}
        for _ in range(a.reps):
            for n in sizes:
                for what in ('check', 'show', 'menurun'):
                    if what == 'menurun':
                        cpu, rss = run_menurun([menurun, libs[n]], peak)
                    else:
                        cpu, rss = run_plain([menulib, what, libs[n]], peak)
                    runs.setdefault((what, n), []).append((cpu, rss))
        print('| program | items | CPU ms | peak RSS MiB |')
        print('|---|---|---|---|')
        med = {}
        for what in ('check', 'show', 'menurun'):
            for n in sizes:
                rs = runs[(what, n)]
                cpu = statistics.median(r[0] for r in rs) * 1000
                rss = statistics.median(r[1] for r in rs) / 1024
                med[(what, n)] = cpu
                print('| %s | %d | %.1f | %.1f |' % (what, n, cpu, rss))
        if len(sizes) >= 2:
            lo, hi = sizes[0], sizes[-1]
            for what in ('check', 'show', 'menurun'):
                print('%s: %.2fx CPU for %.0fx the items' % (
                    what, med[(what, hi)] / max(med[(what, lo)], 1e-9), hi / lo))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
