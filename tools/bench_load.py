#!/usr/bin/env python3
"""Writes packages for measuring how loading grows with the number of items of one animation:

    tools/bench_load.py actions OUT.qpk [--count 4000]     one sequence, one channel, COUNT "Mutate" actions
                                                            named as new ones are: "Mutate", "Mutate 1", ...
    tools/bench_load.py variables OUT.qpk [--count 16000]  COUNT analogue variables (a fifth of them binary)
    tools/bench_load.py calculating OUT.qpk [--count 2000] COUNT ended calculating actions in a chain, each
                                                            reading the variable the one before it wrote
    tools/bench_load.py big OUT.qpk [--count 420000]       a large package to resave (about 47 MB at 420000)
    tools/bench_load.py characters OUT.qpk --library DIR [--count 4096]
                                                            COUNT seven-joint minifigures (a square grid, as
                                                            tools/bench_characters.py writes them)
    tools/bench_load.py actor OUT.qpk --library DIR [--count 2000]
                                                            one actor of COUNT joints (chains of 50 segments
                                                            on a hub) in 20 characters, each storing its
                                                            joints as a saved package does, and an action
                                                            turning one joint of each

Load time: `qvx package check OUT.qpk`; peak memory: `/usr/bin/time -v qvx package resave OUT.qpk`.

With --run QVX [QVX ...] the package is written to a temporary folder and measured three times with
each program, the programs alternating (so an old and a new build compare under the same load), with
the load average before each run: actions, variables, characters and big are loaded (`package check`;
big is resaved, and its peak memory is the figure), and calculating evaluates its last frame
(`anim eval --bench`, printing the time of one frame). A run that measured nothing (the program failed,
loaded fewer items than the package holds, or wrote an empty file) stops the bench with an error.

    tools/bench_load.py actions --run build/bin/qvx
    tools/bench_load.py characters --run /tmp/old/qvx build/bin/qvx --library build/ldraw
    tools/bench_load.py big --run build/bin/qvx
"""
import argparse
import math
import os
import re
import subprocess
import sys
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
    ap.add_argument("kind", choices=["actions", "variables", "calculating", "big", "characters", "actor"])
    ap.add_argument("out", nargs="?")
    ap.add_argument("--count", type=int)
    ap.add_argument("--run", metavar="QVX", nargs="+", help="measure with these qvx programs, three runs each")
    ap.add_argument("--library", help="the LDraw library folder (characters, actor)")
    a = ap.parse_args()
    if a.kind in ("characters", "actor") and not a.library:
        ap.error(f"{a.kind} needs --library")
    if not a.out and not a.run:
        ap.error("the package file to write, or --run QVX, is needed")
    if a.run:
        with tempfile.TemporaryDirectory() as folder:
            a.out = os.path.join(folder, a.kind + ".qpk")
            write(a)
            measure(a, folder)
        return
    write(a)


def fail(text):
    sys.exit(f"bench_load: {text}")


# The items a loaded package must show, so a load that dropped them does not pass for a fast one.
EXPECTED_ITEMS = {"actions": ("aniActionMutate", None), "variables": ("variable", None),
                  "characters": ("Character", None), "actor": ("Character", None)}


def measure(a, folder):
    count = ACTOR_CHARACTERS if a.kind == "actor" else a.count or DEFAULT_COUNT[a.kind]
    for run in range(3):
        for program in a.run:
            qvx = os.path.abspath(program)
            label = program + ":" if len(a.run) > 1 else ""
            load = os.getloadavg()[0]
            if a.kind == "calculating":
                frames = int(re.search(r'duration="(\d+)"', open(a.out, encoding="utf-8").read()).group(1)) // 1000 * 25
                out = subprocess.run([qvx, "anim", "eval", a.out, "--animation", "Load", "--frames",
                                      f"{frames - 1}:{frames - 1}", "--bench"], capture_output=True, text=True)
                rate = float(out.stdout.split()[0]) if out.returncode == 0 and out.stdout.strip() else 0.0
                if rate <= 0:
                    fail(f"{program} evaluated nothing:\n{out.stdout}{out.stderr}")
                cpu = re.search(r"; ([0-9.]+) frames per second of processor time", out.stdout)
                cpu_text = f", {1000.0 / float(cpu.group(1)):.3f} ms of processor time" if cpu and float(cpu.group(1)) > 0 else ""
                print(f"run {run + 1}:{' ' + label if label else ''} one frame {1000.0 / rate:.3f} ms ({rate:.1f} frames/s"
                      f"{cpu_text}), load average {load:.2f}", flush=True)
                continue
            resaved = os.path.join(folder, "resaved.qpk")
            if os.path.exists(resaved):
                os.remove(resaved)
            command = [qvx, "package", "check", a.out] if a.kind != "big" else \
                [qvx, "package", "resave", a.out, resaved]
            out = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command, capture_output=True, text=True)
            if out.returncode != 0:
                fail(f"{program} failed:\n{out.stdout}{out.stderr}")
            if a.kind == "big":
                if not os.path.exists(resaved) or os.path.getsize(resaved) == 0:
                    fail(f"{program} wrote nothing")
            else:
                name = EXPECTED_ITEMS[a.kind][0]
                loaded = len(re.findall(rf'^ +{name} "', out.stdout, re.M))
                if loaded != count:
                    fail(f"{program} loaded {loaded} {name} items of {count}")
            seconds, kb = out.stderr.strip().splitlines()[-1].split()
            print(f"run {run + 1}:{' ' + label if label else ''} {' '.join(command[1:3])} {seconds} s, peak {int(kb) // 1024} MB, "
                  f"load average {load:.2f}", flush=True)


DEFAULT_COUNT = {"actions": 4000, "variables": 16000, "calculating": 2000, "big": 420000, "characters": 4096,
                 "actor": 2000}
ACTOR_CHARACTERS = 20
ACTOR_CHAIN = 50


def actor(a, joints):
    """One actor of `joints` joints in chains of ACTOR_CHAIN segments hanging from a hub, in ACTOR_CHARACTERS
    characters that store every joint (as a package saved by the program holds them)."""
    parts_dir = os.path.join(os.path.abspath(a.library), "parts")
    for f in ("3001.dat", "3005.dat"):
        if not os.path.isfile(os.path.join(parts_dir, f)):
            fail(f"{f} is not in {parts_dir}")
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>', '<QuarvenithPackage strucVer="1.2">',
           " <Parts>",
           f'  <Part name="Hub" fileName="{parts_dir}/3001.dat">', "   <Points>",
           '    <Point name="Center" passive="true" position="0.0000, 12.0000, 0.0000"/>',
           '    <Point name="Out" position="0.0000, 24.0000, 0.0000"/>', "   </Points>", "  </Part>",
           f'  <Part name="Seg" fileName="{parts_dir}/3005.dat">', "   <Points>",
           '    <Point name="In" position="0.0000, 0.0000, 0.0000"/>',
           '    <Point name="Out" position="0.0000, 24.0000, 0.0000"/>', "   </Points>", "  </Part>",
           " </Parts>", " <Actors>", '  <Actor name="Snake" mainPart="Hub" centerPoint="Center">', "   <Joints>"]
    names = [f"J{k}" for k in range(joints)]
    for start in range(0, joints, ACTOR_CHAIN):
        chain = names[start:start + ACTOR_CHAIN]
        for depth, name in enumerate(chain):
            out.append(" " * (4 + depth) + f'<Joint name="{name}" fromPoint="Out" toPart="Seg" toPoint="In">')
        for depth in reversed(range(len(chain))):
            out.append(" " * (4 + depth) + "</Joint>")
    out += ["   </Joints>", "  </Actor>", " </Actors>", " <Animations>", '  <animation name="Load">',
            "   <Characters>"]
    for c in range(ACTOR_CHARACTERS):
        out += [f'    <Character name="Snake{c + 1}" actorName="Snake" renderMode="full">', "     <Position>",
                f'      <X value="{c * 100.0:.4f}"/>', "     </Position>", "     <CharacterJoints>"]
        out += [f'      <CharacterJoint actorJointName="{name}"/>' for name in names]
        out += ["     </CharacterJoints>", "    </Character>"]
    out.append("   </Characters>")
    sequence(out, 4000, [f'        <aniActionInc name="Turn {c + 1}" target="Snake{c + 1}.joint.J{c * 97 % joints}.angle.y" '
                         'value="0.8000" relative="false" interval="40" duration="4000"/>'
                         for c in range(ACTOR_CHARACTERS)])
    out += ['   <Playback sequence="Main"/>']
    tail(out)
    with open(a.out, "w", encoding="utf-8", newline="\r\n") as fh:
        fh.write("\n".join(out))


def write(a):
    n = a.count or DEFAULT_COUNT[a.kind]
    if a.kind == "characters":
        grid = math.isqrt(n)
        if grid * grid != n:
            fail("characters stand in a square grid: --count must be a square number")
        here = os.path.dirname(os.path.abspath(__file__))
        subprocess.run([sys.executable, os.path.join(here, "bench_characters.py"), a.out, "--library", a.library,
                        "--grid", str(grid)], check=True)
        return
    if a.kind == "actor":
        actor(a, n)
        return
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
