#!/usr/bin/env python3
"""Writes a large LDraw scene for measuring drawing speed: COPIES copies of a multi-part model (MPD) side
by side in one MPD. The new main model comes first and places the source's main model COPIES times on a
grid, every other copy turned half round; the source's own files follow unchanged, so each of its
submodels is read once, however many copies use it. The spacing is the extent of the parts' origins plus
a margin, so the copies do not overlap.

    tools/bench_scene.py OUT.mpd [--model ../shared/models/ldr_carriage_house_new.mpd] [--copies 6]

Six carriage houses make 10,170 part instances. With --run QVX the scene is written to a temporary folder
and orbited three times in the moving detail (`qvx render --frames`), with the load average before each
run:

    tools/bench_scene.py --run build/bin/qvx --library build/ldraw
"""
import argparse
import math
import os
import re
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_MODEL = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "models", "ldr_carriage_house_new.mpd"))


def split_files(text):
    """The MPD's files in order: (name as written, lines)."""
    files, name, lines = [], None, []
    for line in text.splitlines():
        words = line.split(None, 2)
        if len(words) >= 3 and words[0] == "0" and words[1].upper() == "FILE":
            if name is not None:
                files.append((name, lines))
            name, lines = words[2].strip(), []
        elif name is not None and not (len(words) >= 2 and words[0] == "0" and words[1].upper() == "NOFILE"):
            lines.append(line)
    if name is not None:
        files.append((name, lines))
    return files


def key(name):
    return name.strip().lower().replace("\\", "/")


def multiply(a, b):
    """Affine 3x4 transforms (x y z a b c d e f g h i as in a type-1 line): a after b."""
    ax, ay, az, *am = a
    bx, by, bz, *bm = b
    m = [sum(am[r * 3 + k] * bm[k * 3 + c] for k in range(3)) for r in range(3) for c in range(3)]
    t = [ax + sum(am[r * 3 + k] * (bx, by, bz)[k] for k in range(3)) for r in range(3)]
    return t + m


def origin_extent(files):
    """The box of the library parts' origins, the source's submodels followed from its main model."""
    by_name = {key(n): lines for n, lines in files}
    lo, hi = [math.inf] * 3, [-math.inf] * 3
    identity = [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1]
    stack = [(key(files[0][0]), identity, 0)]
    while stack:
        name, transform, depth = stack.pop()
        for line in by_name[name]:
            words = line.split()
            if len(words) < 15 or words[0] != "1":
                continue
            placed = multiply(transform, [float(w) for w in words[2:14]])
            ref = key(" ".join(line.split(None, 14)[14:]))
            if ref in by_name and depth < 32:
                stack.append((ref, placed, depth + 1))
            else:
                for k in range(3):
                    lo[k], hi[k] = min(lo[k], placed[k]), max(hi[k], placed[k])
    return lo, hi


def write(a):
    with open(a.model, encoding="utf-8", errors="replace") as f:
        files = split_files(f.read())
    if not files:
        raise SystemExit(f"{a.model}: no '0 FILE' line, not a multi-part model")
    main_name = files[0][0]
    top = os.path.basename(a.out)
    if key(top) in {key(n) for n, _ in files}:
        top = "scene_" + top
    lo, hi = origin_extent(files)
    step_x, step_z = hi[0] - lo[0] + a.margin, hi[2] - lo[2] + a.margin
    columns = math.ceil(math.sqrt(a.copies * 1.5))
    rows = math.ceil(a.copies / columns)
    cx, cz = (lo[0] + hi[0]) / 2, (lo[2] + hi[2]) / 2
    out = [f"0 FILE {top}", f"0 {a.copies} copies of {main_name}", f"0 Name: {top}", "0 Author: tools/bench_scene.py"]
    for i in range(a.copies):
        col, row = i % columns, i // columns
        x = (col - (columns - 1) / 2) * step_x
        z = (row - (rows - 1) / 2) * step_z
        if i % 2:  # half round about the copy's middle
            out.append(f"1 16 {x + 2 * cx:g} 0 {z + 2 * cz:g} -1 0 0 0 1 0 0 0 -1 {main_name}")
        else:
            out.append(f"1 16 {x:g} 0 {z:g} 1 0 0 0 1 0 0 0 1 {main_name}")
    out.append("0")
    for name, lines in files:
        out.append(f"0 FILE {name}")
        out += lines
    with open(a.out, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


def measure(a):
    qvx = os.path.abspath(a.run)
    for run in range(3):
        load = os.getloadavg()[0]
        cmd = [qvx, "render", a.out, "--frames", str(a.frames), "--detail", a.detail]
        if a.library:
            cmd += ["--library", a.library]
        out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
        found = dict(re.findall(r"^(\w+): (\S+)$", out, re.M))
        print(f"run {run + 1}: {found.get('fps')} frames/s, {found.get('instances')} instances, "
              f"{found.get('drawn_triangles')} of {found.get('triangles')} triangles drawn, load average {load:.2f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out", nargs="?")
    ap.add_argument("--model", default=DEFAULT_MODEL, help="the multi-part model to copy")
    ap.add_argument("--copies", type=int, default=6)
    ap.add_argument("--margin", type=float, default=200, help="LDraw units between copies")
    ap.add_argument("--run", metavar="QVX", help="measure with this qvx, three runs")
    ap.add_argument("--library", help="the LDraw library for --run")
    ap.add_argument("--frames", type=int, default=100, help="orbit frames per run")
    ap.add_argument("--detail", choices=["moving", "full"], default="moving")
    a = ap.parse_args()
    if a.copies < 1:
        ap.error("--copies must be at least 1")
    if not a.out and not a.run:
        ap.error("the MPD file to write, or --run QVX, is needed")
    if a.run:
        with tempfile.TemporaryDirectory() as folder:
            a.out = os.path.join(folder, "six_houses.mpd")
            write(a)
            measure(a)
        return
    write(a)


if __name__ == "__main__":
    main()
