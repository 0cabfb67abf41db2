#!/usr/bin/env python3
"""Peak memory and CPU of `menulib load` over large JSON.

  python3 bench/json_load_memory.py build/bin [ROUNDS]

1. JSON of about 1, 10 and 50 MB (the full form dump --json prints, items
   with help lines, fan-out 20): peak resident memory of the load, and the
   bytes of memory per byte of input above the program's own start-up.
2. A 50,000-item menu (fan-out 20, short texts) as dump --json --compact
   prints it:
   menulib load beside Python's json.load of the same file, medians of
   interleaved rounds (peak resident memory and user+system CPU, each in a
   fresh process, from wait4).
"""
import os, statistics, subprocess, sys, tempfile

bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
menulib = os.path.join(bin_dir, "menulib")
work = tempfile.mkdtemp(prefix="jsonbench")


def measure(argv):
    """(peak KiB, CPU seconds) of one fresh process, as GNU time reports
    them (a fork of this Python would count its own pages)."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M %U %S"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    if out.returncode != 0:
        raise SystemExit("failed: " + " ".join(argv) + ": " + out.stderr)
    kib, user, system = out.stderr.split()[-3:]
    return int(kib), float(user) + float(system)


def short_menu(items, help_len, fanout=20):
    """A short-form document of `items` items, boxes of `fanout`, filled
    breadth first (the root box, then a child box under each item)."""
    count = 0
    root = {"items": []}
    queue = [root]
    while queue and count < items:
        box = queue.pop(0)
        for _ in range(fanout):
            if count >= items:
                break
            it = {"name": "item %d" % count, "key": count + 1}
            if help_len:
                it["help"] = ("help of item %d " % count).ljust(help_len, "h")
            box["items"].append(it)
            count += 1
        for it in box["items"]:
            child = {"items": []}
            it["items"] = child
            queue.append(child)
    def prune(box):
        for it in box["items"]:
            if not it["items"]["items"]:
                del it["items"]
            else:
                prune(it["items"])
    prune(root)
    return root


def full_json(name, items, help_len):
    """The dump --json text of such a menu, as a file; its path."""
    import json
    short = os.path.join(work, name + ".short.json")
    lib = os.path.join(work, name + ".LIB")
    out = os.path.join(work, name + ".json")
    with open(short, "w") as f:
        json.dump(short_menu(items, help_len), f)
    subprocess.run([menulib, "load", short, lib], check=True)
    with open(out, "w") as f:
        subprocess.run([menulib, "dump", "--json", "--compact", lib], check=True, stdout=f)
    return out


def load(path):
    lib = os.path.join(work, "OUT.LIB")
    if os.path.exists(lib):
        os.remove(lib)
    return measure([menulib, "load", path, lib])


def med(values):
    return statistics.median(values)


base_kib = med([measure([menulib, "--version"])[0] for _ in range(rounds)])
print("menulib start-up peak: %d KiB" % base_kib)
print()
print("| JSON | items | peak | above start-up | bytes per input byte | CPU | check's peak |")
print("|---|---|---|---|---|---|---|")
per_item = os.path.getsize(full_json("sample", 1000, 200)) / 1000
for target_mb in (1, 10, 50):
    items = int(target_mb * 1e6 / per_item)
    path = full_json("size%d" % target_mb, items, 200)
    size = os.path.getsize(path)
    runs = [load(path) for _ in range(rounds)]
    peak = med([r[0] for r in runs])
    cpu = med([r[1] for r in runs])
    # The same menu read from the library alone: what holding it costs.
    check = med([measure([menulib, "check", os.path.join(work, "OUT.LIB")])[0] for _ in range(rounds)])
    print("| %.1f MB | %d | %.1f MiB | %.1f MiB | %.2f | %.0f ms | %.1f MiB |" % (
        size / 1e6, items, peak / 1024, (peak - base_kib) / 1024,
        (peak - base_kib) * 1024 / size, cpu * 1000, check / 1024))

print()
path = full_json("items50k", 50000, 0)
size = os.path.getsize(path)
python = [sys.executable, "-c", "import json, sys; json.load(open(sys.argv[1]))", path]
ours, theirs = [], []
for _ in range(rounds):
    ours.append(load(path))
    theirs.append(measure(python))
om, oc = med([r[0] for r in ours]), med([r[1] for r in ours])
ck = med([measure([menulib, "check", os.path.join(work, "OUT.LIB")])[0] for _ in range(rounds)])
pm, pc = med([r[0] for r in theirs]), med([r[1] for r in theirs])
print("50,000 items, fan-out 20, %.1f MB of JSON, medians of %d interleaved rounds:" % (size / 1e6, rounds))
print()
print("| | peak | CPU |")
print("|---|---|---|")
print("| menulib load | %.1f MiB | %.0f ms |" % (om / 1024, oc * 1000))
print("| python3 json.load | %.1f MiB | %.0f ms |" % (pm / 1024, pc * 1000))
print("| ratio | %.2fx | %.2fx |" % (om / pm, oc / pc))
print()
print("menulib check of the loaded library (the menu alone, no JSON): %.1f MiB" % (ck / 1024))
subprocess.run(["rm", "-rf", work])
