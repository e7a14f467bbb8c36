#!/usr/bin/env python3
"""Writes packages for measuring how loading grows with the number of items of one animation:

    tools/bench_load.py actions OUT.qpk [--count 4000]     one sequence, one channel, COUNT "Mutate" actions
                                                            that all bear the same stored name
    tools/bench_load.py variables OUT.qpk [--count 16000]  COUNT analogue variables (a fifth of them binary)
    tools/bench_load.py calculating OUT.qpk [--count 2000] COUNT ended calculating actions in a chain, each
                                                            reading the variable the one before it wrote
    tools/bench_load.py big OUT.qpk [--count 120000]       a large package to resave (about 47 MB at 120000)

Characters of a seven-joint actor: tools/bench_characters.py OUT.qpk --library build/ldraw --grid 64.
Load time: `qvx package check OUT.qpk`; peak memory: `/usr/bin/time -v qvx package resave OUT.qpk`.
"""
import argparse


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
    ap.add_argument("out")
    ap.add_argument("--count", type=int)
    a = ap.parse_args()
    n = a.count or {"actions": 4000, "variables": 16000, "calculating": 2000, "big": 120000}[a.kind]
    out = []
    head(out, 0)
    if a.kind == "actions":
        variables(out, 10)
        sequence(out, n * 100, [f'        <aniActionMutate name="Mutate" offset="{k * 100}" target="A{k % 8}.value" '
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
        variables(out, 2000)
        sequence(out, n * 10, [f'        <aniActionMutate name="Step {k}" offset="{k * 10}" target="A{k % 1600}.value" '
                               f'value="{k % 5}.0000" duration="5"/>' for k in range(n)])
    tail(out)
    with open(a.out, "w", encoding="utf-8", newline="\r\n") as fh:
        fh.write("\n".join(out))


if __name__ == "__main__":
    main()
