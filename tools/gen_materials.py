#!/usr/bin/env python3
"""Writes materials/official.xml and materials/povray.xml from an LDraw colour file.

official.xml lists every colour of the file (number, name, screen colour, transparency);
povray.xml gives each of them the POV-Ray surface of its material family. The family comes from
the keywords after the values (ALPHA, CHROME, PEARLESCENT, METAL, RUBBER, MATERIAL GLITTER /
SPECKLE, LUMINANCE) and the section the line stands in (milky colours).

usage: tools/gen_materials.py path/to/LDConfig.ldr materials/
"""
import os
import re
import sys

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'

# POV-Ray 3.7 surfaces per family, tuned by rendering test bricks under the exporter's lighting
# (scene ambient light around 0.3, one key light, assumed_gamma 1). Ambient is a factor of the
# scene's ambient light, so 1 matches the OpenGL preview. Documented ranges used: diffuse 0..1,
# phong 0..1 with phong_size 1..250, specular 0..1 with roughness 0.0005..1, metallic 0..1,
# brilliance 1..10, reflection 0..1, irid amount 0..1.
FAMILIES = [
    ("solid", "ABS plastic: soft phong highlight, a faint reflection that grows at grazing angles", dict(
        finAmb="1, 1, 1, 1", finDiff="0.7", finBril="1", finHLKind="phong", finHLPhong="0.45",
        finHLPhongSize="60", finReflMin="0.02, 0.02, 0.02", finRefl="0.08, 0.08, 0.08",
        finReflFallOff="1", finReflExp="1")),
    ("transparent", "polycarbonate: filtered and partly transmitted light, sharp highlight, IOR 1.58",
     dict(copyFrom="solid", pigFT="0.5, 0.3", finDiff="0.35", finConsEng="true", finIOR="1.58",
          finHLKind="phong", finHLPhong="0.9", finHLPhongSize="200", finReflMin="0.04, 0.04, 0.04",
          finRefl="0.2, 0.2, 0.2")),
    ("chrome", "vacuum plating: mirror-like, reflection and highlight tinted by the colour", dict(
        copyFrom="solid", finAmb="0.35, 0.35, 0.35, 1", finDiff="0.3", finBril="4", finHLKind="specular",
        finHLSpec="0.85", finHLSpecRough="0.012", finHLMetal="1", finReflMin="0.55, 0.55, 0.55",
        finRefl="0.7, 0.7, 0.7", finReflMetal="1")),
    ("pearlescent", "pearl plastic: satin sheen with a light interference shimmer", dict(
        copyFrom="solid", finDiff="0.6", finBril="2", finHLKind="specular", finHLSpec="0.55",
        finHLSpecRough="0.025", finHLMetal="0.5", finReflMin="0.04, 0.04, 0.04", finRefl="0.12, 0.12, 0.12",
        finReflMetal="0.4", finIrid="0.08", finIridThick="0.35", finIridTurb="0.3")),
    ("metallic", "metallic paint: broad tinted highlight, some tinted reflection", dict(
        copyFrom="solid", finDiff="0.6", finBril="3", finHLKind="specular", finHLSpec="0.7",
        finHLSpecRough="0.03", finHLMetal="0.8", finReflMin="0.06, 0.06, 0.06", finRefl="0.18, 0.18, 0.18",
        finReflMetal="0.6")),
    ("rubber", "rubber: matt, wide and weak highlight, no reflection", dict(
        copyFrom="solid", finDiff="0.85", finBril="0.8", finHLKind="specular", finHLSpec="0.08",
        finHLSpecRough="0.2", finReflMin="0", finRefl="0")),
    ("rubberTrans", "transparent rubber: the rubber surface on a transparent body", dict(
        copyFrom="rubber", pigFT="0.5, 0.3", finDiff="0.5", finConsEng="true", finIOR="1.5")),
    ("milky", "milky plastic: translucent white, diffuse with a soft highlight", dict(
        copyFrom="solid", pigFT="0.06, 0.25", finDiff="0.75", finConsEng="true", finIOR="1.5",
        finHLPhong="0.4", finHLPhongSize="80")),
    ("glow", "glow-in-the-dark plastic: translucent, full ambient so it stays bright in the shade", dict(
        copyFrom="milky", finAmb="1, 1, 1, 1", finDiff="0.8")),
    ("glitter", "glitter: transparent body with fine flakes, shown as small bumps and strong specular",
     dict(copyFrom="transparent", norPat="bumps", norPatVal="0.35", norScale="0.4", norTurb="0.2",
          finHLKind="both", finHLSpec="0.9", finHLSpecRough="0.005")),
    ("speckle", "speckle: opaque plastic with coarse metallic flecks, shown as bumps and a tinted sheen",
     dict(copyFrom="solid", norPat="bumps", norPatVal="0.25", norScale="1.5", norTurb="0.5",
          finHLKind="both", finHLSpec="0.6", finHLSpecRough="0.02", finHLMetal="0.5")),
]


def family_of(words, section):
    if "glitter" in words:
        return "glitter"
    if "speckle" in words:
        return "speckle"
    if "luminance" in words:
        return "glow"
    if "chrome" in words:
        return "chrome"
    if "pearlescent" in words:
        return "pearlescent"
    if "metal" in words:
        return "metallic"
    if "rubber" in words:
        return "rubberTrans" if "alpha" in words else "rubber"
    if "milky" in section:
        return "milky"
    if "alpha" in words:
        return "transparent"
    return "solid"


def num(v):
    s = ("%.4f" % v).rstrip("0").rstrip(".")
    return s if s not in ("", "-0") else "0"


def read_colours(path):
    colours, section = [], ""
    with open(path, encoding="latin-1") as f:
        for line in f:
            w = line.split()
            if len(w) >= 2 and w[0] == "0" and w[1].startswith("//") and "LDraw" in line and "Colours" in line:
                section = line.lower()
            if len(w) < 9 or w[0] != "0" or w[1].upper() != "!COLOUR":
                continue
            code = int(w[4])
            if code in (16, 24):
                continue
            lw = [x.lower() for x in w]
            alpha = int(lw[lw.index("alpha") + 1]) if "alpha" in lw else 255
            rgb = w[6].lstrip("#")
            colours.append(dict(nr=code, name=w[2].replace("_", " "), rgb=rgb, alpha=alpha,
                                family=family_of(lw[9:], section)))
    return colours


def colrgb(hex6):
    return ", ".join(num(int(hex6[i:i + 2], 16) / 255) for i in (0, 2, 4))


def attrs(d):
    return "".join(' %s="%s"' % kv for kv in d.items())


def write(path, lines):
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def pig_ft(c, family_filter):
    """The pigment of a colour whose alpha differs from its family's: filter 1 - alpha keeps the
    screen alpha the LDraw file gives, transmit stays in the family's proportion."""
    if c["alpha"] == 255:
        return None
    f = 1 - c["alpha"] / 255
    # Filter and transmit together never let through more light than arrives.
    return "%s, %s" % (num(f), num(min(f * family_filter[1] / family_filter[0], 1 - f)))


def main():
    src, out = sys.argv[1], sys.argv[2]
    colours = read_colours(src)
    fam = {n: d for n, _, d in FAMILIES}

    def filt(name):
        while "pigFT" not in fam[name]:
            if "copyFrom" not in fam[name]:
                return None
            name = fam[name]["copyFrom"]
        a, b = fam[name]["pigFT"].split(",")
        return float(a), float(b)

    # official.xml: the colour list.
    lines = [DECL, '<QuarvenithMaterialFile notes="The official LDraw colours (names and screen colours of the '
             'LDraw colour file 2024-05). Loaded before the colour file of the library, which then updates '
             'the screen colours; POV-Ray surfaces come from povray.xml.">',
             " <Description>The LDraw colours with their names, screen colours and transparency, so the program "
             "has a complete colour table even without an LDraw library. Colour values: LDraw colour file "
             "(LDConfig.ldr, library 2024-05). Transparency is given as the POV-Ray filter; the screen alpha is "
             "1 - filter.</Description>",
             " <Macros>",
             '  <Macro name="opaque" pigFT="0, 0"/>',
             '  <Macro name="transparent" pigFT="0.5, 0.3"/>',
             '  <Macro name="milky" pigFT="0.06, 0.25"/>',
             " </Macros>", " <Materials>"]
    for c in colours:
        f = filt(c["family"])
        macro = "opaque" if f is None else ("milky" if f[0] < 0.1 else "transparent")
        a = dict(nr=c["nr"], descr=c["name"], colRGB=colrgb(c["rgb"]), macro=macro)
        pf = pig_ft(c, f) if f else None
        if f is None and c["alpha"] != 255:
            pf = "%s, 0" % num(1 - c["alpha"] / 255)
        if pf:
            a["pigFT"] = pf
        lines.append("  <Material%s/>" % attrs(a))
    lines += [" </Materials>", "</QuarvenithMaterialFile>"]
    write(os.path.join(out, "official.xml"), lines)

    # povray.xml: the surfaces.
    lines = [DECL, '<QuarvenithMaterialFile notes="POV-Ray 3.7 surfaces of the LDraw material families, '
             'merged into the colours with the povray overrides so the screen colours stay.">',
             " <Description>POV-Ray surface properties (pigment filter/transmit, normal, finish) per material "
             "family: solid, transparent, chrome, pearlescent, metallic, rubber, transparent rubber, milky, glow, "
             "glitter and speckle. Values are the program's own tuning within the ranges the POV-Ray 3.7 "
             "documentation gives for each finish keyword, checked by rendering test bricks. Ambient is a factor "
             "of the scene's ambient light (1 matches the screen preview).</Description>",
             " <Macros>"]
    for name, notes, d in FAMILIES:
        lines.append('  <Macro name="%s"%s notes="%s"/>' % (name, attrs(d), notes))
    lines += [" </Macros>", " <Materials>"]
    for c in colours:
        a = dict(nr=c["nr"], macro=c["family"], overrides="povray")
        f = filt(c["family"])
        pf = pig_ft(c, f) if f else (("%s, 0" % num(1 - c["alpha"] / 255)) if c["alpha"] != 255 else None)
        if pf:
            a["pigFT"] = pf
        lines.append("  <Material%s/>" % attrs(a))
    lines += [" </Materials>", "</QuarvenithMaterialFile>"]
    write(os.path.join(out, "povray.xml"), lines)


if __name__ == "__main__":
    main()
