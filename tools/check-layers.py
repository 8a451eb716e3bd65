#!/usr/bin/env python3
"""Fails when the include lines of src/ break the order of the layers or of the folders.

The code is a stack of libraries (src/CMakeLists.txt builds them), each linking only the ones
below it. A file's layer follows from its folder:

    0 base      src/Base/
    1 platform  src/Platform/ except src/Platform/Qt/
    2 model     src/Models/
    3 network   src/Network/
    4 storage   src/Storage/
    5 services  every other src/<Feature>/ outside a Views/ folder
    6 app       src/App/ outside Views/ (the composition root, Qt-free)
    7 ui        src/Commons/Views/ and src/Platform/Qt/ (the Qt kit)
    8 views     src/<Feature>/Views/
    9 shell     src/App/Views/
   10 program   src/main.cpp, above every folder (the app keeps its main with the shell)

A file may include headers of its own layer and of the layers below, except that the kit and the
screens never include the app layer (fleet_ui and fleet_views do not link fleet_app; the shell
brings them together). Five more rules hold:
- kit: the kit includes no feature's code but the Qt-free half of the kit (src/Commons/);
- sideways: a feature (src/<A>/ and its screens src/<A>/Views/) includes the Qt-free code of
  another feature src/<B>/ only when FEATURE_DEPENDENCIES below says A uses B; the screens of
  one feature never include those of another (they reach each other through routers that the
  app wires);
- folders: the folders (src/<Dir>/ and src/<Dir>/Views/ count apart, src/Platform/Qt/ too)
  never include one another in a circle;
- Qt: only src/<Dir>/Views/, src/Platform/Qt/ and src/main.cpp include a Qt header;
- the table of feature dependencies is itself free of circles.

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository holding this script)
       check-layers.py --self-test   (plants faults in a scratch tree and expects each to fail)
"""

import os
import re
import sys
import tempfile

# Which other features' Qt-free code a feature (its services and its screens) may include.
# A feature that is not listed includes no other feature. Keep it short and free of circles:
# a type two features share goes down to src/Models/, and a call back up becomes a small
# interface or a function the composition root (src/App/AppServices) fills in.
FEATURE_DEPENDENCIES = {
    "Commands": ("Commons", "Monitoring"),  # the banner states; the live fleet's units
    "Dashboard": ("Monitoring",),  # the live fleet's units
    # the zone data reader and the geocoder; the map module and the item action sheet it opens
    "Geofences": ("Commons", "Maps", "Monitoring", "Units"),
    "Help": ("Commons", "Settings"),  # the kit's screens; the cloud store of the rating feedback
    "History": ("Commons", "Monitoring", "Reports"),
    "Reports": ("Monitoring",),  # the live fleet's units and groups for the object choice
    "Maps": ("Monitoring", "Settings"),
    # the event position of a message; the links of a text; the subscription of a rule's units
    "Notifications": ("Maps", "Monitoring", "Units"),
    "Session": ("Commons", "Maps", "Monitoring", "Settings"),  # the sign-in sets them up
    "Units": ("Commons", "Monitoring", "Settings"),
    # the banner states; the command templates; the days of the zone; the unit's map; the live fleet's units
    "Video": ("Commons", "Commands", "History", "Maps", "Monitoring"),
}
# The kit (src/Commons/Views/, src/Platform/Qt/) knows no feature: its cells take the kit's own
# view models, and a cell that shows a feature's type lives in that feature's Views/ folder.
KIT_DEPENDENCIES = ("Commons",)  # the kit's Qt-free half: view states, layouts, row models

LAYERS = ["base", "platform", "model", "network", "storage", "services", "app", "ui", "views", "shell",
          "program"]
FIXED = {"Base": "base", "Platform": "platform", "Models": "model", "Network": "network", "Storage": "storage",
         "App": "app"}
UI_FOLDERS = ("Commons/Views", "Platform/Qt")
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"^Q[A-Za-z]*(/|\.h$|$)")


class Place:
    """Where a file under src/ sits: its layer, its folder node, and the feature it belongs to."""

    def __init__(self, path):
        parts = path.split("/")
        self.valid = len(parts) >= 2 or path == "main.cpp"
        if not self.valid:
            return
        top = parts[0]
        in_views = "Views" in parts[1:-1]
        self.feature = None
        if path == "main.cpp":
            self.layer, self.folder = "program", "main.cpp"
        elif "/".join(parts[:2]) in UI_FOLDERS:
            self.layer, self.folder = "ui", "/".join(parts[:2])
        elif in_views:
            self.layer = "shell" if top == "App" else "views"
            self.folder = top + "/Views"
            self.feature = None if top == "App" else top
        else:
            self.layer, self.folder = FIXED.get(top, "services"), top
            if self.layer == "services":
                self.feature = top
        self.screens = in_views and self.layer == "views"
        # Qt headers belong to the kit, the screens, the shell and the program.
        self.may_use_qt = LAYERS.index(self.layer) >= LAYERS.index("ui")

    def rank(self):
        return LAYERS.index(self.layer)


def resolve(src, including, name):
    """The included file relative to src/: beside the including file first, then from src/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(src, beside)):
        return beside
    if os.path.isfile(os.path.join(src, name)):
        return os.path.normpath(name)
    return None


def cycles(edges):
    """The circles of a graph {node: {node: example}}, each as its sorted list of nodes."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(edges.get(node, {})):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            group = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                group.append(other)
                if other == node:
                    break
            if len(group) > 1 or node in edges.get(node, {}):
                found.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def check(root, dependencies=None):
    dependencies = FEATURE_DEPENDENCIES if dependencies is None else dependencies
    src = os.path.join(root, "src")
    faults = []
    table = {feature: {used: "declared" for used in uses} for feature, uses in dependencies.items()}
    for group in cycles(table):
        faults.append(f"tools/check-layers.py: the feature table runs in a circle through {', '.join(group)}")
    edges = {}
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            place = Place(path)
            if not place.valid:
                continue
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as file:
                for number, line in enumerate(file, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, included = match.groups()
                    where = f"src/{path}:{number}"
                    if kind == "<":
                        if QT_HEADER.match(included) and not place.may_use_qt:
                            faults.append(f"{where}: the Qt header <{included}> outside Views/, Platform/Qt/ "
                                          "and main")
                        continue
                    target_path = resolve(src, path, included)
                    if target_path is None:
                        continue
                    target = Place(target_path)
                    if not target.valid:
                        continue
                    if target.folder != place.folder:
                        edges.setdefault(place.folder, {}).setdefault(target.folder, f'{where} includes "{included}"')
                    fault = include_fault(place, target, dependencies)
                    if fault:
                        faults.append(f'{where}: {fault} "{included}"')
    for group in cycles(edges):
        members = set(group)
        links = [f"{a} -> {b} ({edges[a][b]})" for a in group for b in sorted(edges[a]) if b in members]
        faults.append(f"the folders {', '.join(group)} include one another in a circle: " + "; ".join(links))
    return faults


def include_fault(place, target, dependencies):
    """Why including a file at `target` from one at `place` breaks a rule, or None."""
    if target.rank() > place.rank() or (target.layer == "app" and place.layer in ("ui", "views")):
        return f"the {place.layer} layer includes, from the {target.layer} layer above it or beside it,"
    if place.layer == "ui" and target.feature and target.feature not in KIT_DEPENDENCIES:
        return f"the kit includes the feature {target.feature}:"
    if target.screens and place.screens and target.feature != place.feature:
        return f"the {place.feature} screens include the {target.feature} screens beside them:"
    if (place.feature and target.feature and target.layer == "services" and target.feature != place.feature
            and target.feature not in dependencies.get(place.feature, ())):
        return (f"{place.feature} includes the feature {target.feature}, which FEATURE_DEPENDENCIES does not "
                "give it:")
    return None


def self_test():
    # Each planted include, with the kinds of fault it must raise (one fault per kind). An upward
    # include where the tree already includes the other way also closes a circle.
    planted = [
        ("Base/Low.hpp", '#include "Network/High.hpp"\n', ["upward", "circle"]),
        ("Models/Low.hpp", '#include "Storage/High.hpp"\n', ["upward"]),
        ("Network/Low.cpp", '#include "Session/High.hpp"\n', ["upward"]),
        ("Commons/Low.hpp", '#include "Commons/Views/High.hpp"\n', ["upward", "circle"]),
        ("App/Low.cpp", '#include "Commons/Views/High.hpp"\n', ["upward"]),
        ("Commons/Views/Low.cpp", '#include "App/High.hpp"\n', ["upward"]),
        ("History/Views/Low.cpp", '#include "App/Ok.hpp"\n', ["upward"]),
        ("Commons/Views/Low.cpp", '#include "History/Views/High.hpp"\n', ["upward", "circle"]),
        ("Commons/Views/Low.cpp", '#include "Settings/High.hpp"\n', ["kit"]),
        ("Platform/Qt/Low.cpp", '#include "Maps/High.hpp"\n', ["kit"]),
        ("Maps/Views/Low.cpp", '#include "History/Views/High.hpp"\n', ["sideways"]),
        ("Maps/Low.cpp", '#include "History/High.hpp"\n', ["sideways"]),
        ("Maps/Views/Low.cpp", '#include "History/High.hpp"\n', ["sideways"]),
        # Maps may use Monitoring, so Monitoring using Maps is sideways and closes a circle.
        ("Monitoring/Low.cpp", '#include "Maps/Ok.hpp"\n', ["sideways", "circle"]),
        # Both halves of the kit are one layer: only the folder graph sees this one.
        ("Platform/Qt/Low.cpp", '#include "Commons/Views/Ok.hpp"\n', ["circle"]),
        ("Storage/Low.cpp", "#include <QString>\n", ["Qt"]),
        ("Commons/Low.cpp", "#include <QtCore/QObject>\n", ["Qt"]),
        ("App/Low.cpp", "#include <QWidget>\n", ["Qt"]),
        ("App/main.cpp", "#include <QApplication>\n", ["Qt"]),  # the program's place is src/main.cpp
    ]
    allowed = [
        ("Network/Ok.cpp", '#include "Models/Ok.hpp"\n#include "Base/Ok.hpp"\n'),
        ("Maps/Ok.cpp", '#include "Maps/Ok.hpp"\n#include "Monitoring/Ok.hpp"\n#include "Storage/Ok.hpp"\n'),
        ("Maps/Views/Ok.cpp", '#include "Maps/Ok.hpp"\n#include "Monitoring/Ok.hpp"\n'
                              '#include "Commons/Views/Ok.hpp"\n#include <QWidget>\n'),
        ("History/Views/Ok.cpp", '#include "History/Views/Ok.hpp"\n#include "Commons/Views/Ok.hpp"\n'
                                 '#include "History/Ok.hpp"\n#include <QWidget>\n'),
        ("Commons/Views/Ok.cpp", '#include "Platform/Qt/Ok.hpp"\n#include "Commons/Ok.hpp"\n'),
        ("App/Ok.cpp", '#include "History/Ok.hpp"\n#include "Session/Ok.hpp"\n'),
        ("App/Views/Ok.cpp", '#include "History/Views/Ok.hpp"\n#include "App/Ok.hpp"\n'),
        ("main.cpp", '#include "App/Views/Ok.hpp"\n#include <QApplication>\n'),
    ]
    words = {"upward": "above it", "sideways": "beside them|does not give it", "circle": "in a circle",
             "kit": "the kit includes", "Qt": "the Qt header"}
    failures = 0
    for including, text, kinds in planted:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, [(including, text)] + allowed)
            faults = check(root)
            seen = sorted(kind for kind in kinds for fault in faults if re.search(words[kind], fault))
            if len(faults) != len(kinds) or seen != sorted(kinds):
                print(f"self-test: {text.strip()} in {including} should give {kinds}, gave {faults or 'no fault'}")
                failures += 1
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, allowed)
        if check(root):
            print(f"self-test: allowed includes were refused: {check(root)}")
            failures += 1
        circular = dict(FEATURE_DEPENDENCIES, Monitoring=("Maps",))
        if not any("feature table" in fault for fault in check(root, circular)):
            print("self-test: a feature table with a circle was taken")
            failures += 1
    print("self-test " + ("failed" if failures else f"passed: {len(planted)} planted includes and a circular table "
                                                    "refused"))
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
        print(f"{len(faults)} includes break the layers or the folder order (see tools/check-layers.py)")
        return 1
    print("layers: every include runs downward, and the folders include one another in one order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
