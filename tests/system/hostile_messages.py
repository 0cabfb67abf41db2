#!/usr/bin/env python3
"""Every message that carries text from outside (file and folder names,
command-line words, menu names typed or stored in a library) comes out as
lines that cannot drive a terminal: no control character, no C1 control,
only well-formed UTF-8, one line per message, and the outside text escaped
as \\x1b, \\n, \\\\ and the like.

  hostile_messages.py BUILD/bin
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menulib_libs as libs  # noqa: E402

BIN = os.path.abspath(sys.argv[1])

# Valid UTF-8 with controls in it (the title-setting sequence, a bell, line
# breaks), a backslash and a letter code page 437 has (e acute).
HOSTILE = b"\x1b]0;PWNED\x07 two\nlines\r\\\xc3\xa9"
HOSTILE_SHOWN = b"\\x1b]0;PWNED\\x07 two\\nlines\\r\\\\\xc3\xa9"
# For files made here: a backslash in a library name is a folder separator.
HOSTILE_FILE = b"\x1b]0;PWNED\x07 two\nlines\r\xc3\xa9"
HOSTILE_FILE_SHOWN = b"\\x1b]0;PWNED\\x07 two\\nlines\\r\xc3\xa9"
# Not UTF-8, and a C1 control (CSI) written in UTF-8.
BROKEN = b"bad\xff\x1b\xc2\x9b"
BROKEN_SHOWN = b"bad\\xff\\x1b\\xc2\\x9b"
# Library entry names as stored (code page 437).
ENTRY_DAMAGED = b"\x1b[2J\x07X"
ENTRY_DAMAGED_SHOWN = b"\\x1b[2J\\x07X"
ENTRY_LOWER = b"a\x1b\n"
ENTRY_LOWER_SHOWN = b"a\\x1b\\n"

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def safe_line(line):
    """Why a message line could drive the terminal, or None."""
    for b in line:
        if b < 0x20 or b == 0x7F:
            return "raw byte %02x" % b
    try:
        text = line.decode("utf-8")
    except UnicodeDecodeError as e:
        return "not UTF-8 (%s)" % e
    for ch in text:
        if 0x80 <= ord(ch) <= 0x9F:
            return "C1 control U+%04X" % ord(ch)
    return None


def check(label, argv, rc, shown, lines=1, cwd=None):
    """argv runs without a terminal; its standard error must be `lines`
    safe lines, the first holding `shown` (None: safety only)."""
    r = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, cwd=cwd, start_new_session=True, timeout=30)
    err = r.stderr
    if rc is not None and r.returncode != rc:
        fail("%s: exit status %d, want %d: %r" % (label, r.returncode, rc, err))
    if not err.endswith(b"\n"):
        fail("%s: the message does not end its line: %r" % (label, err))
        return
    got = err[:-1].split(b"\n")
    if len(got) != lines:
        fail("%s: %d lines, want %d: %r" % (label, len(got), lines, err))
    for line in got:
        why = safe_line(line)
        if why:
            fail("%s: %s in %r" % (label, why, line))
    if shown is not None and not any(shown in line for line in got):
        fail("%s: %r not in %r" % (label, shown, err))


def main():
    work = tempfile.mkdtemp()
    w = os.fsencode(work)
    small = libs.SMALL_MENU
    good = libs.block(small, 2)
    with open(os.path.join(work, "TEST.LIB"), "wb") as f:
        f.write(libs.library(2, [(b"\x03100" + bytes(9), good)]))
    # Entry names with controls: one whose menu is damaged, one that no
    # lookup reaches (lower case).
    with open(os.path.join(work, "ODD.LIB"), "wb") as f:
        f.write(libs.library(2, [
            (b"\x04GOOD" + bytes(8), good),
            (bytes([len(ENTRY_DAMAGED)]) + ENTRY_DAMAGED + bytes(12 - len(ENTRY_DAMAGED)), good[:-6]),
            (bytes([len(ENTRY_LOWER)]) + ENTRY_LOWER + bytes(12 - len(ENTRY_LOWER)), good),
        ]))
    # A library and a folder whose names are hostile.
    with open(os.path.join(w, HOSTILE_FILE + b".LIB"), "wb") as f:
        f.write(libs.library(2, [(b"\x03100" + bytes(9), good)]))
    os.mkdir(os.path.join(w, HOSTILE_FILE + b".DIR"))
    with open(os.path.join(work, "one.json"), "wb") as f:
        f.write(subprocess.run([BIN + "/menulib", "dump", "--json", os.path.join(work, "TEST.LIB")],
                               stdout=subprocess.PIPE, check=True).stdout)

    menulib = os.fsencode(BIN + "/menulib")
    menurun = os.fsencode(BIN + "/menurun")
    menumaker = os.fsencode(BIN + "/menumaker")
    lib = w + b"/TEST.LIB"
    cases = [
        ("menulib list, missing library", [menulib, b"list", w + b"/" + HOSTILE], 1, HOSTILE_SHOWN),
        ("menulib list, a folder", [menulib, b"list", w + b"/" + HOSTILE_FILE + b".DIR"], 1,
         HOSTILE_FILE_SHOWN),
        ("menulib list, not UTF-8", [menulib, b"list", BROKEN], 2, BROKEN_SHOWN),
        ("menulib dump, no such menu", [menulib, b"dump", lib, HOSTILE], 1, HOSTILE_SHOWN),
        ("menulib dump, menu name not UTF-8", [menulib, b"dump", lib, BROKEN], 2, BROKEN_SHOWN),
        ("menulib show, no such menu", [menulib, b"show", lib, HOSTILE], 1, HOSTILE_SHOWN),
        ("menulib show --open", [menulib, b"show", lib, b"--open", HOSTILE], 1, HOSTILE_SHOWN),
        ("menulib show --rows", [menulib, b"show", lib, b"--rows", HOSTILE], 2, HOSTILE_SHOWN),
        ("menulib show --format", [menulib, b"show", lib, b"--format=" + HOSTILE], 2, HOSTILE_SHOWN),
        ("menulib load, missing JSON", [menulib, b"load", w + b"/" + HOSTILE, lib], 1, HOSTILE_SHOWN),
        ("menulib load, JSON not UTF-8 name", [menulib, b"load", w + b"/" + BROKEN, lib], 1, BROKEN_SHOWN),
        ("menulib load, library in a missing folder",
         [menulib, b"load", w + b"/one.json", w + b"/" + HOSTILE + b"/X.LIB"], 1, None),
        ("menulib pack, nothing to pack", [menulib, b"pack", w + b"/" + HOSTILE_FILE + b".LIB"], 0,
         HOSTILE_FILE_SHOWN),
        ("menurun, a folder", [menurun, w + b"/" + HOSTILE_FILE + b".DIR"], 255, HOSTILE_FILE_SHOWN),
        ("menulib check, entry names", [menulib, b"check", w + b"/ODD.LIB"], 1, ENTRY_DAMAGED_SHOWN, 2),
        ("menulib dump, entry names", [menulib, b"dump", w + b"/ODD.LIB"], 1, ENTRY_LOWER_SHOWN, 2),
        ("menulib unknown command", [menulib, HOSTILE, lib], 2, HOSTILE_SHOWN),
        ("menulib unknown option", [menulib, b"--" + HOSTILE, b"list", lib], 2, HOSTILE_SHOWN),
        ("menurun, missing library", [menurun, w + b"/" + HOSTILE], 255, HOSTILE_SHOWN),
        ("menurun, no such menu", [menurun, lib, HOSTILE], 255, HOSTILE_SHOWN),
        ("menurun, library name not UTF-8", [menurun, BROKEN], 2, BROKEN_SHOWN),
        ("menurun, menu name not UTF-8", [menurun, lib, BROKEN], 2, BROKEN_SHOWN),
        ("menurun --print", [menurun, b"--print", HOSTILE, lib], 2, HOSTILE_SHOWN),
        ("menurun --default-item", [menurun, b"--default-item", HOSTILE, lib], 2, HOSTILE_SHOWN),
        ("menurun --output-fd", [menurun, b"--output-fd=" + HOSTILE, lib], 2, HOSTILE_SHOWN),
        ("menurun unknown option", [menurun, b"--" + HOSTILE, lib], 2, HOSTILE_SHOWN),
        ("menumaker --rows", [menumaker, b"--rows", HOSTILE], 2, HOSTILE_SHOWN),
        ("menumaker unknown option", [menumaker, b"--" + BROKEN], 2, BROKEN_SHOWN),
    ]
    for case in cases:
        check(*case)
    if failures:
        sys.exit(1)
    print("ok: %d messages with outside text, each on safe lines" % len(cases))


main()
