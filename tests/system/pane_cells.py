#!/usr/bin/env python3
"""Reads `tmux capture-pane -p -e -N` output on stdin and prints the pane cell
by cell: one line per row, each cell as glyph, foreground, background and the
attributes in force. tmux encodes a pane's attributes only as they change, and
differently for cells written and cells erased, so two panes that look the
same may capture differently; their cells are equal. A blank's foreground,
boldness and blink do not show, so they are left out."""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def cells(text):
    fg = bg = "d"
    attrs = set()
    rows = []
    for line in text.split("\n"):
        row = []
        at = 0
        while at < len(line):
            m = SGR.match(line, at)
            if m:
                p = [int(x) if x else 0 for x in re.split("[;:]", m.group(1))]
                i = 0
                while i < len(p):
                    v = p[i]
                    if v == 0:
                        fg = bg = "d"
                        attrs = set()
                    elif v in (1, 2, 4, 5, 7, 8):
                        attrs.add(v)
                    elif v in (22, 24, 25, 27, 28):
                        attrs.discard(v - 20)
                        if v == 22:
                            attrs.discard(2)
                    elif 30 <= v <= 37 or 90 <= v <= 97:
                        fg = str(v)
                    elif 40 <= v <= 47 or 100 <= v <= 107:
                        bg = str(v)
                    elif v == 39:
                        fg = "d"
                    elif v == 49:
                        bg = "d"
                    elif v in (38, 48) and i + 1 < len(p):
                        n = 3 if p[i + 1] == 5 else 5
                        val = ",".join(str(x) for x in p[i + 1:i + n])
                        if v == 38:
                            fg = val
                        else:
                            bg = val
                        i += n - 1
                    i += 1
                at = m.end()
                continue
            ch = line[at]
            at += 1
            if ch == " ":
                shown = sorted(a for a in attrs if a in (4, 7))
                row.append(" /%s/%s/%s" % (fg if 7 in attrs else "", bg,
                                           "".join(map(str, shown))))
            else:
                row.append("%s/%s/%s/%s" % (ch, fg, bg, "".join(map(str, sorted(attrs)))))
        rows.append(" ".join(row))
    while rows and rows[-1] == "":
        rows.pop()
    return rows


def main():
    data = sys.stdin.buffer.read().decode("utf-8", "replace")
    for r in cells(data):
        print(r)


if __name__ == "__main__":
    main()
