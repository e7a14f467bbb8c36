#!/usr/bin/env python3
"""Writes packages for measuring how loading grows with the number of items of one animation:

    tools/bench_load.py actions OUT.qpk [--count 4000]     one sequence, one channel, COUNT "Mutate" actions
                                                            named as new ones are: "Mutate", "Mutate 1", ...
    tools/bench_load.py variables OUT.qpk [--count 16000]  COUNT analogue variables (a fifth of them binary)
    tools/bench_load.py calculating OUT.qpk [--count 2000] COUNT ended calculating actions in a chain, each
                                                            reading the variable the one before it wrote
    tools/bench_load.py big OUT.qpk [--count 420000]       a large package to resave (about 47 MB at 420000)

Characters of a seven-joint actor: tools/bench_characters.py OUT.qpk --library build/ldraw --grid 64.
Load time: `qvx package check OUT.qpk`; peak memory: `/usr/bin/time -v qvx package resave OUT.qpk`.

With --run QVX the package is written to a temporary folder and measured three times, with the load
average before each run: actions, variables and big are loaded (`package check`; big is resaved), and
calculating evaluates its last frame (`anim eval --bench`, printing the time of one frame):

    tools/bench_load.py actions --run build/bin/qvx
"""
import argparse
import os
import re
import subprocess
import tempfile


def head(out, duration):
    out += ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>', '<QuarvenithPackage strucVer="1.2">',
            " <Animations>", '  <animation name="Load">', '   <Playback sequence="Main" fps="25"/>']


def tail(out):
    out += ["  </animation>", " </Animations>", "</QuarvenithPackage>", ""]


def variables(out, count):
    binary = max(1, count // 5)
    analogue = max(1, count - binary)
    out += ["   <variables>", "    <anaVarialbes>"]
    out += [f'     <variable name="A{i}" value="{i % 7}.0000"/>' for i in range(analogue)]
    out += ["    </anaVarialbes>", "    <binVarialbes>"]
    out += [f'     <variable name="B{i}" value="{"true" if i % 2 else "false"}"/>' for i in range(binary)]
    out += ["    </binVarialbes>", "   </variables>"]


def sequence(out, duration, actions):
    out += ["   <sequences>", f'    <sequence name="Main" duration="{duration}">', "     <channels>",
            '      <channel name="Load">', "       <aniActions>"]
    out += actions
    out += ["       </aniActions>", "      </channel>", "     </channels>", "    </sequence>", "   </sequences>"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kind", choices=["actions", "variables", "calculating", "big"])
    ap.add_argument("out", nargs="?")
    ap.add_argument("--count", type=int)
    ap.add_argument("--run", metavar="QVX", help="measure with this qvx, three runs")
    a = ap.parse_args()
    if not a.out and not a.run:
        ap.error("the package file to write, or --run QVX, is needed")
    if a.run:
        with tempfile.TemporaryDirectory() as folder:
            a.out = os.path.join(folder, a.kind + ".qpk")
            write(a)
            measure(a, folder)
        return
    write(a)


def measure(a, folder):
    qvx = os.path.abspath(a.run)
    for run in range(3):
        load = os.getloadavg()[0]
        if a.kind == "calculating":
            frames = int(re.search(r'duration="(\d+)"', open(a.out, encoding="utf-8").read()).group(1)) // 1000 * 25
            out = subprocess.run([qvx, "anim", "eval", a.out, "--animation", "Load", "--frames",
                                  f"{frames - 1}:{frames - 1}", "--bench"], capture_output=True, text=True, check=True)
            rate = float(out.stdout.split()[0])
            print(f"run {run + 1}: one frame {1000.0 / rate:.3f} ms ({rate:.1f} frames/s), load average {load:.2f}")
            continue
        command = [qvx, "package", "check", a.out] if a.kind != "big" else \
            [qvx, "package", "resave", a.out, os.path.join(folder, "resaved.qpk")]
        out = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command, capture_output=True, text=True)
        if out.returncode != 0:
            raise SystemExit(out.stdout + out.stderr)
        seconds, kb = out.stderr.strip().splitlines()[-1].split()
        print(f"run {run + 1}: {' '.join(command[1:3])} {seconds} s, peak {int(kb) // 1024} MB, load average {load:.2f}")


def write(a):
    n = a.count or {"actions": 4000, "variables": 16000, "calculating": 2000, "big": 420000}[a.kind]
    out = []
    head(out, 0)
    if a.kind == "actions":
        variables(out, 10)
        sequence(out, n * 100, [f'        <aniActionMutate name="Mutate{f" {k}" if k else ""}" offset="{k * 100}" target="A{k % 8}.value" '
                                f'value="{k % 5}.0000" duration="50"/>' for k in range(n)])
    elif a.kind == "variables":
        variables(out, n)
        sequence(out, 1000, [])
    elif a.kind == "calculating":
        variables(out, (n + 2) * 5 // 4 + 1)
        sequence(out, n * 100 + 1000,
                 [f'        <aniActionCalc name="Sum {k}" offset="{k * 100}" target="A{k + 1}.value" sourceA="A{k}.value" '
                  f'sourceB="A{n + 1}.value" Operation="plus" duration="50"/>' for k in range(n)])
    else:
        # Sequences of 1,000 actions each, as a long animation is split up.
        variables(out, 2000)
        out.append("   <sequences>")
        for q in range(0, n, 1000):
            out += [f'    <sequence name="{"Main" if q == 0 else f"Part {q // 1000 + 1}"}" duration="10000">', "     <channels>",
                    '      <channel name="Steps">', "       <aniActions>"]
            out += [f'        <aniActionMutate name="Step {k}" offset="{(k - q) * 10}" target="A{k % 1600}.value" '
                    f'value="{k % 5}.0000" duration="5"/>' for k in range(q, min(n, q + 1000))]
            out += ["       </aniActions>", "      </channel>", "     </channels>", "    </sequence>"]
        out.append("   </sequences>")
    tail(out)
    with open(a.out, "w", encoding="utf-8", newline="\r\n") as fh:
        fh.write("\n".join(out))


if __name__ == "__main__":
    main()
