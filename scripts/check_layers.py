#!/usr/bin/env python3
"""Checks that every source folder includes only its own layer's folder and lower layers.

Usage: check_layers.py [SOURCE_ROOT]

Each product folder is one library, linked only downward; this check keeps the includes the
same way, since the compiler would accept an upward include through the shared include root. It
reads every `#include "folder/..."` (or `<folder/...>`) of every .h and .cpp file in the product folders and fails,
naming the file, the line and both layers, on an include of a higher layer or of another folder
of the same layer (folders on one layer do not know each other), and on a header a folder must
not use although its layer is lower (NOT_FOR). tools/, tests/, bench/ and fuzz/ may include
anything and are not checked.
"""

import pathlib
import re
import sys

# Lowest first. Folders on one line share a layer and must not include each other.
LAYERS = [
    ["support"],
    ["core", "stats"],
    ["config", "access"],
    ["sensorlink"],
    ["station"],
    ["recording"],
    ["publish", "print", "plant", "review"],
    ["startup"],
    ["ui", "review_ui"],
    ["app"],
]

# Headers below a folder's layer that it still must not include. The links talk to wires only:
# what they have to tell goes up through callbacks, never to the front end directly.
NOT_FOR = {
    "sensorlink": {"core/station_view.h": "the links show nothing; they report to the layers above"},
}

LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](([^<>"/]+)/[^<>"]*)[>"]')


def describe(folder):
    return f"{folder} (layer {LEVEL[folder]})"


def check(root):
    faults = []
    for folder in LEVEL:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header, target = match.group(1), match.group(2)
                if header in NOT_FOR.get(folder, {}):
                    faults.append(f"{path.relative_to(root)}:{number}: {folder} must not include "
                                  f"{header} ({NOT_FOR[folder][header]}): {line.strip()}")
                    continue
                if target not in LEVEL or target == folder:
                    continue
                if LEVEL[target] >= LEVEL[folder]:
                    kind = "upward" if LEVEL[target] > LEVEL[folder] else "sideways"
                    faults.append(
                        f"{path.relative_to(root)}:{number}: {kind} include: "
                        f"{describe(folder)} includes {describe(target)}: {line.strip()}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    missing = [folder for folder in LEVEL if not (root / folder).is_dir()]
    if len(missing) == len(LEVEL):
        print(f"check_layers: no source folders under {root}", file=sys.stderr)
        return 2
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} include(s) against the layer order")
        return 1
    print("check_layers: every include points down the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
