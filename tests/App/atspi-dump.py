#!/usr/bin/env python3
"""Prints, as JSON, what a screen reader meets in one running program: its AT-SPI tree.

Usage: atspi-dump.py PID [--press NAME]
Each object: role, name, description, states, actions and (only under an object that is
showing) children. With --press, first does the press action of the first showing list item
whose name starts with NAME, as a screen reader's Enter does (exits 3 when there is none).
Exits 2 when no program of that process is on the accessibility bus.
"""
import json
import sys
import time

import pyatspi

STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SELECTABLE: "selectable",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_EXPANDABLE: "expandable",
    pyatspi.STATE_EXPANDED: "expanded",
    pyatspi.STATE_CHECKABLE: "checkable",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_ENABLED: "enabled",
}


def describe(node, depth):
    states = node.getState()
    entry = {
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": [word for state, word in STATES.items() if states.contains(state)],
        "actions": [],
    }
    try:
        action = node.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    # A hidden part of the window is no part of what a user meets; the application and its
    # windows are walked whatever they say.
    if depth < 2 or states.contains(pyatspi.STATE_SHOWING):
        entry["children"] = [describe(child, depth + 1) for child in node if child is not None]
    return entry


def press(node, name, depth=0):
    """Presses the first showing list item under `node` whose name starts with `name`."""
    states = node.getState()
    if node.getRole() == pyatspi.ROLE_LIST_ITEM and (node.name or "").startswith(name):
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i).lower() == "press":
                return action.doAction(i)
    if depth < 2 or states.contains(pyatspi.STATE_SHOWING):
        for child in node:
            if child is not None and press(child, name, depth + 1):
                return True
    return False


def program_of(pid):
    """The program of the process on the bus; it registers a moment after its bridge starts,
    later on a busy machine, so it is looked for until a generous deadline."""
    deadline = time.monotonic() + 60
    while True:
        for program in pyatspi.Registry.getDesktop(0):
            if program is not None and program.get_process_id() == pid:
                return program
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def main():
    pid = int(sys.argv[1])
    pressed = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--press" else None
    program = program_of(pid)
    if program is None:
        print(f"no program of process {pid} on the accessibility bus", file=sys.stderr)
        return 2
    if pressed is not None and not press(program, pressed):
        print(f"no list item named {pressed!r} to press", file=sys.stderr)
        return 3
    json.dump(describe(program, 0), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
