#!/usr/bin/env python3
"""Seeded stream of raw terminal bytes for rawsoak_tmux.sh.

Prints one step a line; the same seed and byte count give the same lines:
  k HH HH ...   bytes for the terminal to send (tmux send-keys -H)
  p MS          a pause of MS milliseconds after the bytes before it
  r COLS ROWS   the window resized
  i             a point to check that the program sleeps while it waits

The stream mixes what terminals send: keys plain and with modifiers in the
xterm, rxvt, Linux console, CSI-u and modifyOtherKeys forms, SGR 1006 and X10
mouse reports (clicks, drags, motion, wheel, odd coordinates), sequences cut
in two by a pause longer than the Esc delay or broken off, garbage, UTF-8
good and bad, and pastes. '/' and '\\' are left out of typed text so that no
file name the stream types can leave the program's scratch folder; ^Q and
the mouse make Quit rare but possible (the driver starts the program again).
Usage: rawsoak_gen.py SEED BYTES
"""
import random
import sys

ESC = b"\x1b"
# Printable ASCII without the path separators.
TEXT = bytes(c for c in range(0x20, 0x7F) if c not in b"/\\")
LETTERS = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
# Control bytes that make sense as keys; ^Q (Quit) only now and then.
CONTROLS = bytes(c for c in range(0x00, 0x20) if c not in (0x11, 0x1B)) + b"\x7f"
# The maker's command letters and the keys that answer its questions.
COMMANDISH = b"ynYNgsimlkdfrwpe \r\t"


class Stream:
    def __init__(self, seed, budget):
        self.rnd = random.Random(seed)
        self.budget = budget
        self.sent = 0
        self.lines = []
        self.cols, self.rows = 80, 25
        self.idle_checked = False

    # ---- output -------------------------------------------------------
    def send(self, data):
        if not data:
            return
        self.sent += len(data)
        if self.lines and self.lines[-1].startswith("k ") and len(self.lines[-1]) < 600:
            self.lines[-1] += " " + " ".join("%02x" % b for b in data)
        else:
            self.lines.append("k " + " ".join("%02x" % b for b in data))

    def pause(self, ms):
        self.lines.append("p %d" % ms)

    def resize(self, cols, rows):
        self.cols, self.rows = cols, rows
        self.lines.append("r %d %d" % (cols, rows))

    # ---- pieces -------------------------------------------------------
    def chance(self, pct):
        return self.rnd.random() * 100 < pct

    def mods(self):
        # xterm's modifier parameter: 1 + shift/alt/ctrl/meta bits, sometimes odd.
        r = self.rnd
        if self.chance(5):
            return r.choice([0, 17, 255, 99999])
        return 1 + r.randrange(16)

    def key_sequence(self):
        r = self.rnd
        kind = r.randrange(14)
        fin = r.choice(b"ABCDHFPQRSZ")
        if kind == 0:  # CSI final, plain
            return ESC + b"[" + bytes([fin])
        if kind == 1:  # CSI 1;m final (xterm modifiers)
            return ESC + b"[1;%d" % self.mods() + bytes([fin])
        if kind == 2:  # SS3 (application mode, F1-F4), maybe with a modifier
            body = bytes([r.choice(b"ABCDHFPQRSMabcd")])
            return ESC + b"O" + (b"%d" % self.mods() if self.chance(20) else b"") + body
        if kind == 3:  # CSI n ~ and CSI n;m ~
            n = r.choice([1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                          23, 24, 25, 26, 28, 29, 31, 32, 33, 34, 200, 201, 0, 99])
            if self.chance(40):
                return ESC + b"[%d;%d~" % (n, self.mods())
            return ESC + b"[%d~" % n
        if kind == 4:  # rxvt: Ctrl forms with ^, Shift forms with $, arrows a-d
            form = r.randrange(4)
            if form == 0:
                return ESC + b"[%d^" % r.choice([2, 3, 5, 6, 7, 8, 11, 12, 23, 24])
            if form == 1:
                return ESC + b"[%d$" % r.choice([2, 3, 5, 6, 7, 8, 23, 24])
            if form == 2:
                return ESC + b"[" + bytes([r.choice(b"abcd")])
            return ESC + b"O" + bytes([r.choice(b"abcd")])
        if kind == 5:  # Linux console F1-F5
            return ESC + b"[[" + bytes([r.choice(b"ABCDE")])
        if kind == 6:  # CSI-u
            code = r.choice([9, 13, 27, 127, 8, 32, 97, 113, 122, 50, 64, 233, 0x2500, 0x1F600, 0x110000]
                            + list(range(0x61, 0x7B)))
            if code == 113 and self.chance(80):
                code = 119  # ^Q rarely
            if self.chance(50):
                return ESC + b"[%du" % code
            return ESC + b"[%d;%du" % (code, self.mods())
        if kind == 7:  # modifyOtherKeys
            code = r.choice([9, 13, 27, 127, 32, 97, 105, 115, 119, 49, 233])
            return ESC + b"[27;%d;%d~" % (self.mods(), code)
        if kind == 8:  # Esc as the Alt prefix
            return ESC + bytes([r.choice(TEXT + b"\r\t\x7f\x08")])
        if kind == 9:  # two Escs, or Esc before a sequence
            return ESC + ESC + (b"[A" if self.chance(50) else b"")
        if kind == 10:  # replies a terminal sends: cursor reports, device attributes
            return r.choice([ESC + b"[%d;%dR" % (r.randrange(1, 60), r.randrange(1, 200)),
                             ESC + b"[?1;2c", ESC + b"[>0;276;0c", ESC + b"]11;rgb:0000/0000/0000\x07",
                             ESC + b"[?2004;1$y", ESC + b"[I", ESC + b"[O"])
        if kind == 11:  # F-keys the usual way
            return ESC + b"[%d~" % r.choice([11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24])
        if kind == 12:  # focus, wheel-less nonsense with intermediates and private marks
            return ESC + b"[" + bytes([r.choice(b"?>=<")]) + b"%d" % r.randrange(100) + \
                bytes([r.choice(b" !\"#$%&'()*+,-.")]) + bytes([r.randrange(0x40, 0x7F)])
        return ESC + b"[" + bytes([r.choice(b"ABCD")])  # arrows, the commonest keys

    def cell(self):
        r = self.rnd
        if self.chance(8):  # off the screen or absurd
            return r.choice([0, 1, 81, 200, 255, 999]), r.choice([0, 1, 26, 51, 255, 999])
        col = r.randrange(1, max(2, self.cols) + 1)
        # The command bar and the pull-downs under it get most clicks.
        row = r.randrange(1, 5) if self.chance(40) else r.randrange(1, max(2, self.rows) + 1)
        return col, row

    def sgr(self, cb, col, row, release=False):
        return ESC + b"[<%d;%d;%d" % (cb, col, row) + (b"m" if release else b"M")

    def x10(self, cb, col, row):
        # Coordinates above 223 do not fit a byte; terminals send 0 or wrap.
        def enc(v):
            return (v + 32) & 0xFF
        return ESC + b"[M" + bytes([(cb + 32) & 0xFF, enc(col), enc(row)])

    def mouse(self):
        r = self.rnd
        sgr = self.chance(70)
        button = r.choice([0, 0, 0, 2, 2, 1])  # left, right, middle
        mods = r.choice([0, 0, 0, 4, 8, 16])
        col, row = self.cell()
        out = b""
        kind = r.randrange(6)
        if kind <= 1:  # a click
            if sgr:
                out += self.sgr(button | mods, col, row) + self.sgr(button | mods, col, row, True)
            else:
                out += self.x10(button | mods, col, row) + self.x10(3, col, row)
        elif kind == 2:  # a drag: press, motion with the button held, release
            out += self.sgr(button, col, row) if sgr else self.x10(button, col, row)
            for _ in range(r.randrange(1, 12)):
                col = max(0, col + r.randrange(-3, 4))
                row = max(0, row + r.randrange(-2, 3))
                out += self.sgr(32 | button, col, row) if sgr else self.x10(32 | button, col, row)
            out += self.sgr(button, col, row, True) if sgr else self.x10(3, col, row)
        elif kind == 3:  # motion without buttons
            for _ in range(r.randrange(1, 8)):
                col, row = self.cell()
                out += self.sgr(35, col, row) if sgr else self.x10(35, col, row)
        elif kind == 4:  # both buttons, releases in either order, lost releases
            out += self.sgr(0, col, row) if sgr else self.x10(0, col, row)
            out += self.sgr(2, col, row) if sgr else self.x10(2, col, row)
            if self.chance(70):
                out += self.sgr(r.choice([0, 2]), col, row, True) if sgr else self.x10(3, col, row)
        else:  # wheel, odd numbers, negatives
            if sgr:
                out += r.choice([self.sgr(64 + r.randrange(4), col, row),
                                 ESC + b"[<0;-5;-7M", ESC + b"[<%d;%d;%dM" % (r.randrange(256), col, row),
                                 ESC + b"[<0;99999999999;3M", ESC + b"[<;;M", ESC + b"[<0:1;2;3m"])
            else:
                out += self.x10(r.choice([64, 65, 96, 200, 255 - 32]), col, row)
        return out

    def utf8(self):
        r = self.rnd
        good = ["é", "ü", "ñ", "░", "▒", "█", "─", "│", "┌", "╔", "═", "☺", "♦", "π", "±",
                "漢", "字", "€", "😀", "\u00a0", "\u2022", "\u00ff"]
        if self.chance(75):
            return "".join(r.choice(good) for _ in range(r.randrange(1, 6))).encode()
        return r.choice([b"\x80", b"\xbf\xbf", b"\xc0\xaf", b"\xe0\x80\xaf", b"\xed\xa0\x80",
                         b"\xf4\x90\x80\x80", b"\xf8\x88\x80\x80\x80", b"\xc3", b"\xe2\x94",
                         b"\xf0\x9f\x98", b"\xc3\x1b[A", b"\xe2\x94A", b"\xfe\xff"])

    def garbage(self):
        r = self.rnd
        kind = r.randrange(5)
        if kind == 0:  # any bytes but the separators and ^Q
            return bytes(b for b in (r.randrange(256) for _ in range(r.randrange(1, 24)))
                         if b not in b"/\\\x11")
        if kind == 1:  # a sequence that never ends (longer than any buffer)
            return ESC + b"[" + b"1;" * r.randrange(20, 60) + (b"A" if self.chance(50) else b"")
        if kind == 2:  # long numbers
            return ESC + b"[" + b"9" * r.randrange(8, 40) + b";" + b"7" * r.randrange(1, 30) + \
                bytes([r.choice(b"ABCD~uRM")])
        if kind == 3:  # a sequence broken by a control byte or a new Esc
            return ESC + b"[1;" + bytes([r.choice(b"\x00\x07\x08\r\x18\x1a\x7f")]) + b"5A"
        return ESC + b"[<" + bytes(r.choice(b"0123456789;") for _ in range(r.randrange(1, 30))) + \
            bytes([r.choice(b"Mm~")])

    def paste(self):
        r = self.rnd
        n = r.randrange(20, 400) if self.chance(80) else r.randrange(400, 1500)
        words = []
        while sum(len(w) for w in words) < n:
            pick = r.randrange(10)
            if pick < 6:
                words.append(bytes(r.choice(LETTERS) for _ in range(r.randrange(1, 9))))
            elif pick < 8:
                words.append(b" ")
            elif pick == 8:
                words.append(r.choice([b"\r", b"\n", b"\t", b"\r\n"]))
            else:
                words.append(self.utf8())
        body = b"".join(words)
        if self.chance(50):
            return ESC + b"[200~" + body + ESC + b"[201~"
        return body

    def typed(self):
        r = self.rnd
        pick = r.randrange(100)
        if pick < 40:
            return bytes([r.choice(COMMANDISH)])
        if pick < 70:
            return bytes(r.choice(TEXT) for _ in range(r.randrange(1, 10)))
        if pick < 99:
            return bytes([r.choice(CONTROLS)])
        return b"\x11" + (b"n" if self.chance(80) else bytes([r.choice(b"yN\x1b")]))

    # ---- the stream ---------------------------------------------------
    def piece(self):
        w = self.rnd.randrange(100)
        if w < 30:
            return self.typed()
        if w < 55:
            return self.key_sequence()
        if w < 75:
            return self.mouse()
        if w < 82:
            return self.utf8()
        if w < 89:
            return self.garbage()
        if w < 92:
            return self.paste()
        return ESC  # a lone Esc when a pause follows, else an Alt prefix

    def run(self):
        r = self.rnd
        small = False
        while self.sent < self.budget:
            p = self.piece()
            if self.chance(6) and len(p) > 1:
                # Cut in two, the halves apart: longer than the Esc delay, or not.
                at = r.randrange(1, len(p))
                self.send(p[:at])
                self.pause(r.choice([5, 40, 60, 120]))
                if self.chance(80):
                    self.send(p[at:])
            else:
                self.send(p)
            roll = r.randrange(100)
            if roll < 45:
                pass
            elif roll < 85:
                self.pause(r.randrange(1, 15))
            elif roll < 98:
                self.pause(r.randrange(30, 100))
            else:
                self.pause(r.randrange(150, 400))
            if self.chance(0.8):
                if small or self.chance(40):
                    self.resize(r.choice([80, 81, 100, 132]), r.choice([25, 26, 30, 50]))
                    small = False
                else:
                    self.resize(r.choice([79, 60, 40, 20, 10, 1]), r.choice([24, 20, 10, 5, 1, 25]))
                    small = True
                self.pause(r.randrange(20, 150))
            if not self.idle_checked and self.sent >= self.budget // 2:
                self.idle_checked = True
                self.lines.append("i")
        if self.cols != 80 or self.rows != 25:
            self.resize(80, 25)
        return self.lines


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: rawsoak_gen.py SEED BYTES")
    seed = int(sys.argv[1], 0)
    budget = int(sys.argv[2], 0)
    out = sys.stdout
    for line in Stream(seed, budget).run():
        out.write(line + "\n")


if __name__ == "__main__":
    main()
