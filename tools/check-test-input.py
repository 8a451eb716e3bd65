#!/usr/bin/env python3
"""Fails when a widget test delivers input other than as the window system does.

A test of the screens (every file under tests/App/ and tests/<Dir>/Views/) drives them through
tests/WindowInput.hpp: a pointer event goes to a top-level window at a point and Qt picks the
widget under it, a key goes to the window that has the focus. A test that posts to a widget it
chose, or calls what a click would call, passes while a real pointer or keyboard fails, so these
are refused there:
- input: a QTest mouse, key or touch function (`QTest::mouseClick`, `QTest::keyClick`, …), and
  `sendEvent`/`postEvent` of an input event (mouse, key, wheel, context menu, touch, tablet,
  hover, focus, shortcut); only tests/WindowInput.cpp calls them;
- stand-in: `setFocus(`, `setCurrentRow(`, `chooseRow(`, `->tap(`, `.click()`, `->click()`,
  `trigger()`, `animateClick(` and `QAction::activate`, which stand in for a user's click or
  keys (a user focuses by a click or Tab);
- held: in the end-to-end cases (tests/App/*EndToEnd*), a local strong reference to a screen,
  prompt, alert, sheet or menu of the app (a `std::shared_ptr`, or what a function or accessor
  returning one gives: `top()`, `std::dynamic_pointer_cast`, `.lock()`, …) that still holds one
  when an input is delivered (a call of WindowInput.hpp's, KitInput.hpp's or the fixture's
  input functions, or of a function or lambda of the file that makes one). A local let go
  before the input (`.reset()`, `= nullptr`) is fine; find the screen again after it. A member
  of a fixture that holds one is refused wherever it is set to one of the app's screens (a
  screen the fixture makes itself, by `std::make_shared`, is the test's own).

A line may carry `// not user input: <why>` where a case tests the very call (a kit table's
`chooseRow`, which assistive technology calls): the line is then passed over. Nothing else is
passed over, the kit's own tests of one widget included: the kit's prompt that dropped what was
typed passed its tests because they typed into its field.

The files in tools/test-input-pending.txt still drive their widgets directly; each line there is
a file and how many places of it the check refuses. A listed file may have fewer (the list must
then be lowered to the new figure, so that it only shrinks) and never more; a file not listed
has none.

Usage: check-test-input.py [ROOT]   (ROOT defaults to the repository holding this script)
       check-test-input.py --self-test   (plants each fault in a scratch tree and expects it refused)
       check-test-input.py --lower   (lowers the figures of the pending list to what is left; never raises one)
"""

import os
import re
import sys
import tempfile

EXEMPT = "// not user input:"

INPUT_CALL = re.compile(
    r"\bQTest::(mouseClick|mousePress|mouseRelease|mouseMove|mouseDClick|mouseEvent|keyClick|keyClicks|keyPress|"
    r"keyRelease|keyEvent|keySequence|sendKeyEvent|simulateEvent|touchEvent|wheelEvent)\s*\(")
POSTED = re.compile(r"\b(sendEvent|postEvent|notify)\s*\(")
INPUT_EVENT = re.compile(
    r"\bQ(Mouse|Key|Wheel|ContextMenu|Touch|Tablet|Hover|Enter|Focus|Shortcut|NativeGesture|Gesture|SinglePoint|"
    r"Pointer|InputMethod)Event\b|\bQEvent::(MouseButton|MouseMove|Key|Wheel|ContextMenu|Touch|Tablet|Hover|Enter|"
    r"Leave|FocusIn|FocusOut|Shortcut|InputMethod)")
EVENT_VARIABLE = re.compile(
    r"\bQ(Mouse|Key|Wheel|ContextMenu|Touch|Tablet|Hover|Enter|Focus|Shortcut|NativeGesture|Gesture|SinglePoint|"
    r"Pointer|InputMethod)Event\s*[*&]?\s+(\w+)")
STAND_IN = re.compile(
    r"(\bsetFocus\s*\(|\bsetCurrentRow\s*\(|\bchooseRow\s*\(|(->|\.)tap\s*\(|(->|\.)click\s*\(\s*\)|"
    r"(->|\.)trigger\s*\(\s*\)|\banimateClick\s*\(|\bactivate\s*\(\s*QAction::)")

# What delivers input, from tests/WindowInput.hpp, tests/Commons/Views/KitInput.hpp and the
# end-to-end fixture; functions and lambdas of a file that call one of them deliver it too.
INPUT_FUNCTIONS = {
    "click", "rightClick", "doubleClick", "pressAndHold", "drag", "wheel", "hover", "press", "pressSequence",
    "type", "tabTo", "chooseMenuItem", "clickButton", "clickRow", "rightClickRow", "holdRow", "keyToRow",
    "typeInto", "answerPrompt", "answerAlert", "openTab", "openSettingsTab", "pressSettingsRow",
    "openAccountsFromSettings", "showMapTab",
}
# What gives a strong reference to one of the app's screens.
STRONG_SOURCES = re.compile(
    r"(dynamic_pointer_cast|static_pointer_cast|top|mainTabs|presentedViewController|presentingViewController|"
    r"selectedViewController|topViewController|webSignIn|tabAs|topAs|lock)\s*(<[^()]*>)?\s*\(\s*\)")
# The app's screens, prompts, alerts, sheets and menus, by the names of their types.
SCREEN_TYPE = re.compile(r"<\s*[\w:]*(ViewController|Controller|Sheet|Menu|Alert|Prompt|Screen)\s*>")
DECLARATION = re.compile(r"(?<![\w:>&*])(?:const\s+)?(auto|std::shared_ptr\s*<[^;=(){}]*>)\s+(\w+)\s*(=|\{|\(|;)")
FUNCTION = re.compile(r"(?:std::shared_ptr\s*<[^;={}]*>|[\w:<>,*&\s]+?)\s+(\w+)\s*\(([^;{}]*)\)\s*"
                      r"(?:const\s*)?(?:override\s*)?(?:noexcept\s*)?\{")
SHARED_RETURN = re.compile(r"std::shared_ptr\s*<[^;={}()]*>\s+(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?\{")
LAMBDA = re.compile(r"(?:const\s+)?auto\s+(\w+)\s*=\s*\[[^\]]*\]\s*(?:\([^)]*\))?[^{;]*\{")
PENDING = "tools/test-input-pending.txt"
FIXTURES = ("tests/App/AppEndToEndFixture.hpp", "tests/App/VideoEndToEndFixture.hpp")


def blank_text(code):
    """The code with its comments and the insides of its literals turned to spaces, lines kept."""
    out = []
    i = 0
    n = len(code)
    while i < n:
        if code.startswith("//", i):
            end = code.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif code.startswith("/*", i):
            end = code.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", code[i:end]))
            i = end
        elif code.startswith('R"', i) and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            open_paren = code.find("(", i)
            delimiter = code[i + 2:open_paren]
            end = code.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + re.sub(r"[^\n]", " ", code[i + 2:end]))
            i = end
        elif code[i] in "\"'":
            quote = code[i]
            j = i + 1
            while j < n and code[j] != quote and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            out.append(quote + " " * (j - i - 1) + quote)
            i = j + 1
        else:
            out.append(code[i])
            i += 1
    return "".join(out)[:n]


def closing_brace(code, start, depth=0):
    """The index of the brace that closes the block open at `start`, with `depth` braces open
    there already (none at the opening brace itself, one inside a block)."""
    for index in range(start, len(code)):
        if code[index] == "{":
            depth += 1
        elif code[index] == "}":
            depth -= 1
            if depth == 0:
                return index
    return len(code)


def statement_end(code, start):
    depth = 0
    for index in range(start, len(code)):
        if code[index] in "([{":
            depth += 1
        elif code[index] in ")]}":
            depth -= 1
            if depth < 0:
                return index
        elif code[index] == ";" and depth == 0:
            return index
    return len(code)


def line_of(code, index):
    return code.count("\n", 0, index) + 1


def exempt_lines(original):
    return {number for number, line in enumerate(original.splitlines(), 1) if EXEMPT in line}


def call_pattern(names):
    return re.compile(r"(?<![\w.>:])(" + "|".join(sorted(map(re.escape, names))) + r")\s*\(")


def last_call(expression):
    """The last link of the expression's chain of calls, its arguments left out: `b()` of
    `a(x)->b(y)`, `lock()` of `weak.lock()`; the whole expression when it is no chain."""
    kept = []
    depth = 0
    for character in expression.lstrip("= ({").rstrip():
        if character in "([{":
            if depth == 0:
                kept.append("(")
            depth += 1
        elif character in ")]}":
            depth -= 1
            if depth == 0:
                kept.append(")")
        elif depth == 0:
            kept.append(character)
    flat = re.sub(r"\s+", "", "".join(kept))
    return re.split(r"->|\.|::", flat)[-1] if not flat.endswith(">") else flat


def input_functions(codes):
    """The functions and lambdas of the files that deliver input, directly or through another."""
    bodies = []
    for code in codes:
        for pattern in (FUNCTION, LAMBDA):
            for match in pattern.finditer(code):
                open_brace = match.end() - 1
                bodies.append((match.group(1), code[open_brace:closing_brace(code, open_brace) + 1]))
    names = set(INPUT_FUNCTIONS)
    changed = True
    while changed:
        changed = False
        calls = call_pattern(names)
        for name, body in bodies:
            if name not in names and name not in ("if", "for", "while", "switch", "catch") and calls.search(body):
                names.add(name)
                changed = True
    return names


def shared_returning(codes):
    return {match.group(1) for code in codes for match in SHARED_RETURN.finditer(code)}


CLASS_OPENING = re.compile(r"\b(class|struct)\s+\w+[^;{}()]*\{")


def in_class_body(code, index):
    """Whether the innermost block open at `index` is the body of a class or a struct."""
    depth = 0
    for position in range(index - 1, -1, -1):
        if code[position] == "}":
            depth += 1
        elif code[position] == "{":
            if depth == 0:
                line_start = max(code.rfind(";", 0, position), code.rfind("}", 0, position),
                                 code.rfind("{", 0, position)) + 1
                return bool(CLASS_OPENING.search(code[line_start:position + 1]))
            depth -= 1
    return False


def held_member_faults(code, strong_functions, exempt):
    """A fixture's member that is set to one of the app's screens."""
    faults = []
    strong_calls = (re.compile(r"(" + "|".join(sorted(map(re.escape, strong_functions))) + r")\s*\(\s*\)")
                    if strong_functions else None)
    for match in DECLARATION.finditer(code):
        kind, name, opener = match.group(1), match.group(2), match.group(3)
        if opener != ";" or kind == "auto" or not SCREEN_TYPE.search(kind) or not in_class_body(code, match.start()):
            continue
        for assignment in re.finditer(r"(?<![\w.>:])" + re.escape(name) + r"\s*=(?!=)", code):
            end = statement_end(code, assignment.end())
            value = code[assignment.end():end]
            last = last_call(value)
            if "make_shared" in value or line_of(code, assignment.start()) in exempt:
                continue
            if STRONG_SOURCES.fullmatch(last) or (strong_calls and strong_calls.fullmatch(last)):
                faults.append((line_of(code, match.start()),
                               f"held: the member `{name}` keeps a strong reference to the app's screen (set at "
                               f"line {line_of(code, assignment.start())}); find it again at each use"))
                break
    return faults


def held_faults(code, inputs, strong_functions, exempt):
    faults = held_member_faults(code, strong_functions, exempt)
    calls = call_pattern(inputs)
    strong_calls = (re.compile(r"(" + "|".join(sorted(map(re.escape, strong_functions))) + r")\s*\(\s*\)")
                    if strong_functions else None)
    for match in DECLARATION.finditer(code):
        kind, name, opener = match.group(1), match.group(2), match.group(3)
        if name in ("operator",) or line_of(code, match.start()) in exempt:
            continue
        end = statement_end(code, match.end() - 1 if opener != ";" else match.end())
        initialiser = code[match.end() - 1:end] if opener != ";" else ""
        if kind == "auto":
            if initialiser.lstrip("= ").startswith("["):
                continue  # a lambda: an accessor, not a reference
            last = last_call(initialiser)
            strong = bool(STRONG_SOURCES.fullmatch(last) or (strong_calls and strong_calls.fullmatch(last)))
        else:
            strong = bool(SCREEN_TYPE.search(kind)) and "make_shared" not in initialiser
        if not strong:
            continue
        holding = opener != ";"
        block_end = closing_brace(code, end, 1)
        # A local declared in the condition of an `if`, `while` or `switch` lives as long as
        # that statement.
        condition = re.search(r"\b(if|while|switch)\s*\(\s*$", code[max(0, match.start() - 40):match.start()])
        if condition:
            close = statement_end(code, match.start())
            after = close + 1
            while after < len(code) and code[after].isspace():
                after += 1
            block_end = min(block_end, closing_brace(code, after) if code.startswith("{", after)
                            else statement_end(code, after))
        uses = re.compile(r"(?<![\w.>:])" + re.escape(name) +
                          r"\b(\s*\.\s*reset\s*\(\s*\)|\s*=(?!=)\s*(nullptr|\{\s*\})?)?")
        events = [(m.start(), "use", m) for m in uses.finditer(code, end, block_end)]
        events += [(m.start(), "input", m) for m in calls.finditer(code, end, block_end)]
        for position, what, found in sorted(events, key=lambda event: event[0]):
            if what == "use" and found.group(1):
                if ".reset" in found.group(1) or found.group(2):
                    holding = False
                else:
                    holding = True
            elif what == "input" and holding and line_of(code, position) not in exempt:
                faults.append((line_of(code, match.start()),
                               f"held: the local `{name}` keeps a strong reference to the app's screen across the "
                               f"input `{found.group(1)}(` at line {line_of(code, position)}; find it again after "
                               "the input, or hold it as a std::weak_ptr or QPointer"))
                break
    return faults


def in_scope(relative):
    parts = relative.split("/")
    if not relative.endswith((".cpp", ".hpp")) or parts[0] != "tests":
        return False
    return (len(parts) >= 3 and parts[1] == "App") or (len(parts) >= 4 and parts[2] == "Views")


def pending(root):
    """The files still driving their widgets directly, with how many places each may have."""
    path = os.path.join(root, PENDING)
    if not os.path.exists(path):
        return {}
    listed = {}
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            name, count = line.rsplit(None, 1)
            listed[name] = int(count)
    return listed


def ratchet(root, faults):
    """The faults of the files not listed as pending, and a fault for each listed file whose
    figure is not its count."""
    listed = pending(root)
    counts = {}
    for fault in faults:
        counts[fault.split(":", 1)[0]] = counts.get(fault.split(":", 1)[0], 0) + 1
    kept = [fault for fault in faults if fault.split(":", 1)[0] not in listed]
    for name, allowed in sorted(listed.items()):
        found = counts.get(name, 0)
        if found > allowed:
            kept += [fault for fault in faults if fault.split(":", 1)[0] == name]
            kept.append(f"{name}: {found} places refused where {PENDING} allows {allowed}; drive the new ones "
                        "through the window")
        elif found < allowed:
            kept.append(f"{PENDING}: {name} now has {found} places refused, not {allowed}: lower its figure"
                        + (" (remove its line)" if found == 0 else ""))
    return kept


def check(root):
    faults = []
    tests = os.path.join(root, "tests")
    fixture_codes = []
    for fixture in FIXTURES:
        path = os.path.join(root, fixture)
        if os.path.exists(path):
            fixture_codes.append(blank_text(open(path, encoding="utf-8").read()))
    for folder, _, files in os.walk(tests):
        for file_name in sorted(files):
            path = os.path.join(folder, file_name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            if not in_scope(relative):
                continue
            original = open(path, encoding="utf-8").read()
            code = blank_text(original)
            exempt = exempt_lines(original)
            found = []
            event_names = {match.group(2) for match in EVENT_VARIABLE.finditer(code)}
            for statement in re.finditer(r"[^;{}]+", code):
                text = statement.group(0)
                line = line_of(code, statement.start() + len(text) - len(text.lstrip()))
                if any(number in exempt for number in range(line, line_of(code, statement.end()) + 1)):
                    continue
                for call in INPUT_CALL.finditer(text):
                    found.append((line_of(code, statement.start() + call.start()),
                                  f"input: QTest::{call.group(1)} delivers to what the test chose; use "
                                  "tests/WindowInput.hpp"))
                for call in POSTED.finditer(text):
                    rest = text[call.end():]
                    if INPUT_EVENT.search(text) or any(re.search(r"\b" + name + r"\b", rest) for name in event_names):
                        found.append((line_of(code, statement.start() + call.start()),
                                      f"input: {call.group(1)} of an input event to a widget; use "
                                      "tests/WindowInput.hpp"))
                for call in STAND_IN.finditer(text):
                    found.append((line_of(code, statement.start() + call.start()),
                                  f"stand-in: `{call.group(0).strip()}` stands in for a user's input; click, press "
                                  "or Tab through tests/WindowInput.hpp"))
            if re.search(r"EndToEnd", file_name):
                codes = fixture_codes + [code]
                found += held_faults(code, input_functions(codes), shared_returning(codes), exempt)
            faults += [f"{relative}:{line}: {text}" for line, text in sorted(set(found))]
    return faults


PLANTED = [
    ("tests/App/AEndToEndTests.cpp", "void f(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }\n", "input"),
    ("tests/Units/Views/AViewTests.cpp", "void f(QWidget* w) { QTest::keyClicks(w, \"x\"); }\n", "input"),
    ("tests/Units/Views/AViewTests.cpp",
     "void f(QWidget* w) { QMouseEvent e(QEvent::MouseButtonPress, {}, {}, {}, {}, {});\n"
     "    QApplication::sendEvent(w, &e); }\n", "input"),
    ("tests/Units/Views/AViewTests.cpp",
     "void f(QWidget* w) { QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, 0, {})); }\n", "input"),
    ("tests/App/BTests.cpp", "void f(TableView* t) { t->setFocus(); }\n", "stand-in"),
    ("tests/App/BTests.cpp", "void f(TableView& t) { t.setCurrentRow({0, 1}); }\n", "stand-in"),
    ("tests/Maps/Views/AViewTests.cpp", "void f(QAbstractButton* b) { b->click(); }\n", "stand-in"),
    ("tests/Maps/Views/AViewTests.cpp", "void f(QAction* a) { a->trigger(); }\n", "stand-in"),
    ("tests/App/AEndToEndTests.cpp",
     "TEST_F(T, A) {\n    auto prompt = std::dynamic_pointer_cast<Prompt>(top()->presentedViewController());\n"
     "    type(QStringLiteral(\"x\"));\n}\n", "held"),
    ("tests/App/AEndToEndTests.cpp",
     "struct T { std::shared_ptr<Screen> rules() { return nullptr; } };\n"
     "TEST_F(T, A) {\n    auto shown = rules();\n    const auto pick = [&] { clickRow(*table, {0, 0}); };\n"
     "    pick();\n}\n", "held"),
    ("tests/App/AEndToEndTests.cpp",
     "TEST_F(T, A) {\n    std::shared_ptr<AlertController> alert = waitForAlert();\n    click(button);\n}\n",
     "held"),
    ("tests/App/AEndToEndTests.cpp",
     "TEST_F(T, A) {\n    if (auto shown = topAs<Screen>()) {\n        click(shown->view());\n    }\n}\n", "held"),
    ("tests/App/AEndToEndTests.cpp",
     "class T : public F {\nprotected:\n    void open()\n    {\n        screen = std::dynamic_pointer_cast<Map"
     "ViewController>(top());\n    }\n    std::shared_ptr<MapViewController> screen;\n};\n", "held"),
]
ALLOWED = [
    ("tests/App/AEndToEndTests.cpp",
     "TEST_F(T, A) {\n    auto editor = [&] { return topAs<Editor>(); };\n    click(editor()->saveButton);\n"
     "    auto sheet = std::dynamic_pointer_cast<Sheet>(top()->presentedViewController());\n    ASSERT_TRUE(sheet);\n"
     "    sheet.reset();\n    press(Qt::Key_Escape);\n    // QTest::mouseClick(w, Qt::LeftButton) in a comment\n"
     "    const char* said = \"QTest::keyClick(w, Qt::Key_A)\";\n    QTest::qWaitFor([&] { auto s = top(); "
     "return s != nullptr; });\n    auto weak = std::weak_ptr<Screen>(topAs<Screen>());\n"
     "    const std::shared_ptr<CamerasModel> cameras = grid()->model();\n    click(w);\n}\n"),
    ("tests/App/CEndToEndTests.cpp",
     "TEST_F(T, A) {\n    QPointer<QWidget> run;\n    if (auto screen = std::dynamic_pointer_cast<Reports>(top()))\n"
     "        run = screen->runButton();\n    click(run);\n    if (auto shown = topAs<Screen>()) {\n"
     "        run = shown->view();\n    }\n    click(run);\n}\n"),
    ("tests/App/BEndToEndTests.cpp",
     "class T : public F {\nprotected:\n    void open() { own = std::make_shared<HistoryViewController>(); }\n"
     "    std::shared_ptr<HistoryViewController> own;\n};\n"),
    ("tests/Commons/Views/ATableViewTests.cpp",
     "TEST(T, A) {\n    table.chooseRow({0, 1}); // not user input: what assistive technology calls\n"
     "    auto screen = std::make_shared<Screen>();\n    click(screen->view());\n"
     "    QApplication::sendEvent(w, &QEvent(QEvent::LanguageChange));\n}\n"),
    ("tests/WindowInput.cpp", "void f(QWindow* w) { QTest::mouseClick(w, Qt::LeftButton); }\n"),
    ("tests/Base/BaseTests.cpp", "void f(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }\n"),
]


def self_test():
    failures = 0
    for path, text, kind in PLANTED:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, [(path, text)])
            faults = check(root)
            if len(faults) != 1 or f": {kind}:" not in faults[0]:
                print(f"self-test: {text.strip()!r} in {path} should give one {kind} fault, gave {faults or 'none'}")
                failures += 1
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, ALLOWED)
        if check(root):
            print(f"self-test: allowed input was refused: {check(root)}")
            failures += 1
    # The pending list: a listed file keeps its figure, a new place in it is refused, and so is a
    # figure higher than what is left.
    direct = "void f(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }\n"
    for count, listed, expected in ((1, 1, 0), (2, 1, 3), (1, 2, 1)):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, [("tests/Maps/Views/AViewTests.cpp", direct * count),
                              (PENDING, f"# still direct\ntests/Maps/Views/AViewTests.cpp {listed}\n")])
            faults = ratchet(root, check(root))
            if len(faults) != expected:
                print(f"self-test: {count} places with {listed} pending should give {expected} faults, gave {faults}")
                failures += 1
    print("self-test " + ("failed" if failures else f"passed: {len(PLANTED)} planted faults refused, the allowed "
                                                    "forms taken, the pending list only shrinks"))
    return 1 if failures else 0


def write_tree(root, files):
    for path, text in files:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as file:
            file.write(text)


def lower(root):
    counts = {}
    for fault in check(root):
        counts[fault.split(":", 1)[0]] = counts.get(fault.split(":", 1)[0], 0) + 1
    path = os.path.join(root, PENDING)
    kept = []
    for line in open(path, encoding="utf-8"):
        entry = line.split("#", 1)[0].strip()
        if entry:
            name, allowed = entry.rsplit(None, 1)
            left = min(int(allowed), counts.get(name, 0))
            if left:
                kept.append(f"{name} {left}\n")
        else:
            kept.append(line)
    with open(path, "w", encoding="utf-8") as file:
        file.writelines(kept)


def main(arguments):
    if arguments[:1] == ["--self-test"]:
        return self_test()
    if arguments[:1] == ["--lower"]:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        lower(root)
        arguments = []
    root = arguments[0] if arguments else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = ratchet(root, check(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} places drive the screens other than through the window (see tools/check-test-input.py)")
        return 1
    left = pending(root)
    print("test input: every widget test drives the screens through the window, holding none of the app's screens"
          + (f", but for {sum(left.values())} places in the {len(left)} files of {PENDING}" if left else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
