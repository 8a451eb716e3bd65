#!/usr/bin/env python3
"""Fails when the code looks up a text key that a language file of Config/Strings/ lacks.

A key missing from a language file shows on screen as the raw key ("GROUPING_WILL_BE_TURNED_ON")
in every language but the ones that define it. The code looks texts up through a call named
`text` (`text(texts, "KEY")` in the screens, `texts.text("KEY")` elsewhere); every whole key
written as a literal in such a call must be in every language file. Keys built at run time
("ERROR_CODE_" + code) and keys kept in tables are left to the tests of their owners.

Usage: check-text-keys.py [ROOT]   (ROOT defaults to the repository holding this script)
       check-text-keys.py --self-test   (plants a lookup of a missing key and expects a failure)
"""

import json
import os
import re
import sys
import tempfile

CALL = re.compile(r"\btext\s*\(")
# A key literal in the arguments, but for one joined to more text ("ERROR_CODE_" + code).
KEY = re.compile(r'"([A-Z][A-Z0-9_]*)"(?!\s*\+)')


def call_arguments(code, start):
    """The text between the parenthesis at `start` and the one that closes it."""
    depth = 0
    for index in range(start, len(code)):
        if code[index] == "(":
            depth += 1
        elif code[index] == ")":
            depth -= 1
            if depth == 0:
                return code[start + 1:index]
        elif code[index] == ";":
            break
    return ""


def used_keys(src):
    keys = {}
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as source:
                code = source.read()
            for call in CALL.finditer(code):
                arguments = call_arguments(code, call.end() - 1)
                for key in KEY.finditer(arguments):
                    if re.search(r"\+\s*$", arguments[:key.start()]):
                        continue
                    line = code.count("\n", 0, call.start()) + 1
                    keys.setdefault(key.group(1), f"{os.path.relpath(path, src)}:{line}")
    return keys


def missing_keys(root):
    strings = os.path.join(root, "Config", "Strings")
    keys = used_keys(os.path.join(root, "src"))
    faults = []
    for name in sorted(os.listdir(strings)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(strings, name), encoding="utf-8") as table:
            defined = json.load(table)
        for key, where in sorted(keys.items()):
            if key not in defined:
                faults.append(f"{name}: no text for {key} (looked up at src/{where})")
    return keys, faults


def self_test():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "src", "Maps"))
        os.makedirs(os.path.join(root, "Config", "Strings"))
        with open(os.path.join(root, "src", "Maps", "Alert.cpp"), "w", encoding="utf-8") as code:
            code.write('auto a = text(*dependencies_.texts, "KNOWN");\n'
                       'auto b = texts.text("ONLY_EN");\n'
                       'auto c = texts.text("ERROR_CODE_" + std::to_string(code));\n'
                       'auto d = text(texts, "IN_NO_FILE");\n'
                       'auto e = text(texts, on ? "KNOWN" : "OFF_IN_NO_FILE");\n')
        for lang, table in (("en", {"KNOWN": "Known", "ONLY_EN": "Only"}), ("ru", {"KNOWN": "Известно"})):
            with open(os.path.join(root, "Config", "Strings", f"{lang}.json"), "w", encoding="utf-8") as out:
                json.dump(table, out)
        keys, faults = missing_keys(root)
        expected = ["en.json: no text for IN_NO_FILE (looked up at src/Maps/Alert.cpp:4)",
                    "en.json: no text for OFF_IN_NO_FILE (looked up at src/Maps/Alert.cpp:5)",
                    "ru.json: no text for IN_NO_FILE (looked up at src/Maps/Alert.cpp:4)",
                    "ru.json: no text for OFF_IN_NO_FILE (looked up at src/Maps/Alert.cpp:5)",
                    "ru.json: no text for ONLY_EN (looked up at src/Maps/Alert.cpp:2)"]
        if sorted(keys) != ["IN_NO_FILE", "KNOWN", "OFF_IN_NO_FILE", "ONLY_EN"] or faults != expected:
            print("self-test failed:", sorted(keys), faults)
            return 1
    print("self-test: a key missing from a language file is refused")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    keys, faults = missing_keys(root)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"text keys: every language file has the {len(keys)} keys the code looks up")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
