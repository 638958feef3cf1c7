#!/usr/bin/env python3
"""Draws the floating window's weather pictures and the program's icon as SVG files in
Resources/. Every picture is built from the same few shapes, so they match one another.
Run it again after changing a shape: python3 scripts/make_floater_pictures.py"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "Resources")
FOLDER = os.path.join(RESOURCES, "FloaterPictures")

SUN_FILL, SUN_EDGE = "#ffc53d", "#e59a00"
MOON_FILL, MOON_EDGE = "#f1ecd0", "#a99f76"
CLOUD_FILL, CLOUD_EDGE = "#f5f7fa", "#7d8a98"
DARK_FILL, DARK_EDGE = "#a7b1bd", "#5b6673"
RAIN = "#2f86d6"
SNOW_EDGE = "#5a9fd8"
ICE_FILL, ICE_EDGE = "#d8f0ff", "#4a95c9"
BOLT_FILL, BOLT_EDGE = "#ffd23f", "#c98a00"
FOG = "#9aa6b2"


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" '
            'viewBox="0 0 128 128">\n' + "".join(body) + "</svg>\n")


def sun(cx, cy, r):
    rays = []
    for i in range(8):
        a = math.radians(i * 45)
        x1, y1 = cx + math.cos(a) * (r + 5), cy + math.sin(a) * (r + 5)
        x2, y2 = cx + math.cos(a) * (r + 13), cy + math.sin(a) * (r + 13)
        rays.append(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" '
                    f'stroke="{SUN_EDGE}" stroke-width="4" stroke-linecap="round"/>')
    return "".join(rays) + (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{SUN_FILL}" '
                            f'stroke="{SUN_EDGE}" stroke-width="3"/>')


def moon(cx, cy, r):
    # A crescent: the disc less a disc moved up and right.
    d = (f"M {cx + r * 0.2:.1f} {cy - r:.1f} "
         f"A {r} {r} 0 1 0 {cx + r:.1f} {cy + r * 0.25:.1f} "
         f"A {r * 0.8:.1f} {r * 0.8:.1f} 0 0 1 {cx + r * 0.2:.1f} {cy - r:.1f} Z")
    return f'<path d="{d}" fill="{MOON_FILL}" stroke="{MOON_EDGE}" stroke-width="3" stroke-linejoin="round"/>'


def stars():
    out = []
    for x, y, s in ((98, 22, 4), (112, 46, 3), (22, 96, 3)):
        out.append(f'<path d="M {x} {y - s} L {x + s * 0.3:.1f} {y - s * 0.3:.1f} L {x + s} {y} '
                   f'L {x + s * 0.3:.1f} {y + s * 0.3:.1f} L {x} {y + s} L {x - s * 0.3:.1f} '
                   f'{y + s * 0.3:.1f} L {x - s} {y} L {x - s * 0.3:.1f} {y - s * 0.3:.1f} Z" '
                   f'fill="{MOON_FILL}" stroke="{MOON_EDGE}" stroke-width="1"/>')
    return "".join(out)


def cloud(x, y, w, dark=False):
    """A cloud whose flat base runs from x to x + w at height y."""
    fill, edge = (DARK_FILL, DARK_EDGE) if dark else (CLOUD_FILL, CLOUD_EDGE)
    h = w * 0.2
    d = (f"M {x + h:.1f} {y:.1f} "
         f"A {h:.1f} {h:.1f} 0 0 1 {x + w * 0.22:.1f} {y - h * 1.55:.1f} "
         f"A {w * 0.24:.1f} {w * 0.24:.1f} 0 0 1 {x + w * 0.66:.1f} {y - h * 1.9:.1f} "
         f"A {w * 0.19:.1f} {w * 0.19:.1f} 0 0 1 {x + w - h:.1f} {y - h * 0.2:.1f} "
         f"A {h * 0.5:.1f} {h * 0.5:.1f} 0 0 1 {x + w - h:.1f} {y:.1f} Z")
    return (f'<path d="{d}" fill="{fill}" stroke="{edge}" stroke-width="3" '
            f'stroke-linejoin="round"/>')


def drops(n, top=88):
    out = []
    spacing = 64 / max(n, 1)
    for i in range(n):
        x = 34 + spacing * (i + 0.5)
        y = top + (i % 2) * 10
        out.append(f'<line x1="{x:.1f}" y1="{y}" x2="{x - 5:.1f}" y2="{y + 14}" stroke="{RAIN}" '
                   f'stroke-width="4" stroke-linecap="round"/>')
    return "".join(out)


def flake(cx, cy, r=6):
    arms = []
    for i in range(3):
        a = math.radians(i * 60 + 90)
        dx, dy = math.cos(a) * r, math.sin(a) * r
        arms.append(f'<line x1="{cx - dx:.1f}" y1="{cy - dy:.1f}" x2="{cx + dx:.1f}" '
                    f'y2="{cy + dy:.1f}" stroke="{SNOW_EDGE}" stroke-width="2.5" '
                    f'stroke-linecap="round"/>')
    return "".join(arms)


def flakes(n, top=92):
    spacing = 68 / max(n, 1)
    return "".join(flake(30 + spacing * (i + 0.5), top + (i % 2) * 14) for i in range(n))


def bolt():
    return (f'<path d="M 66 78 L 52 104 L 63 104 L 56 124 L 78 96 L 66 96 L 74 78 Z" '
            f'fill="{BOLT_FILL}" stroke="{BOLT_EDGE}" stroke-width="2.5" stroke-linejoin="round"/>')


def fog_lines():
    out = []
    for i, (x1, x2) in enumerate(((22, 100), (32, 110), (18, 92))):
        y = 84 + i * 12
        out.append(f'<line x1="{x1}" y1="{y}" x2="{x2}" y2="{y}" stroke="{FOG}" '
                   f'stroke-width="6" stroke-linecap="round"/>')
    return "".join(out)


def ice():
    out = [f'<rect x="18" y="30" width="92" height="12" rx="6" fill="{ICE_FILL}" '
           f'stroke="{ICE_EDGE}" stroke-width="3"/>']
    for x, length in ((30, 30), (46, 46), (62, 26), (78, 40), (94, 22)):
        out.append(f'<path d="M {x - 6} 42 L {x + 6} 42 L {x} {42 + length} Z" fill="{ICE_FILL}" '
                   f'stroke="{ICE_EDGE}" stroke-width="2.5" stroke-linejoin="round"/>')
    out.append(flake(64, 104, 9))
    return "".join(out)


def sky(night, x, y, r):
    return moon(x, y, r) if night else sun(x, y, r)


def picture(name, night):
    b = []
    if name == "sunny":
        b += [sky(night, 64, 58, 26)]
        if night:
            b += [stars()]
    elif name == "mostly sunny":
        b += [sky(night, 56, 50, 24), cloud(54, 104, 60)]
    elif name == "mostly cloudy":
        b += [sky(night, 42, 40, 18), cloud(18, 92, 96)]
    elif name == "cloudy":
        if night:
            b += [moon(36, 32, 13)]
        b += [cloud(14, 90, 100)]
    elif name == "very cloudy":
        if night:
            b += [moon(30, 26, 12)]
        b += [cloud(36, 70, 80, dark=True), cloud(10, 98, 92)]
    elif name in ("light rain", "rain", "heavy rain", "showers"):
        if name == "showers":
            b += [sky(night, 44, 36, 16)]
        elif night:
            b += [moon(34, 30, 12)]
        b += [cloud(16, 78, 96, dark=(name == "heavy rain"))]
        b += [drops({"light rain": 2, "rain": 4, "heavy rain": 6, "showers": 3}[name])]
    elif name in ("light snow", "med snow", "heavy snow"):
        if night:
            b += [moon(34, 30, 12)]
        b += [cloud(16, 78, 96, dark=(name == "heavy snow"))]
        b += [flakes({"light snow": 2, "med snow": 4, "heavy snow": 6}[name])]
    elif name == "icy":
        if night:
            b += [moon(100, 18, 10)]
        b += [ice()]
    elif name == "fog":
        b += [sky(night, 64, 46, 20) if night else sun(64, 46, 20), fog_lines()]
    elif name == "storm":
        if night:
            b += [moon(34, 30, 12)]
        b += [cloud(16, 78, 96, dark=True), bolt(), drops(2, 96)]
    else:
        raise ValueError(name)
    return svg(b)


def no_data():
    d = cloud(14, 96, 100)
    d = d.replace(f'fill="{CLOUD_FILL}"', 'fill="none"').replace(
        'stroke-width="3"', 'stroke-width="3" stroke-dasharray="7 6"')
    mark = ('<text x="64" y="86" text-anchor="middle" font-family="sans-serif" font-size="38" '
            f'font-weight="bold" fill="{CLOUD_EDGE}">?</text>')
    return svg([d, mark])


def app_icon():
    return svg(['<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
                '<stop offset="0" stop-color="#3f8fe0"/><stop offset="1" stop-color="#9fd0ff"/>'
                '</linearGradient></defs>',
                '<rect x="4" y="4" width="120" height="120" rx="24" fill="url(#sky)" '
                'stroke="#2a6db3" stroke-width="3"/>',
                sun(50, 48, 20), cloud(30, 100, 80)])


NAMES = ["light snow", "med snow", "heavy snow", "light rain", "rain", "heavy rain", "showers",
         "icy", "fog", "sunny", "mostly sunny", "mostly cloudy", "cloudy", "very cloudy", "storm"]


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for name in NAMES:
        for night in (False, True):
            file_name = ("n " if night else "") + name + ".svg"
            with open(os.path.join(FOLDER, file_name), "w") as f:
                f.write(picture(name, night))
    with open(os.path.join(FOLDER, "na.svg"), "w") as f:
        f.write(no_data())
    with open(os.path.join(RESOURCES, "Nivo.svg"), "w") as f:
        f.write(app_icon())


if __name__ == "__main__":
    import sys

    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__)
        sys.exit(0)
    if sys.argv[1:]:
        sys.stderr.write("make_floater_pictures.py: unknown argument %s (it takes none)\n"
                         % sys.argv[1])
        sys.exit(2)
    main()
