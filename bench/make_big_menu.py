#!/usr/bin/env python3
"""Writes a large menu as the JSON that `menulib dump --json` prints.

  python3 bench/make_big_menu.py 50000 > big.json
  build/bin/menulib load big.json BIG.LIB

The menu "100" is a bar of FANOUT items; every item gets a box of FANOUT
items below it, level by level, until ITEMS items are made (the last boxes
of the deepest level may be empty of children). The same arguments always
give the same bytes, so figures measured on it compare across runs.
"""
import argparse
import json
import sys

FRAME = [201, 200, 187, 188, 205, 186]
COLORS = [14, 46, 3, 30, 11, 14, 25, 120]


def submenu(horizontal, depth, n_items):
    if horizontal:
        box = dict(left=1, top=1, right=80, bottom=3, helpRow=25, orientation='horizontal')
    else:
        # Each level a little to the right, every box 20 rows of items.
        left = 2 + 4 * depth
        box = dict(left=left, top=2, right=left + 18, bottom=3 + n_items, helpRow=25,
                   orientation='vertical')
    box.update(frame=FRAME, colors=COLORS, header=None if horizontal else ' Box ',
               exploding=False, shadowed=not horizontal, noisy=False, explodeDelay=15, items=[])
    return box


def build(total, fanout):
    key = [0]

    def item(pos, horizontal):
        key[0] += 1
        k = key[0]
        name = ('%d' % (k % 1000)).rjust(3) if horizontal else ' Item %05d ' % k
        return dict(name=name, pos=(pos - 1) * 4 + 1 if horizontal else pos, selectPos=2,
                    key=k, help='Help for item %d' % k, child=None)

    root = submenu(True, 0, fanout)
    made = 0
    level = [root]
    depth = 0
    while made < total and level:
        nxt = []
        for box in level:
            horizontal = box['orientation'] == 'horizontal'
            for pos in range(1, fanout + 1):
                if made == total:
                    break
                it = item(pos, horizontal)
                box['items'].append(it)
                made += 1
                nxt.append(it)
        # Children for the items just made, filled on the next round.
        level = []
        for it in nxt:
            child = submenu(False, depth, fanout)
            it['child'] = child
            level.append(child)
        depth += 1
    # Boxes that got no items are dropped again.
    def prune(box):
        for it in box['items']:
            if it['child'] is not None:
                if it['child']['items']:
                    prune(it['child'])
                else:
                    it['child'] = None
    prune(root)
    return root


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('items', type=int, help='number of items, e.g. 50000')
    ap.add_argument('--fanout', type=int, default=20)
    a = ap.parse_args()
    root = build(a.items, a.fanout)
    doc = {'version': 2, 'menus': {'100': {'exitKeys': [13, 27], 'root': root}}}
    json.dump(doc, sys.stdout, ensure_ascii=False, separators=(',', ':'))
    sys.stdout.write('\n')


if __name__ == '__main__':
    main()
