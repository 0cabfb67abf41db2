#!/usr/bin/env python3
"""Loads a page of `menulib show --format html` in headless Chromium and
checks that it renders to the cells that the text and ansi pictures of the
same screen hold: the element under the centre of every cell is that cell's
element, with its character, its background and (unless it blinks) its
foreground colour.

  html_browser.py BROWSER PAGE.html PICTURE.txt PICTURE.ansi

Exit 0 when every cell matches, 1 with the differences otherwise.
"""
import html
import json
import os
import re
import subprocess
import sys
import tempfile

# The VGA's 16 text colours, written out here rather than taken from the
# program, so that a wrong palette in the page shows.
VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
       (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
       (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI B G R order against the PC's R G B

PROBE = r"""
<script>
(function () {
  const g = document.querySelector('.screen');
  const box = g.getBoundingClientRect();
  const cols = +g.dataset.columns, rows = +g.dataset.rows;
  const cw = box.width / cols, ch = box.height / rows;
  const cells = Array.from(g.children);
  const out = [];
  for (let y = 0; y < rows; y++) {
    for (let x = 0; x < cols; x++) {
      const e = document.elementFromPoint(box.left + (x + 0.5) * cw, box.top + (y + 0.5) * ch);
      const s = e ? getComputedStyle(e) : null;
      out.push({
        index: cells.indexOf(e),
        text: e ? e.textContent : '',
        bg: s ? s.backgroundColor : '',
        fg: s ? s.color : '',
      });
    }
  }
  const pre = document.createElement('pre');
  pre.id = 'probe-result';
  pre.textContent = JSON.stringify({cols: cols, rows: rows, cells: out});
  document.body.appendChild(pre);
})();
</script>
"""


def ansi_cells(ansi):
    """Per row, a list of (char, fg, bg, blink) from the SGR text."""
    rows = []
    for line in ansi.split("\n"):
        if line == "":
            continue
        cells = []
        fg = bg = 0
        blink = False
        i = 0
        while i < len(line):
            m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
            if m:
                codes = [int(c) for c in m.group(1).split(";") if c]
                if codes != [0]:
                    blink = 5 in codes
                    for c in codes:
                        if 30 <= c <= 37: fg = ANSI_TO_PC[c - 30]
                        if 90 <= c <= 97: fg = ANSI_TO_PC[c - 90] + 8
                        if 40 <= c <= 47: bg = ANSI_TO_PC[c - 40]
                        if 100 <= c <= 107: bg = ANSI_TO_PC[c - 100] + 8
                i += m.end()
                continue
            cells.append((line[i], fg, bg, blink))
            i += 1
        rows.append(cells)
    return rows


def rgb(c):
    return "rgb(%d, %d, %d)" % VGA[c]


def main():
    browser, page, text_path, ansi_path = sys.argv[1:5]
    with open(page, encoding="utf-8") as f:
        doc = f.read()
    want_text = open(text_path, encoding="utf-8").read().split("\n")
    want = ansi_cells(open(ansi_path, encoding="utf-8").read())
    with tempfile.TemporaryDirectory() as tmp:
        probe_page = os.path.join(tmp, "page.html")
        with open(probe_page, "w", encoding="utf-8") as f:
            f.write(doc.replace("</body>", PROBE + "</body>"))
        args = [browser, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + os.path.join(tmp, "profile"), "--window-size=1280,1400",
                "--dump-dom", "file://" + probe_page]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        run = subprocess.run(args, capture_output=True, text=True, timeout=120)
    m = re.search(r'<pre id="probe-result">(.*?)</pre>', run.stdout, re.S)
    if not m:
        print("FAIL: the browser gave no result (exit %d): %s" % (run.returncode, run.stderr[-2000:]))
        return 1
    got = json.loads(html.unescape(m.group(1)))
    cols, rows = got["cols"], got["rows"]
    faults = []
    if rows != len(want) or any(len(r) != cols for r in want):
        faults.append("grid %dx%d, the ansi picture has %d rows" % (cols, rows, len(want)))
    rendered = []
    for y in range(min(rows, len(want))):
        line = ""
        for x in range(cols):
            cell = got["cells"][y * cols + x]
            ch, fg, bg, blink = want[y][x]
            line += cell["text"] if len(cell["text"]) == 1 else "?"
            where = "row %d col %d" % (y + 1, x + 1)
            if cell["index"] != y * cols + x:
                faults.append("%s: the point shows element %d" % (where, cell["index"]))
            if cell["text"] != ch:
                faults.append("%s: %r, the ansi picture has %r" % (where, cell["text"], ch))
            if cell["bg"] != rgb(bg):
                faults.append("%s: background %s, wanted %s" % (where, cell["bg"], rgb(bg)))
            if not blink and cell["fg"] != rgb(fg):
                faults.append("%s: colour %s, wanted %s" % (where, cell["fg"], rgb(fg)))
        rendered.append(line.rstrip(" "))
    if rendered != want_text[:len(rendered)]:
        faults.append("the rendered text differs from the text picture:\n" + "\n".join(rendered))
    for f in faults[:20]:
        print("FAIL:", f)
    if not faults:
        print("html_browser: %dx%d cells as the text and ansi pictures hold" % (cols, rows))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
