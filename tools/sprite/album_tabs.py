#!/usr/bin/env python3
"""Writes the gallery's album tab sprites as SVG sources, one on/off pair per album.

    tools/sprite/album_tabs.py [REPO]

For every album of art/albums.json it finds the button-image record whose btnName is the
album's name (resources/SelectionPrefabs/BtnImagesAsset/*.json) and writes the record's two
sprites under art/ui/gallery/<sprite path>.svg: "on" is the highlighted tab (filled, white
name), "off" the plain one (light fill, coloured outline and name). The outputs are
committed; run this again after adding an album (and its record) or changing a colour.
"""

import html
import json
import pathlib
import sys

# Tab colour per album folder; albums not listed take the spare colours in turn.
ALBUM_COLOURS = {
    "Album0": "#EF6F6C",   # 精选, coral
    "Album9": "#F08A3E",   # 推荐, orange
    "Album1": "#9B7FD4",   # 曼陀罗, lavender
    "Album2": "#3FA7B5",   # 彩窗, teal
    "Album3": "#E2749C",   # 花园, pink
    "Album4": "#6FAE5F",   # 风景, leaf green
    "Album5": "#D9932A",   # 几何, amber
    "Album6": "#D9785A",   # 拼布, terracotta
    "Album7": "#4E9FD8",   # 海洋, sky blue
    "Album8": "#6F78C8",   # 夜空, indigo
    "Album10": "#B0825E",  # 手绘, walnut
    "Album11": "#4FA38A",  # 照片, jade
    "Album12": "#8C9A3C",  # 动物, moss
    "Album13": "#E39B2F",  # 美食, saffron
    "Album14": "#D9534F",  # 节日, lantern red
    "Album15": "#6C8FA8",  # 街景, slate
    "Album16": "#4A6FB5",  # 交通, cobalt
    "Album17": "#C98A4B",  # 人物, caramel
    "Album18": "#E0709A",  # 花卉, rose
}
SPARE_COLOURS = ["#E5867A", "#7FA8D9", "#A98BD9", "#5FB3A0"]

WIDTH, HEIGHT = 200, 80


def mix(colour, other, amount):
    """colour moved `amount` (0..1) of the way towards `other`, as #rrggbb."""
    a = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(other[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * amount):02X}" for x, y in zip(a, b))


def font_size(name):
    # Three-character names fit at the same size; longer ones shrink to the tab.
    return 34 if len(name) <= 4 else max(20, 136 // len(name))


def tab_svg(name, colour, on):
    size = font_size(name)
    label = html.escape(name)
    lines = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
        f'viewBox="0 0 {WIDTH} {HEIGHT}">',
        f'  <!-- Album tab "{label}", {"highlighted" if on else "plain"}. '
        'Written by tools/sprite/album_tabs.py. -->',
    ]
    if on:
        lines += [
            f'  <rect x="6" y="10" width="188" height="66" rx="33" fill="{mix(colour, "#000000", 0.35)}" '
            'fill-opacity="0.25"/>',
            f'  <rect x="6" y="6" width="188" height="66" rx="33" fill="{colour}"/>',
            f'  <text x="100" y="39" font-size="{size}" font-weight="bold" fill="#FFFFFF" '
            f'text-anchor="middle" dominant-baseline="central">{label}</text>',
        ]
    else:
        lines += [
            f'  <rect x="7.5" y="7.5" width="185" height="63" rx="31.5" fill="{mix(colour, "#FFFFFF", 0.86)}" '
            f'stroke="{mix(colour, "#FFFFFF", 0.35)}" stroke-width="3"/>',
            f'  <text x="100" y="39" font-size="{size}" font-weight="bold" fill="{mix(colour, "#000000", 0.12)}" '
            f'text-anchor="middle" dominant-baseline="central">{label}</text>',
        ]
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main():
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    albums = json.loads((repo / "art/albums.json").read_text(encoding="utf-8"))["albums"]
    records = {}
    for path in sorted((repo / "resources/SelectionPrefabs/BtnImagesAsset").glob("*.json")):
        record = json.loads(path.read_text(encoding="utf-8"))
        records[record["btnName"]] = record
    spare = iter(SPARE_COLOURS * len(albums))
    missing = []
    for album in albums:
        record = records.get(album["name"])
        if record is None:
            missing.append(album["name"])
            continue
        colour = ALBUM_COLOURS.get(album["folder"]) or next(spare)
        for key, on in (("sprite_on", True), ("sprite_off", False)):
            out = repo / "art/ui/gallery" / (record[key] + ".svg")
            out.parent.mkdir(parents=True, exist_ok=True)
            out.write_text(tab_svg(album["name"], colour, on), encoding="utf-8")
            print(out.relative_to(repo))
    if missing:
        print("no button-image record for: " + ", ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
