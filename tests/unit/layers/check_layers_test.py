"""scripts/check-layers passes on the tree and fails on each include planted against the order.

    check_layers_test.py CHECKER SOURCE_ROOT
"""
import contextlib
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

checker, source = sys.argv[1], sys.argv[2]
LAYERED = ["platform", "model", "content", "progress", "tools", "import", "app", "gallery", "game", "completion",
           "main"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

# (file to plant into, what it includes, caught?, words the report must hold)
CASES = [
    ("model/Part.h", "app/services/GlobalControl.h", True, "a higher layer (model may not see app)"),
    ("platform/render.h", "model/TextureInfo.h", True, "a higher layer (platform may not see model)"),
    ("content/Album.h", "progress/HistoricalObject.h", True, "a layer beside it (content may not see progress)"),
    ("progress/HistoricalManager.cpp", "app/LoadingItem.h", True, "a higher layer (progress may not see app)"),
    ("game/GamePanelSetup.cpp", "gallery/TextureItem.h", True, "a layer beside it (game may not see gallery)"),
    ("app/BasePanel.cpp", "gallery/SelectionPanel.h", True, "a higher layer (app may not see gallery)"),
    ("tools/pack/Picture.cpp", "content/Album.h", True, "a layer beside it (tools/pack may not see content)"),
    ("import/Regions.cpp", "app/AudioManager.h", True, "a higher layer (import may not see app)"),
    ("tools/sprite/SpriteDrawing.cpp", "tools/pack/Artwork.h", True, "a layer beside it (tools/sprite may not see tools/pack)"),
    ("completion/CompletedPanel.cpp", "gallery/TextureItem.h", True, "a layer beside it (completion may not see gallery)"),
    # Downward and within the tool: fine.
    ("main/start/StartApp.cpp", "game/GamePanel.h", False, ""),
    ("gallery/TextureItem.cpp", "model/Part.h", False, ""),
    ("import/Regions.cpp", "tools/pack/Picture.h", False, ""),
    ("tools/pack/Picture.cpp", "import/PhotoImport.h", False, ""),
]

# An allowance names one file and one header: planted together they pass, the same header
# in another file of that folder, or another header of that layer in the file, does not.
ALLOWANCE = ("completion/CompletedPanelNextPicture.cpp", "gallery/TextureItem.h")
ALLOWANCE_CASES = [
    ("completion/CompletedPanelNextPicture.cpp", "gallery/TextureItem.h", False),
    ("completion/CompletedPanel.cpp", "gallery/TextureItem.h", True),
    ("completion/CompletedPanelNextPicture.cpp", "gallery/SelectionPanel.h", True),
]

failures = []


@contextlib.contextmanager
def planted(root, target, include):
    """The file with an include after its own first line (so it has a known number: 2), restored after."""
    path = os.path.join(root, target)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    lines = original.split("\n")
    lines.insert(1, f'#include "{include}"')
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    try:
        yield
    finally:
        with open(path, "w", encoding="utf-8") as f:
            f.write(original)


def check(root):
    run = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


code, out = check(source)
if code != 0:
    failures.append("the tree itself breaks the order:\n" + out)

with tempfile.TemporaryDirectory() as tmp:
    copy = os.path.join(tmp, "tree")
    for top in LAYERED:
        for dirpath, _, filenames in os.walk(os.path.join(source, top)):
            for name in filenames:
                if name.endswith(SOURCE_SUFFIXES):
                    rel = os.path.relpath(os.path.join(dirpath, name), source)
                    os.makedirs(os.path.join(copy, os.path.dirname(rel)), exist_ok=True)
                    shutil.copyfile(os.path.join(source, rel), os.path.join(copy, rel))
    code, out = check(copy)
    if code != 0:
        failures.append("the copy of the tree breaks the order:\n" + out)

    for target, include, caught, words in CASES:
        with planted(copy, target, include):
            code, out = check(copy)
        expected_line = f"{target}:2: includes {include}, {words}"
        if caught and (code != 1 or expected_line not in out):
            failures.append(f"{target} including {include} was not reported as expected "
                            f"(exit {code}, wanted '{expected_line}'):\n{out}")
        if not caught and code != 0:
            failures.append(f"{target} including {include} was reported although it follows the order:\n{out}")

    # The allowance list, as a maintainer would extend it, on the same copy (all plants removed).
    loader = importlib.machinery.SourceFileLoader("check_layers", checker)
    spec = importlib.util.spec_from_loader("check_layers", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    module.ALLOWED = {ALLOWANCE}
    for target, include, caught in ALLOWANCE_CASES:
        with planted(copy, target, include):
            found = module.problems(copy)
        reported = any(line.startswith(f"{target}:2: includes {include},") for line in found)
        if reported != caught:
            failures.append(f"with {ALLOWANCE} allowed, {target} including {include} was "
                            f"{'not ' if caught else ''}reported:\n" + "\n".join(found))

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
