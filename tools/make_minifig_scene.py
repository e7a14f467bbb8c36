#!/usr/bin/env python3
"""Writes a package with a minifigure actor built from LDraw library parts and an animation of a grid of
characters turning their heads and swinging their arms: a scene for `qvx anim render`, the monitor and
their frame-rate checks.

usage: make_minifig_scene.py LDRAW_DIR OUT.qpk [COLUMNS ROWS]"""
import sys

ldraw, out = sys.argv[1], sys.argv[2]
cols = int(sys.argv[3]) if len(sys.argv) > 3 else 1
rows = int(sys.argv[4]) if len(sys.argv) > 4 else 1


def part(name, file, points):
    passive = ' passive="true"'
    pts = "\n".join(
        f'    <Point name="{n}"{passive if n == "Center" else ""} position="{x:.4f}, {y:.4f}, {z:.4f}"/>'
        for n, (x, y, z) in points.items())
    return f' <Part name="{name}" fileName="{ldraw}/parts/{file}">\n   <Points>\n{pts}\n   </Points>\n  </Part>'


parts = [
    part("Torso", "973.dat", {"Center": (0, 16, 0), "Neck": (0, 0, 0), "Hip": (0, 32, 0),
                              "LeftShoulder": (15.552, 9, 0), "RightShoulder": (-15.552, 9, 0)}),
    part("Head", "3626bp01.dat", {"Neck": (0, 24, 0)}),
    part("Hips", "3815.dat", {"Top": (0, 0, 0), "Legs": (0, 12, 0)}),
    part("LeftLeg", "3817.dat", {"Top": (0, 0, 0)}),
    part("RightLeg", "3816.dat", {"Top": (0, 0, 0)}),
    part("LeftArm", "3819.dat", {"Shoulder": (0, 0, 0)}),
    part("RightArm", "3818.dat", {"Shoulder": (0, 0, 0)}),
]
joints = """    <Joint name="Neck" fromPoint="Neck" toPart="Head" toPoint="Neck"/>
    <Joint name="LeftArm" fromPoint="LeftShoulder" toPart="LeftArm" toPoint="Shoulder"/>
    <Joint name="RightArm" fromPoint="RightShoulder" toPart="RightArm" toPoint="Shoulder"/>
    <Joint name="Hip" fromPoint="Hip" toPart="Hips" toPoint="Top">
     <Joint name="LeftLeg" fromPoint="Legs" toPart="LeftLeg" toPoint="Top"/>
     <Joint name="RightLeg" fromPoint="Legs" toPart="RightLeg" toPoint="Top"/>
    </Joint>"""
chars, actions = [], []
for r in range(rows):
    for c in range(cols):
        name = f"Fig{r * cols + c + 1}"
        x, z = (c - (cols - 1) / 2) * 50, (r - (rows - 1) / 2) * 50
        chars.append(f'    <Character name="{name}" actorName="Minifig" renderMode="full">\n'
                     f'     <Position>\n      <X value="{x:.4f}"/>\n      <Z value="{z:.4f}"/>\n     </Position>\n'
                     f'    </Character>')
        # Steady ramps: 0.8 and -0.9 degrees every 40 ms for four seconds.
        actions.append(f'        <aniActionInc name="Head {name}" target="{name}.joint.Neck.angle.y" '
                       f'value="0.8000" relative="false" interval="40" duration="4000"/>')
        actions.append(f'        <aniActionInc name="Arm {name}" target="{name}.joint.RightArm.angle.x" '
                       f'value="-0.9000" relative="false" interval="40" duration="4000"/>')
distance = 150 if cols * rows == 1 else 60 * max(cols, rows) + 150
doc = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<QuarvenithPackage strucVer="1.2">
 <Parts>
 {chr(10).join(parts)}
 </Parts>
 <Actors>
  <Actor name="Minifig" mainPart="Torso" centerPoint="Center">
   <Joints>
{joints}
   </Joints>
  </Actor>
 </Actors>
 <Animations>
  <animation name="Wave" defAspectRatio="1.7800">
   <Characters>
{chr(10).join(chars)}
   </Characters>
   <Lights>
    <DirectionalLights>
     <Light name="Sun"/>
    </DirectionalLights>
    <PointLights>
     <Light name="Fill">
      <Position>
       <X value="200.0000"/>
       <Y value="-150.0000"/>
       <Z value="-200.0000"/>
      </Position>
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
       <X value="-20.0000"/>
       <Y value="-35.0000"/>
      </Angle>
      <Distance value="{distance:.4f}"/>
     </Camera>
    </ThirdPersonCameras>
    <AdvancedCameras>
     <Camera name="Front">
      <Pos>
       <Y value="-40.0000"/>
       <Z value="-{distance:.4f}"/>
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
   <sequences>
    <sequence name="Main" duration="4000" nonStop="false">
     <channels>
      <channel name="Moves">
       <aniActions>
{chr(10).join(actions)}
       </aniActions>
      </channel>
     </channels>
    </sequence>
   </sequences>
   <Playback sequence="Main" outputCam="Orbit"/>
  </animation>
 </Animations>
</QuarvenithPackage>
"""
with open(out, "w", newline="\r\n") as f:
    f.write(doc)
