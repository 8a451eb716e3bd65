#!/usr/bin/env python3
"""Fails when a source includes a header of a layer above its own, or of another feature's screens.

The core is a stack of libraries (src/CMakeLists.txt builds them), each linking only the ones
below it. A file's layer follows from its folder:

    0 base      src/Base/
    1 platform  src/Platform/ except src/Platform/Qt/
    2 model     src/Models/
    3 network   src/Network/
    4 storage   src/Storage/
    5 services  every other src/<Folder>/ outside a Views/ folder
    6 ui        src/Commons/Views/ and src/Platform/Qt/ (the Qt kit)
    7 views     src/<Subsystem>/Views/
    8 app       src/App/

A file may include headers of its own layer and of the layers below. Two more rules:
- sideways: the screens of one subsystem (src/<A>/Views/) never include those of another
  (src/<B>/Views/); screens reach each other through routers that the app wires. The app's
  own screens (src/App/Views/, the shell) stand above every feature's and may include them;
- the layers below the ui never include a Qt header.

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository holding this script)
       check-layers.py --self-test   (plants faults in a scratch tree and expects each to fail)
"""

import os
import re
import sys
import tempfile

LAYERS = ["base", "platform", "model", "network", "storage", "services", "ui", "views", "app"]
FIXED = {"Base": "base", "Platform": "platform", "Models": "model", "Network": "network", "Storage": "storage",
         "App": "app"}
UI_FOLDERS = ("Commons/Views", "Platform/Qt")
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"^Q[A-Za-z]*(/|$)")


def layer_of(path):
    """The layer of a path relative to src/, and the subsystem of its screens (or None)."""
    parts = path.split("/")
    if len(parts) < 2:
        return None, None
    folder = parts[0]
    if "/".join(parts[:2]) in UI_FOLDERS:
        return "ui", None
    if "Views" in parts[1:-1]:
        return ("app" if folder == "App" else "views"), folder
    return FIXED.get(folder, "services"), None


def resolve(src, including, name):
    """The included file relative to src/: beside the including file first, then from src/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(src, beside)):
        return beside
    if os.path.isfile(os.path.join(src, name)):
        return os.path.normpath(name)
    return None


def check(root):
    src = os.path.join(root, "src")
    faults = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            layer, screens = layer_of(path)
            if layer is None:
                continue
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as file:
                for number, line in enumerate(file, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, included = match.groups()
                    where = f"src/{path}:{number}"
                    if kind == "<":
                        if QT_HEADER.match(included) and LAYERS.index(layer) < LAYERS.index("ui"):
                            faults.append(f"{where}: the {layer} layer includes the Qt header <{included}>")
                        continue
                    target = resolve(src, path, included)
                    if target is None:
                        continue
                    target_layer, target_screens = layer_of(target)
                    if target_layer is None:
                        continue
                    if LAYERS.index(target_layer) > LAYERS.index(layer):
                        faults.append(f'{where}: the {layer} layer includes "{included}" of the {target_layer} '
                                      "layer above it")
                    elif target_screens and screens and target_screens != screens and screens != "App":
                        faults.append(f'{where}: the {screens} screens include "{included}" of the '
                                      f"{target_screens} screens beside them")
    return faults


def self_test():
    planted = [
        ("Base/Low.hpp", '#include "Network/High.hpp"\n', "upward"),
        ("Models/Low.hpp", '#include "Storage/High.hpp"\n', "upward"),
        ("Network/Low.cpp", '#include "Session/High.hpp"\n', "upward"),
        ("Commons/Low.hpp", '#include "Commons/Views/High.hpp"\n', "upward"),
        ("Commons/Views/Low.cpp", '#include "History/Views/High.hpp"\n', "upward"),
        ("Maps/Views/Low.cpp", '#include "History/Views/High.hpp"\n', "sideways"),
        ("Session/Views/Low.cpp", '#include "App/Views/High.hpp"\n', "upward"),
        ("Storage/Low.cpp", "#include <QString>\n", "Qt"),
    ]
    allowed = [
        ("Network/Ok.cpp", '#include "Models/Ok.hpp"\n#include "Base/Ok.hpp"\n'),
        ("History/Views/Ok.cpp", '#include "History/Views/Ok.hpp"\n#include "Commons/Views/Ok.hpp"\n'
                                 '#include "History/Ok.hpp"\n#include <QWidget>\n'),
        ("App/Ok.cpp", '#include "History/Views/Ok.hpp"\n'),
        ("App/Views/Ok.cpp", '#include "Session/Views/Ok.hpp"\n'),
    ]
    failures = 0
    for including, text, kind in planted:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, [(including, text)] + allowed)
            faults = check(root)
            if len(faults) != 1:
                print(f"self-test: the {kind} include in {including} gave {faults or 'no fault'}")
                failures += 1
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, allowed)
        if check(root):
            print(f"self-test: allowed includes were refused: {check(root)}")
            failures += 1
    print("self-test " + ("failed" if failures else f"passed: {len(planted)} planted includes refused"))
    return 1 if failures else 0


def write_tree(root, files):
    for path, text in files:
        names = [path] + [m.group(2) for m in map(INCLUDE.match, text.splitlines()) if m and m.group(1) == '"']
        for name in names:
            full = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            if not os.path.exists(full):
                open(full, "w").close()
        with open(os.path.join(root, "src", path), "w") as file:
            file.write(text)


def main(arguments):
    if arguments[:1] == ["--self-test"]:
        return self_test()
    root = arguments[0] if arguments else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} includes break the layers (see tools/check-layers.py for the table)")
        return 1
    print("layers: every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
