#!/usr/bin/env python3
"""Builds menu library files byte by byte, independently of the C++ writer,
and answers what menulib should report about them.

  menulib_libs.py write DIR     writes the libraries below into DIR
  menulib_libs.py expect NAME   prints the JSON that `menulib dump --json`
                                must give for library NAME
  menulib_libs.py list NAME     prints entry lines: index state offset size
"""
import json
import struct
import sys

DOUBLE = [0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA]
SINGLE = [0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3]
NOFRAME = [0xFF] * 6


def item(name, pos, sel, key, help="", child=None):
    return {"name": name, "pos": pos, "selectPos": sel, "key": key, "help": help, "child": child}


def sub(left, top, right, bottom, items, orientation="vertical", frame=DOUBLE,
        colors=(14, 46, 3, 30, 11, 14, 25, 120), header=None, help_row=0,
        exploding=False, shadowed=False, noisy=False, delay=15):
    return {"left": left, "top": top, "right": right, "bottom": bottom, "helpRow": help_row,
            "orientation": orientation, "frame": list(frame), "colors": list(colors),
            "header": header, "exploding": exploding, "shadowed": shadowed, "noisy": noisy,
            "explodeDelay": delay, "items": items}


# Stored sizes are at least what the items need, so the rebuild keeps them.
FILE_MENU = {
    "exitKeys": [13, 27],
    "root": sub(1, 1, 78, 3, [
        item(" File ", 2, 2, 1, "File commands", sub(2, 3, 30, 8, [
            item(" Öffnen ", 1, 2, 10, "Open a file"),
            item(" Save ", 2, 2, 11, "", sub(20, 5, 40, 8, [
                item("plain", 1, 0, -5, "unframed box"),
            ], frame=NOFRAME, shadowed=True, noisy=True)),
            item(" Quit ", 3, 2, 2147483647, "Leave ☺ \"quoted\" \\"),
        ], header=" Files ", exploding=True, delay=0x1234, help_row=24)),
        item(" Édit ", 10, 2, 2, ""),
    ], orientation="horizontal", help_row=25),
}
SMALL_MENU = {"exitKeys": [], "root": sub(5, 5, 20, 8, [item("one", 1, 1, 1), item("two", 2, 1, 2)])}
OLD_MENU = {"exitKeys": [32], "root": sub(5, 5, 20, 7, [item("old copy", 1, 1, 1)])}
V1_MENU = {"exitKeys": [27], "root": sub(3, 3, 30, 6, [item(" One ", 1, 2, 5, "h")],
                                         colors=(0x70, 0x7F, 0x0F, 0x1F, 0x0E, 0x07, 0xAA, 0xBB))}


# The glyphs a PC shows for the 256 codes (code 0 shows as a blank).
GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" + "".join(chr(c) for c in range(32, 127)) + "⌂"
          + bytes(range(128, 256)).decode("cp437"))
assert len(GLYPHS) == 256
# A blank is code 32, not code 0, whose glyph only looks the same.
CODE = {g: c for c, g in enumerate(GLYPHS) if c != 0}


def cp(text):
    return bytes(CODE[ch] for ch in text)


def string(b):
    assert len(b) < 256
    return bytes([len(b)]) + b


def group(s, version):
    rec = bytes([s["left"], s["top"], s["right"], s["bottom"], s["helpRow"],
                 1 if s["orientation"] == "horizontal" else 0]) + bytes(s["frame"])
    rec += bytes(s["colors"][:8 if version == 2 else 6])
    out = b"\x01" + rec + string(cp(s["header"] or ""))
    framed = 0 if s["frame"] == NOFRAME else 1
    out += b"\x05" + bytes([framed, s["exploding"], s["shadowed"], s["noisy"]])
    out += struct.pack("<H", s["explodeDelay"])
    for it in s["items"]:
        out += b"\x02" + bytes([it["pos"], it["selectPos"]]) + struct.pack("<i", it["key"])
        out += string(cp(it["name"])) + string(cp(it["help"]))
        if it["child"]:
            out += group(it["child"], version)
    return out + b"\x03"


def block(menu, version):
    return b"\x00" + string(bytes(sorted(menu["exitKeys"]))) + group(menu["root"], version) + b"\x04"


def name_field(b):
    return string(b) + bytes(12 - len(b))


OBSOLETE = "\xff"


def library(version, entries):
    """entries: list of (name, block bytes); name OBSOLETE marks an old copy."""
    directory = name_field(b"KVRAMENULIB%d" % version)
    data = b""
    offsets = []
    for name, blk in entries:
        offsets.append(183 + len(data))
        data += blk
    for i in range(10):
        if i < len(entries):
            name = entries[i][0]
            if isinstance(name, bytes):  # a whole name field, as odd as it is
                field = name
            else:
                field = name_field(b"\xff" if name == OBSOLETE else cp(name))
            directory += field + struct.pack("<i", offsets[i])
        else:
            directory += bytes(17)
    assert len(directory) == 183
    return directory + data


def libraries():
    """name -> (version, [(entry name, menu or None, block bytes)])."""
    def e(name, menu, version):
        return (name, menu, block(menu, version))
    cut = block(SMALL_MENU, 2)
    return {
        "MENUS.LIB": (2, [e(OBSOLETE, OLD_MENU, 2), e("100", FILE_MENU, 2),
                          e(OBSOLETE, SMALL_MENU, 2), e("SMALL", SMALL_MENU, 2)]),
        "CLEAN.LIB": (2, [e("100", FILE_MENU, 2), e("SMALL", SMALL_MENU, 2)]),
        "OLD.LIB": (1, [e("100", V1_MENU, 1), e(OBSOLETE, OLD_MENU, 1)]),
        "DAMAGED.LIB": (2, [e("GOOD", SMALL_MENU, 2), ("KIND", None, cut[:-1] + b"\x07"),
                            ("SHORT", None, cut[:-6])]),
        # Live entries no lookup can reach: a lower-case name, and a name
        # whose length byte says 13.
        "LOWER.LIB": (2, [e("GOOD", SMALL_MENU, 2), e("small", SMALL_MENU, 2)]),
        "LONG.LIB": (2, [e("GOOD", SMALL_MENU, 2), (b"\x0dTHIRTEENCHAR", SMALL_MENU,
                                                    block(SMALL_MENU, 2))]),
    }


def library_bytes(name):
    version, entries = libraries()[name]
    return library(version, [(n, blk) for n, _, blk in entries])


def expected_json(name):
    version, entries = libraries()[name]
    out = {"version": version, "entries": [], "menus": {}}
    at = 183
    for i in range(10):
        if i < len(entries):
            n, menu, blk = entries[i]
            state = "obsolete" if n == OBSOLETE else "live"
            shown = "\u00a0" if n == OBSOLETE else n
            out["entries"].append({"index": i + 1, "name": shown, "state": state, "offset": at})
            at += len(blk)
            if state == "live" and menu is not None:
                m = json.loads(json.dumps(menu))
                if version == 1:
                    complete_v1(m["root"])
                out["menus"][n] = m
        else:
            out["entries"].append({"index": i + 1, "name": "", "state": "free", "offset": 0})
    return out


def complete_v1(s):
    s["colors"][6] = s["colors"][2]
    s["colors"][7] = 0
    for it in s["items"]:
        if it["child"]:
            complete_v1(it["child"])


def entry_lines(name):
    _, entries = libraries()[name]
    at = 183
    lines = []
    for i in range(10):
        if i < len(entries):
            n, _, blk = entries[i]
            lines.append("%d %s %d %d" % (i + 1, "obsolete" if n == OBSOLETE else "live", at, len(blk)))
            at += len(blk)
        else:
            lines.append("%d free 0 -" % (i + 1))
    assert at == len(library_bytes(name))
    return lines


def main():
    if sys.argv[1] == "write":
        for name in libraries():
            with open(sys.argv[2] + "/" + name, "wb") as f:
                f.write(library_bytes(name))
    elif sys.argv[1] == "expect":
        print(json.dumps(expected_json(sys.argv[2])))
    elif sys.argv[1] == "list":
        print("\n".join(entry_lines(sys.argv[2])))


if __name__ == "__main__":
    main()
