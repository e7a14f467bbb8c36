#!/usr/bin/env python3
"""Writes a package for measuring how fast a monitor draws many characters: a grid of N x N minifigures
(seven parts each, so 15 x 15 puts 1,575 part instances into characters) turning their heads and waving,
seen by the output camera "Orbit" and a second camera "Front", watched by the monitor "Watch".

    tools/bench_characters.py OUT.qpk --library build/ldraw [--grid 15]
"""
import argparse
import os
import sys

PARTS = [  # name, file, points (name, position, passive)
    ("Torso", "973.dat", [("Center", "0.0000, 16.0000, 0.0000", True), ("Neck", "0.0000, 0.0000, 0.0000", False),
                          ("Hip", "0.0000, 32.0000, 0.0000", False),
                          ("LeftShoulder", "15.5520, 9.0000, 0.0000", False),
                          ("RightShoulder", "-15.5520, 9.0000, 0.0000", False)]),
    ("Head", "3626bp01.dat", [("Neck", "0.0000, 24.0000, 0.0000", False)]),
    ("Hips", "3815.dat", [("Top", "0.0000, 0.0000, 0.0000", False), ("Legs", "0.0000, 12.0000, 0.0000", False)]),
    ("LeftLeg", "3817.dat", [("Top", "0.0000, 0.0000, 0.0000", False)]),
    ("RightLeg", "3816.dat", [("Top", "0.0000, 0.0000, 0.0000", False)]),
    ("LeftArm", "3819.dat", [("Shoulder", "0.0000, 0.0000, 0.0000", False)]),
    ("RightArm", "3818.dat", [("Shoulder", "0.0000, 0.0000, 0.0000", False)]),
]

ACTOR = """ <Actors>
  <Actor name="Minifig" mainPart="Torso" centerPoint="Center">
   <Joints>
    <Joint name="Neck" fromPoint="Neck" toPart="Head" toPoint="Neck"/>
    <Joint name="LeftArm" fromPoint="LeftShoulder" toPart="LeftArm" toPoint="Shoulder"/>
    <Joint name="RightArm" fromPoint="RightShoulder" toPart="RightArm" toPoint="Shoulder"/>
    <Joint name="Hip" fromPoint="Hip" toPart="Hips" toPoint="Top">
     <Joint name="LeftLeg" fromPoint="Legs" toPart="LeftLeg" toPoint="Top"/>
     <Joint name="RightLeg" fromPoint="Legs" toPart="RightLeg" toPoint="Top"/>
    </Joint>
   </Joints>
  </Actor>
 </Actors>
"""

SCENE = """   <Lights>
    <DirectionalLights>
     <Light name="Sun"/>
    </DirectionalLights>
    <PointLights>
     <Light name="Fill">
       <Y value="-150.0000"/>
      <Color>
       <R value="45.0000"/>
       <G value="45.0000"/>
       <B value="55.0000"/>
      </Color>
     </Light>
    </PointLights>
   </Lights>
   <Cameras>
    <ThirdPersonCameras>
     <Camera name="Orbit">
      <LookAt>
       <Y value="10.0000"/>
      </LookAt>
      <Angle>
       <X value="{elevation:.4f}"/>
       <Y value="-35.0000"/>
      </Angle>
      <Distance value="{distance:.4f}"/>
     </Camera>
    </ThirdPersonCameras>
    <AdvancedCameras>
     <Camera name="Front">
      <Pos>
       <Y value="-40.0000"/>
      </Pos>
      <LookAt>
       <Y value="10.0000"/>
      </LookAt>
     </Camera>
    </AdvancedCameras>
   </Cameras>
   <Monitors>
    <Monitor name="Watch">
     <MonitorCameras>
      <MonitorCamera cameraName=":output:"/>
      <MonitorCamera cameraName="Front"/>
     </MonitorCameras>
    </Monitor>
   </Monitors>
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--library", required=True, help="LDraw library folder (with parts/)")
    ap.add_argument("--grid", type=int, default=15, help="figures per row and column (15)")
    ap.add_argument("--elevation", type=float, default=-25, help="the output camera's angle about X (-25: from above)")
    a = ap.parse_args()
    parts_dir = os.path.join(os.path.abspath(a.library), "parts")
    for _, f, _ in PARTS:
        if not os.path.isfile(os.path.join(parts_dir, f)):
            sys.exit(f"{f} is not in {parts_dir}")
    n, step = a.grid, 50.0
    half = (n - 1) * step / 2
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>', '<QuarvenithPackage strucVer="1.2">',
           " <Parts>"]
    for name, f, points in PARTS:
        out.append(f'  <Part name="{name}" fileName="{parts_dir}/{f}">')
        out.append("   <Points>")
        for pn, pos, passive in points:
            extra = ' passive="true"' if passive else ""
            out.append(f'    <Point name="{pn}"{extra} position="{pos}"/>')
        out += ["   </Points>", "  </Part>"]
    out.append(" </Parts>")
    out.append(ACTOR.rstrip("\n"))
    out += [" <Animations>", '  <animation name="Wave" defAspectRatio="1.7800">', "   <Characters>"]
    names = []
    for row in range(n):
        for col in range(n):
            name = f"Fig{len(names) + 1}"
            names.append(name)
            out += [f'    <Character name="{name}" actorName="Minifig" renderMode="full">', "     <Position>",
                    f'      <X value="{col * step - half:.4f}"/>', f'      <Z value="{row * step - half:.4f}"/>',
                    "     </Position>", "    </Character>"]
    out.append("   </Characters>")
    out.append(SCENE.format(distance=max(300.0, 3 * half), elevation=a.elevation).rstrip("\n"))
    out += ["   <sequences>", '    <sequence name="Main" duration="4000" nonStop="false">', "     <channels>",
            '      <channel name="Moves">', "       <aniActions>"]
    for name in names:
        out.append(f'        <aniActionInc name="Head {name}" target="{name}.joint.Neck.angle.y" value="0.8000" '
                   'relative="false" interval="40" duration="4000"/>')
        out.append(f'        <aniActionInc name="Arm {name}" target="{name}.joint.RightArm.angle.x" value="-0.9000" '
                   'relative="false" interval="40" duration="4000"/>')
    out += ["       </aniActions>", "      </channel>", "     </channels>", "    </sequence>", "   </sequences>",
            '   <Playback sequence="Main" outputCam="Orbit"/>', "  </animation>", " </Animations>",
            "</QuarvenithPackage>", ""]
    with open(a.out, "w", encoding="utf-8", newline="\r\n") as fh:
        fh.write("\n".join(out))


if __name__ == "__main__":
    main()
