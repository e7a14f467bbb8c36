#!/usr/bin/env python3
"""Rebuilds the starter LDraw library (data/ldraw-starter/) from a full official LDraw library.

Usage: tools/make-starter-library.py /path/to/full/ldraw [output folder]

Every file of the starter library is one of the SEEDS below (from the full library's parts/ folder) or
a file that a seed references, directly or through other files, resolved the way LDraw readers do:
ignoring letter case, `\\` as a folder separator, searched in parts/ and then p/. The colour table and
the library's licence and attribution files are copied as they are.
"""

import os
import shutil
import sys

# The parts the minifig generator offers by default, then a few bricks, plates and accessories.
SEEDS = [
    # Heads
    "3626b", "3626bp01", "3626bp02",
    # Torsos
    "973", "973p01",
    # Hips and legs
    "3815b", "3816c", "3817c",
    # Arms and hands
    "3818", "3819", "3820",
    # Hats, hair and helmets (head accessories) and a visor (clips on a helmet)
    "3901", "3624", "3833", "2446", "2447",
    # Neck accessory
    "3838",
    # Bricks, plates and tiles
    "3001", "3003", "3004", "3005", "3010", "3020", "3022", "3023", "3024", "3068b", "3069b", "3040b",
    # Accessories for the hands
    "3841", "4349", "3959",
]

# Copied from the library's top folder as they are.
TOP_FILES = ["LDConfig.ldr", "CAlicense.txt", "CAlicense4.txt", "CAreadme.txt"]
SEARCH = ["parts", "p"]


class FoldedTree:
    """Maps every file below `root` by its lower-cased relative path (with `/`) to its real path."""

    def __init__(self, root):
        self.root = root
        self.files = {}
        for folder, _, names in os.walk(root):
            for name in names:
                real = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                self.files.setdefault(real.lower(), real)

    def find(self, relative):
        return self.files.get(relative.lower())


def references(path):
    """The sub-file names of every type 1 line of an LDraw file."""
    out = []
    with open(path, "rb") as f:
        for raw in f:
            items = raw.decode("utf-8", "replace").split()
            if len(items) >= 15 and items[0] == "1":
                out.append(" ".join(items[14:]).replace("\\", "/"))
    return out


def collect(tree):
    wanted, missing, queue = set(), set(), []
    for seed in SEEDS:
        real = tree.find("parts/" + seed + ".dat")
        if not real:
            sys.exit("seed %s.dat is not in the library" % seed)
        queue.append(real)
    while queue:
        real = queue.pop()
        if real in wanted:
            continue
        wanted.add(real)
        for ref in references(os.path.join(tree.root, real)):
            found = next((tree.find(f + "/" + ref) for f in SEARCH if tree.find(f + "/" + ref)), None)
            if found:
                queue.append(found)
            else:
                missing.add(ref)
    return sorted(wanted), sorted(missing)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    source = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "data", "ldraw-starter")
    tree = FoldedTree(source)
    files, missing = collect(tree)
    for folder in SEARCH:
        shutil.rmtree(os.path.join(target, folder), ignore_errors=True)
    for real in files:
        os.makedirs(os.path.dirname(os.path.join(target, real)), exist_ok=True)
        shutil.copyfile(os.path.join(source, real), os.path.join(target, real))
    for name in TOP_FILES:
        real = tree.find(name)
        if real:
            shutil.copyfile(os.path.join(source, real), os.path.join(target, name))
    size = sum(os.path.getsize(os.path.join(target, r)) for r in files)
    print("%d files, %d bytes" % (len(files), size))
    for ref in missing:
        print("not in the library: " + ref)


if __name__ == "__main__":
    main()
