#!/usr/bin/env python3
"""Rebuilds the committed seed corpora (fuzz/corpus/<harness>/) from a build tree's
content-tool outputs (resources/Album/, pack/merged/) and the test data, plus hand-made
seeds. Seeds are cut down so the whole corpus stays a few hundred KB. Files it does not
write (hand-made hostile inputs) are left alone.

Usage: fuzz/make_corpus.py BUILD_DIR
"""
import base64
import json
import pathlib
import subprocess
import sys
import zipfile

root = pathlib.Path(__file__).resolve().parent.parent
build = pathlib.Path(sys.argv[1])
merged = build / "pack" / "merged"
album = build / "resources" / "Album"
corpus = root / "fuzz" / "corpus"


def put(harness, name, data):
    folder = corpus / harness
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def first_entry(path):
    with zipfile.ZipFile(path) as z:
        return z.read(z.namelist()[0])


# Raster documents: a real one reduced to its smallest regions, and the test fixture.
raster = sorted(album.glob("*/Json/*.json"))[0]
doc = json.loads(raster.read_text())
doc["PartsList"] = sorted(doc["PartsList"], key=lambda p: len(p.get("Base64Str") or ""))[:4]
put("texture_info", "reduced_" + raster.name, json.dumps(doc))
put("texture_info", "raster_small.json", (root / "tests/data/model/raster_small.json").read_bytes())

# Region arrays, each with its drawing after a NUL byte, and one alone.
testing = merged / "Testing"
svgs = merged / "Quorvane" / "TextureInfoFolder_v4"
regions = sorted(testing.glob("*/Json/*.zip"), key=lambda p: p.stat().st_size)
for z in regions[:3]:
    svg = svgs / z.parent.parent.name / "SVG" / z.name
    put("pure_vector", z.stem + ".bin", first_entry(z) + b"\0" + first_entry(svg))
put("pure_vector", "regions_only.json", first_entry(regions[0]))
put("pure_vector", "repeated_fills.bin", (root / "tests/data/model/repeated_fills.json").read_bytes() + b"\0" +
    (root / "tests/data/model/repeated_fills.svg").read_bytes())

# Zips: the pack's archives and the test archives (all but the bomb, which is slow by design).
for z in regions[:2] + sorted(svgs.glob("*/SVG/*.zip"), key=lambda p: p.stat().st_size)[:2]:
    put("zip", z.parent.parent.name + "_" + z.parent.name + "_" + z.name, z.read_bytes())
for z in sorted((root / "tests/data/zip").glob("*.zip")):
    if z.name != "bomb.zip":
        put("zip", z.name, z.read_bytes())

# SVGs: a pack drawing and the test drawings.
put("svg", "pack_" + regions[0].stem + ".svg", first_entry(svgs / regions[0].parent.parent.name / "SVG" / regions[0].name))
for s in sorted((root / "tests/data").glob("*/*.svg")):
    put("svg", s.parent.name + "_" + s.name, s.read_bytes())

# PNGs: a recolour map and a line draft cut down to 24 pixels, in several PNG colour types.
recolor = sorted(testing.glob("*/Recolor/*.png"), key=lambda p: p.stat().st_size)[0]
line = sorted(testing.glob("*/LineDraft/*.png"), key=lambda p: p.stat().st_size)[0]
variants = [("rgba.png", ["PNG32:"]), ("rgb.png", ["PNG24:"]), ("palette.png", ["PNG8:"]),
            ("gray16.png", ["-colorspace", "Gray", "-depth", "16", "PNG:"]),
            ("interlaced.png", ["-interlace", "PNG", "PNG32:"])]
for source, tag in ((recolor, "recolor"), (line, "line")):
    for name, args in variants:
        out = corpus / "png" / (tag + "_" + name)
        out.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["convert", str(source), "-resize", "24x24"] + args[:-1] + [args[-1] + str(out)], check=True)

# Catalogue-side texts the date parser and Base64 meet.
put("date", "clear_cache_date.txt", (merged / "ClearCacheDate.txt").read_bytes())
for i, text in enumerate(["2024-03-05 07:08:09", "2024/03/05", "03/05/2024 07:08:09", "\ufeff 2024-03-05T07:08 ",
                          "9999-12-31 23:59:59", "0001-01-01"]):
    put("date", "date%d.txt" % i, text)
for i, raw in enumerate([b"", b"\x09", b"\xff\x00", b"\x01\x02\x03", bytes(range(40))]):
    put("base64", "b%d.txt" % i, base64.b64encode(raw))
put("base64", "mask.txt", doc["PartsList"][0]["Base64Str"])

# Progress documents.
put("progress", "keys_in_another_order.json", (root / "tests/data/progress/keys_in_another_order.json").read_bytes())
put("progress", "written.json",
    '{"AlbumName":"\\u732B","TextureInfoName":"owl_moon","TextureInfoFolderName":"Album10",'
    '"ColoringProgress":"57%","NumberOfPrompts":3,"StorageTime":"2024-03-05 07:08:09",'
    '"List_HistoricalColoring":[3,1,2],"IsPureVector":false,"IsLoad":true}')

# CSV tables.
put("csv", "Localization.csv", (root / "resources/Localization/Localization.csv").read_bytes())
put("csv", "table.csv", (root / "tests/data/templates/Texts/table.csv").read_bytes())
put("csv", "endings.csv", "Key,A,B\r\nk1,one,two\rk2, ,\n\xef\xbb\xbfk3,x\n")

# Album catalogues: the built-in one, the pack's, and an album's picture list.
put("catalogue", "album_config.json", (album / "album_config.json").read_bytes())
put("catalogue", "pack_album_config.json", (merged / "Testing" / "album_config.json").read_bytes())
put("catalogue", "images.json", (album / "Album10" / "images.json").read_bytes())
put("catalogue", "duplicates.json", '{"AlbumCategory": [{"name": "A", "folder": "Album1"}, {"name": "A", "folder": "x"},'
    ' {"name": "\\u732B", "folder": ""}]}')

# Templates: the built-in scenes and prefabs, the test templates, and one of UI components.
for t in sorted((root / "resources").glob("*/*.json")) + sorted((root / "tests/data/templates").glob("*/*.json")):
    put("template", t.parent.name + "_" + t.name, t.read_bytes())
put("template", "ui.json", json.dumps({
    "name": "Root", "components": [{"type": "Canvas"}, {"type": "CanvasGroup", "alpha": 0.5}],
    "children": [
        {"name": "List", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         "components": [{"type": "Image", "color": "#ff000080"}, {"type": "RectMask"},
                        {"type": "ScrollRect", "content": "@List/Content", "vertical": True},
                        {"type": "VerticalLayoutGroup", "spacing": 4}],
         "children": [{"name": "Content", "components": [{"type": "ContentSizeFitter"}]}]},
        {"name": "Label", "active": False, "components": [{"type": "Text", "text": "x", "fontSize": 30},
                                                           {"type": "Button", "targetGraphic": "@Label"}]}]}))

# Advert configuration: the pack's document, one turning everything on, and near misses.
configads = (merged / "Testing" / "configads.json").read_bytes()
put("adsstate", "configads.json", configads)
on = json.loads(configads)
on["isHasAd"] = {key: True for key in on["isHasAd"]}
put("adsstate", "all_on.json", json.dumps(on))
put("adsstate", "flag_not_boolean.json", '{"isHasAd": {"oppoAds1": 1, "isFirstDay": "false"}, "extra": [null]}')
put("adsstate", "no_first_day.json", '{"isHasAd": {"oppoAds1": true, "vivoAds1": false}}')

# Picture lists: an album's list, NUL, the recommendation list (which names some of its pictures).
recommendation = (album / "Album9" / "images.json").read_bytes()
lists = sorted((p for p in testing.glob("Album*/images.json") if p.parent.name != "Album9"),
               key=lambda p: p.stat().st_size)
for images in lists[-2:]:
    put("picture_lists", images.parent.name + "_with_recommendations.bin", images.read_bytes() + b"\0" + recommendation)
put("picture_lists", "new_first.bin",
    '{"TextureItems": [{"name": "A", "isLock": false, "isNew": false}, {"name": "B", "isLock": true, "isNew": true},'
    ' {"name": "C", "isLock": false, "isNew": true, "isPureVector": true}, {"name": "A", "isLock": 1, "isNew": 0},'
    ' {"name": "D", "isLock": false, "isNew": false, "isLoad": false}]}\0'
    '{"TextureItems": [{"name": "owl", "isLock": false, "isNew": false, "isLoad": true},'
    ' {"name": "C", "isLock": true, "isNew": false}, {"name": "fern", "isLock": false, "isNew": true}]}')
put("picture_lists", "stops_at_bad_entry.bin",
    '{"TextureItems": [{"name": "A", "isLock": false, "isNew": false}, {"name": "B", "isNew": true}]}\0'
    '{"TextureItems": [{"name": "A", "isLock": false, "isNew": false}, {"isLock": false}]}')
