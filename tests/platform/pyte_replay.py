#!/usr/bin/env python3
"""Replays a byte stream the terminal writer sent into pyte, an independent
terminal model, and prints the screen: one line per cell, row after row, as
code point, foreground, background, bold, underline.
Usage: pyte_replay.py COLUMNS ROWS bce|nobce < BYTES"""
import sys

import pyte


class NoBceScreen(pyte.Screen):
    """A terminal without background colour erase: erases paint the
    terminal's own background whatever the SGR in force (as GNU screen)."""

    def _plain(self, erase, *args, **kwargs):
        saved = self.cursor.attrs
        self.cursor.attrs = self.default_char
        try:
            erase(self, *args, **kwargs)
        finally:
            self.cursor.attrs = saved

    def erase_characters(self, *a, **k):
        self._plain(pyte.Screen.erase_characters, *a, **k)

    def erase_in_line(self, *a, **k):
        self._plain(pyte.Screen.erase_in_line, *a, **k)

    def erase_in_display(self, *a, **k):
        self._plain(pyte.Screen.erase_in_display, *a, **k)


def main():
    cols, rows, mode = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    screen = (pyte.Screen if mode == "bce" else NoBceScreen)(cols, rows)
    stream = pyte.ByteStream(screen)
    stream.feed(b"\x1b[?7l")  # no autowrap, as the host asks
    # pyte keeps only the cells written to, and its erases reach only those:
    # every cell is written once first, in the terminal's own colours.
    for r in range(rows):
        stream.feed(b"\x1b[%dH" % (r + 1) + b" " * cols)
    stream.feed(b"\x1b[H")
    stream.feed(sys.stdin.buffer.read())
    out = []
    for r in range(rows):
        line = screen.buffer[r]
        for c in range(cols):
            ch = line[c]
            out.append("%d %s %s %d %d" % (ord(ch.data[0]) if ch.data else 32, ch.fg, ch.bg,
                                           ch.bold, ch.underscore))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
