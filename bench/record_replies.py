#!/usr/bin/env python3
"""Records what a terminal program sends: its first frame and its reply to
each key, as ttybench drives it (same pty size, environment, key bytes and
quiescence gap). The recording feeds bench/replay_floor.c, a floor program
that reads the same keys and writes the same bytes per key.

Usage: record_replies.py TTYBENCH.py OUT --keys 'down*20,up*20' -- CMD [ARG...]

OUT holds blobs, each a 4-byte little-endian length and the bytes: the first
frame, then one per key in order.
"""
import argparse
import runpy
import os
import struct
import sys
import types


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('tool')
    ap.add_argument('out')
    ap.add_argument('--keys', default='')
    ap.add_argument('--rows', type=int, default=25)
    ap.add_argument('--cols', type=int, default=80)
    ap.add_argument('--quiet-ms', type=float, default=50)
    argv = sys.argv[1:]
    if '--' not in argv:
        ap.error('no command (after --)')
    split = argv.index('--')
    a = ap.parse_args(argv[:split])
    cmd = argv[split + 1:]
    if not cmd:
        ap.error('no command')

    # The tool's own pty, keys and timing, loaded from its file.
    tb = types.SimpleNamespace(**runpy.run_path(a.tool))

    blobs = []

    class Recording(tb.Child):
        def flush_screen(self):
            if self.pending:
                blobs[-1] += self.pending
            super().flush_screen()

    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
           'HOME': os.environ.get('HOME', '/root'), 'TERM': 'xterm-256color',
           'LANG': 'C.UTF-8'}
    quiet = int(a.quiet_ms * 1e6)
    cap = 10 * tb.NS
    blobs.append(b'')
    ch = Recording(cmd, env, a.rows, a.cols)
    try:
        tf, _, _ = ch.collect(10 * tb.NS, quiet, cap)
        if tf is None:
            sys.exit('record_replies: no output from %s' % cmd[0])
        ch.collect(0, quiet, cap, until=tb.now() + tb.NS // 5)   # late output joins the frame
        for tok in tb.parse_keys(a.keys):
            blobs.append(b'')
            ch.write(tb.encode_key(tok, ch.screen))
            ch.collect(tb.NS, quiet, cap)
            if ch.eof:
                sys.exit('record_replies: %s exited during the keys' % cmd[0])
    finally:
        ch.kill()
    with open(a.out, 'wb') as f:
        for b in blobs:
            f.write(struct.pack('<I', len(b)))
            f.write(b)
    print('recorded %d blobs, %d bytes, first frame %d bytes' %
          (len(blobs), sum(map(len, blobs)), len(blobs[0])), file=sys.stderr)


if __name__ == '__main__':
    main()
