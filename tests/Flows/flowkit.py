"""Drives the real program as a user does, for the user-flows suite.

A flow gets a display of its own (Xvfb with a small window manager), a session bus of its own
with an unlocked throw-away keyring, the accessibility bus and a desktop notification service,
and the program in demo mode, whose simulated fleet server is started through a wrapper that
adds the control endpoints. Input goes through
XTest (xdotool): the pointer moves to a point of the screen and clicks there, keys are pressed
and text is typed into whatever has the focus. Controls are found over AT-SPI by role and
accessible name, as a screen reader finds them, and the pointer goes to their screen extents.

Every wait is for a condition against a deadline; nothing sleeps for correctness. A failed
expectation ends the flow (FlowFailed); a fault the flow can step around (a right click that
opens nothing, where the Menu key still works) is noted with `fault()` and fails the flow at
its end. A failing flow keeps its screenshots, a dump of what the screen reader met, the
program's log and the server's output in its folder; a passing one leaves nothing.
"""

import json
import os
import re
import shutil
import signal
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request
import zlib

SCREEN = (1600, 1000)
# Long enough for a machine loaded many times over; a flow that passes never waits this long.
DEADLINE = 30.0
# A request goes right after the input that sends it, or on the next poll (every ten seconds).
REQUEST_DEADLINE = 20.0


class FlowFailed(Exception):
    pass


class FlowSkipped(Exception):
    """The machine cannot give a flow what it needs of it (its accessibility bus)."""


def xwd_to_png(source, target):
    """Writes the X server's screen file (XWD, 32 bits a pixel) as a PNG."""
    data = open(source, "rb").read()
    header = struct.unpack(">25I", data[:100])
    size, width, height, stride, colours = header[0], header[4], header[5], header[12], header[19]
    start = size + colours * 12
    rows = []
    for y in range(height):
        line = data[start + y * stride:start + y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(target, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(b"".join(rows), 1)) + chunk(b"IEND", b""))


def matches(pattern, text):
    if pattern is None:
        return True
    if isinstance(pattern, re.Pattern):
        return pattern.search(text or "") is not None
    if callable(pattern):
        return bool(pattern(text or ""))
    return (text or "") == pattern


class Node:
    """An accessible object with what a flow reads of it; `extents` are screen pixels."""

    def __init__(self, accessible, pyatspi):
        self.accessible = accessible
        self._pyatspi = pyatspi

    @property
    def name(self):
        return self.accessible.name or ""

    @property
    def role(self):
        return self.accessible.getRoleName()

    @property
    def extents(self):
        try:
            box = self.accessible.queryComponent().getExtents(self._pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            return 0, 0, 0, 0
        return box.x, box.y, box.width, box.height

    @property
    def centre(self):
        x, y, width, height = self.extents
        return x + width // 2, y + height // 2

    def has(self, state):
        return self.accessible.getState().contains(getattr(self._pyatspi, "STATE_" + state.upper()))

    @property
    def text(self):
        """What a text field holds."""
        try:
            text = self.accessible.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return ""

    def __repr__(self):
        return f"{self.role} {self.name!r} at {self.extents}"


class Flow:
    """One flow's machine: display, buses, keyring, the program and its simulated server."""

    def __init__(self, name):
        self.name = name
        self.app = os.path.abspath(os.environ["FLOW_APP"])
        self.server_program = os.path.abspath(os.environ["FLOW_SERVER"])
        self.out = os.environ["FLOW_OUT"]
        self.faults = []
        self.shots = 0
        self.processes = []
        self.popups = []
        self.shown = []
        self.appeared = []
        self.program = None
        self.started = time.monotonic()

    # --- start and stop -------------------------------------------------------------------

    def start(self, drop_server_args=("--video-media",)):
        """Starts everything. `drop_server_args` are taken out of the simulated server's arguments
        that the demo gives (the video media cost a flow that shows no video seconds of
        processor time)."""
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.work = tempfile.mkdtemp(prefix="flow-")
        for folder in ("screen", "runtime", "tmp", "home", "config/nexolt-fleet-demo"):
            os.makedirs(os.path.join(self.work, folder), mode=0o700)
        env = os.environ
        # What the run around it set for its own offscreen cases is not this flow's.
        pulse = os.path.join(env.get("XDG_RUNTIME_DIR", ""), "pulse", "native")
        if env.get("XDG_RUNTIME_DIR") and os.path.exists(pulse):
            env["PULSE_SERVER"] = "unix:" + pulse
        env.update({
            "XDG_RUNTIME_DIR": self.path("runtime"), "XDG_STATE_HOME": self.path("state"),
            "XDG_DATA_HOME": self.path("data"), "XDG_CONFIG_HOME": self.path("config"),
            "XDG_CACHE_HOME": self.path("cache"), "HOME": self.path("home"), "TMPDIR": self.path("tmp"),
            "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QTWEBENGINE_DISABLE_SANDBOX": "1", "QT_LOGGING_RULES": "qt.webenginecontext.info=false",
        })
        env.pop("WAYLAND_DISPLAY", None)
        # What's new of this version was seen, or it would cover the first tab.
        with open(self.path("config/nexolt-fleet-demo/user-defaults.json"), "w") as file:
            json.dump({self.version(): True}, file)

        self.start_display()
        self.start_buses()
        self.write_server_wrapper(drop_server_args)
        env["FLEET_SIM_SERVER"] = self.path("sim-server")
        self.app_out = open(self.path("app.out"), "w")
        self.program = subprocess.Popen([self.app, "--demo"], stdout=self.app_out, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, cwd=self.path("home"))
        self.processes.append(self.program)
        self.wait(lambda: "tab shown:" in self.log(), "the program to sign in and show its first tab",
                  timeout=90)
        self.connect_server()
        self.connect_accessibility()
        self.focus_window()

    def focus_window(self):
        """Waits for the program's main window to have the keyboard."""
        def largest():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                                   capture_output=True, text=True).stdout.split()
            best, area = None, 0
            for window in found:
                size = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True,
                                      text=True).stdout
                match = re.search(r"Geometry: (\d+)x(\d+)", size)
                if match and int(match.group(1)) * int(match.group(2)) > area:
                    best, area = window, int(match.group(1)) * int(match.group(2))
            return best
        self.window = self.wait(largest, "the program's window on the display")
        self.wait(lambda: self.focused() is not None, "the program's window to take the keyboard")

    def version(self):
        out = subprocess.run([self.app, "--version"], capture_output=True, text=True,
                             env={**os.environ, "QT_QPA_PLATFORM": "offscreen"}).stdout
        found = re.search(r"(\d+\.\d+\.\d+)", out)
        return found.group(1) if found else "0.0.0"

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def start_display(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                 "-fbdir", self.path("screen"), "-nolisten", "tcp"],
                                pass_fds=(write,), stdout=subprocess.DEVNULL,
                                stderr=open(self.path("xvfb.log"), "w"))
        os.close(write)
        self.processes.append(xvfb)
        number = b""
        deadline = time.monotonic() + DEADLINE
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk or time.monotonic() > deadline:
                raise FlowFailed("Xvfb did not start: " + open(self.path("xvfb.log")).read())
            number += chunk
        os.close(read)
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        self.screen_file = self.path("screen", "Xvfb_screen0")
        self.start_window_manager()

    def start_window_manager(self):
        """A small window manager, for what a desktop's does and the program leaves to it: the
        keyboard goes to a window that opens, and back to the main window when a dialog over it
        closes (with none, the keys typed then went nowhere). It draws no frames and binds no
        keys; a click gives its window the focus and reaches the program as it was."""
        with open(self.path("openbox.xml"), "w") as file:
            file.write("""<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse><focusLast>yes</focusLast></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <keyboard/>
  <mouse><context name="Client">
    <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
  </context></mouse>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
""")
        manager = subprocess.Popen(["openbox", "--config-file", self.path("openbox.xml")], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=open(self.path("openbox.log"), "w"))
        self.processes.append(manager)

        def managing():
            reply = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
            return "window id" in reply.stdout
        self.wait(managing, "the window manager to manage the screen")

    def start_buses(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                               stderr=open(self.path("dbus.log"), "w"))
        self.processes.append(bus)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        # The keyring holds the demo's account; its password only unlocks this flow's keyring.
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"flow-keyring",
                       stdout=subprocess.DEVNULL, check=True)
        # A desktop's notification service: the program edits notification rules only where one
        # answers.
        service = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "notification-service.py"),
                                    self.path("notifications.jsonl")], stdout=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL)
        self.processes.append(service)
        if service.stdout.readline().strip() != b"ready":
            raise FlowFailed("the notification service did not start")
        # Asking for the accessibility bus's address starts it (and its registry) on demand.
        reply = subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        if reply.returncode != 0:
            raise FlowSkipped("the accessibility bus cannot start on this machine: " + reply.stderr)

    def write_server_wrapper(self, drop_server_args):
        dropped = " ".join(f'"{arg}"' for arg in drop_server_args)
        with open(self.path("sim-server"), "w") as file:
            file.write(f"""#!/bin/bash
# The demo's own arguments, less those the flow drops, with the control endpoints.
args=()
for arg in "$@"; do
  keep=1
  for drop in {dropped}; do [ "$arg" = "$drop" ] && keep=0; done
  [ $keep = 1 ] && args+=("$arg")
done
printf '%s\\n' "${{args[@]}}" >"{self.path('sim-server.args')}"
exec "{self.server_program}" --control "${{args[@]}}" >>"{self.path('sim-server.out')}" 2>&1
""")
        os.chmod(self.path("sim-server"), 0o755)

    def connect_server(self):
        args = open(self.path("sim-server.args")).read().split("\n")
        port_file = args[args.index("--port-file") + 1]
        certificate = args[args.index("--cert-out") + 1]
        self.base = "https://127.0.0.1:" + open(port_file).read().strip()
        self.tls = ssl.create_default_context(cafile=certificate)

    def connect_accessibility(self):
        # Imported only now: the bindings find the accessibility bus through the session bus.
        import pyatspi
        from gi.repository import Atspi, GLib
        self.pyatspi = pyatspi
        self.loop = GLib.MainContext.default()
        pid = self.program.pid

        def find_program():
            for program in pyatspi.Registry.getDesktop(0):
                if program is not None and program.get_process_id() == pid:
                    return program
            return None

        self.root = self.wait(find_program, "the program on the accessibility bus")
        # The screen changes under a cache that events keep only partly fresh: every look is a
        # fresh read.
        self.root.set_cache_mask(Atspi.Cache.NONE)
        # A menu is a popup window, which the program does not list among its windows: a screen
        # reader meets it when it shows, and so does the flow.
        pyatspi.Registry.registerEventListener(self.on_showing, "object:state-changed:showing")
        self.pump()

    def on_showing(self, event):
        try:
            if event.source.getRole() != self.pyatspi.ROLE_POPUP_MENU:
                if event.detail1:
                    self.shown.append(event.source)
                return
            if event.detail1:
                self.popups.append(event.source)
            else:
                self.popups = [popup for popup in self.popups if popup != event.source]
        except Exception:
            pass

    def note_shown(self):
        """Keeps the names of what has just shown, and of what it holds: a banner that shows for
        a moment is read then, as a screen reader reads it, however long a look takes."""
        shown, self.shown = self.shown, []

        def walk(accessible, depth):
            if accessible is None or depth > 5:
                return
            self.appeared.append((accessible.getRoleName(), accessible.name or ""))
            for index in range(accessible.childCount):
                walk(accessible.getChildAtIndex(index), depth + 1)

        for accessible in shown:
            try:
                walk(accessible, 0)
            except Exception:
                pass
        del self.appeared[:-2000]

    def showed(self, role, name, timeout=DEADLINE):
        """Waits for an object of that role and name to have shown since the flow began (or the
        last `forget_shown`), even for a moment."""
        def look():
            return any(role == seen_role and matches(name, seen_name) for seen_role, seen_name in self.appeared) \
                or self.nodes(role, name)
        return self.wait(look, f"{role} named {describe(name)} to show", timeout)

    def forget_shown(self):
        self.pump()
        self.appeared = []

    def stop(self):
        if self.program is not None and self.program.poll() is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(30)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # --- waiting ------------------------------------------------------------------------------

    def pump(self):
        while self.loop.pending():
            self.loop.iteration(False)
        if self.shown:
            self.note_shown()

    def wait(self, condition, what, timeout=DEADLINE):
        """Returns the first true value of `condition`, asked until the deadline."""
        began = time.monotonic()
        if os.environ.get("FLOW_TRACE"):
            print(f"    [{began - self.started:6.1f} s] waiting for {what}", flush=True)
        deadline = began + timeout
        last_error = None
        while True:
            if self.program is not None and self.program.poll() is not None:
                raise FlowFailed(f"the program ended (status {self.program.returncode}) while waiting for {what}")
            try:
                if hasattr(self, "loop"):
                    self.pump()
                value = condition()
                if value:
                    if time.monotonic() - began > 5:
                        print(f"  (waited {time.monotonic() - began:.0f} s for {what})", flush=True)
                    return value
            except FlowFailed:
                raise
            except Exception as error:  # an object that went away while it was read
                last_error = error
            if time.monotonic() > deadline:
                detail = f" (last error: {last_error})" if last_error else ""
                raise FlowFailed(f"waited {timeout:.0f} s for {what}{detail}")
            time.sleep(0.1)

    def stays_false(self, condition, seconds):
        """True when `condition` stays false for `seconds`: for what must not happen."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pump()
            try:
                if condition():
                    return False
            except Exception:
                pass
            time.sleep(0.1)
        return True

    # --- finding ------------------------------------------------------------------------------

    def nodes(self, role=None, name=None, within=None, clipped=True):
        """Every object under `within` (the program's windows and open menus) of that role and
        name, in the tree's order; objects under one that is not showing are not looked at, nor
        (when `clipped`) those wholly outside their window, where no user sees them."""
        found = []
        roots = [within.accessible] if within is not None else [self.root] + list(self.popups)

        def outside(node, window):
            x, y, width, height = node.extents
            if window is None or width <= 0 or height <= 0:
                return False
            left, top, window_width, window_height = window
            return x >= left + window_width or y >= top + window_height or x + width <= left or y + height <= top

        def walk(accessible, depth, window):
            if accessible is None:
                return
            states = accessible.getState()
            if depth > 1 and not states.contains(self.pyatspi.STATE_SHOWING):
                return
            node = Node(accessible, self.pyatspi)
            if depth == 1:
                window = node.extents
            if ((role is None or accessible.getRoleName() == role) and matches(name, accessible.name) and
                    not (clipped and outside(node, window))):
                found.append(node)
            for index in range(accessible.childCount):
                walk(accessible.getChildAtIndex(index), depth + 1, window)

        for start in roots:
            try:
                walk(start, 0 if start is self.root else 2, None)
            except Exception:
                if start is self.root:
                    raise
                # A menu that went without saying so.
                self.popups = [popup for popup in self.popups if popup is not start]
        return found

    def find(self, role=None, name=None, within=None, timeout=DEADLINE, where=None, what=None):
        """The first showing object of that role and name (a string, a compiled pattern or a
        test), waited for; `where` filters further, `what` says what is waited for."""
        def look():
            for node in self.nodes(role, name, within):
                if where is None or where(node):
                    return node
            return None
        return self.wait(look, what or f"{role or 'an object'} named {describe(name)} on screen", timeout)

    def gone(self, role=None, name=None, within=None, timeout=DEADLINE):
        self.wait(lambda: not self.nodes(role, name, within), f"{role} {describe(name)} to go", timeout)

    def focused(self):
        """The object with the keyboard focus, also where no user sees it."""
        nodes = [node for node in self.nodes(clipped=False) if node.has("focused")]
        return nodes[-1] if nodes else None

    def wait_focus(self, role=None, name=None, timeout=DEADLINE):
        def look():
            node = self.focused()
            return node if node and (role is None or node.role == role) and matches(name, node.name) else None
        return self.wait(look, f"the focus on {role or 'an object'} named {describe(name)}", timeout)

    def tab_to(self, role=None, name=None, key="Tab", limit=25, where=None):
        """Presses Tab (or `key`) until the focus is on an object of that role and name (and for
        which `where` holds)."""
        for _ in range(limit):
            node = self.focused()
            if (node is not None and (role is None or node.role == role) and matches(name, node.name) and
                    (where is None or where(node))):
                return node
            before = repr(node)
            self.key(key)
            # The focus moves a moment after the key: the next look is at where it went.
            self.stays_false(lambda: repr(self.focused()) != before, 2)
        raise FlowFailed(f"{key} never brought the focus to {role} {describe(name)}")

    def open_tab(self, name):
        """Clicks the tab bar's button of that tab and waits for the window's title to name it."""
        title = re.compile("^" + re.escape(name) + " – ")
        self.click(self.find("push button", name, within=self.find("filler", "Tabs")),
                   opens=lambda: self.nodes("frame", title))

    def back_to_tabs(self):
        """Backs out with Escape, as a user does, until the main tabs show."""
        def tabs_show():
            return self.nodes("push button", "Units", within=self.find("filler", "Tabs", timeout=1))
        for _ in range(8):
            try:
                if tabs_show():
                    return
            except FlowFailed:
                pass
            self.key("Escape")
            self.stays_false(tabs_show, 2)
        raise FlowFailed("Escape never brought back the main tabs")

    # --- input --------------------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True)

    def point(self, target):
        if isinstance(target, Node):
            x, y = target.centre
            _, _, width, height = target.extents
            if width <= 0 or height <= 0:
                raise FlowFailed(f"{target} has no place on screen to point at")
            return x, y
        return target

    def settled(self, target):
        """Waits for an object to stay in place (a panel sliding in moves its controls), as a user
        waits for what they point at."""
        if not isinstance(target, Node):
            return
        last = None
        for _ in range(20):
            now = target.extents
            if now == last:
                return
            last = now
            time.sleep(0.1)

    def move(self, target):
        self.settled(target)
        x, y = self.point(target)
        # A move with --sync to where the pointer already is waits for a motion that never comes.
        where = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout
        if f"x:{x} y:{y} " not in where:
            self.xdotool("mousemove", "--sync", x, y)

    def click(self, target, button=1, repeat=1, opens=None):
        """Moves the real pointer to the object's middle (or a point) and clicks there. With
        `opens` (a test of the screen): a click the program takes before it is ready for it (a
        tab still being made on a loaded machine) is given again, once, as a user gives it."""
        self.move(target)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)
        if opens is not None and self.stays_false(opens, 8):
            print(f"  (a click on {target} opened nothing at first: clicked again)", flush=True)
            self.move(target)
            self.xdotool("click", "--repeat", repeat, "--delay", 80, button)
            self.wait(opens, f"a click on {target} to open what it opens")

    def right_click(self, target):
        self.click(target, button=3)

    def hold(self, target, seconds=1.2):
        """A press held in place: the pointer stays down for that long (the gesture is time)."""
        self.move(target)
        self.xdotool("mousedown", 1)
        time.sleep(seconds)
        self.xdotool("mouseup", 1)

    def key(self, *keys):
        """Presses keys as xdotool names them: "Return", "ctrl+a", "shift+F10"."""
        self.xdotool("key", "--delay", 60, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 40, text)

    def opens_menu(self, item, seconds=5):
        """Whether a menu holding that item shows within `seconds` (after a gesture that may
        open nothing)."""
        return not self.stays_false(lambda: self.nodes("menu item", item), seconds)

    def back_out_of(self, row):
        """Escape until the row shows again (a gesture may have opened something else)."""
        for _ in range(3):
            if not self.stays_false(lambda: self.nodes("list item", row.name), 1):
                return
            self.key("Escape")

    def focus_row(self, name):
        """Brings the keyboard focus to a list's row by keys: Tab into the list, Home, then Down."""
        self.tab_to("list item")
        self.key("Home")
        return self.tab_to("list item", name, key="Down", limit=60)

    def row_menu(self, name, item, hold=False):
        """Opens the menu of the row named so by a right click on it (or a press held on it), and
        waits for `item` in it. A gesture that opens nothing is a fault: the menu is then opened
        by the Menu key on the row, reached by keys, and the flow goes on."""
        row = self.find("list item", name)
        if hold:
            self.hold(row)
        else:
            self.right_click(row)
        if self.opens_menu(item):
            return
        gesture = "a held press" if hold else "a right click"
        self.fault(f"{gesture} on the row {row.name.split(',')[0]!r} opened no menu")
        self.back_out_of(row)
        self.focus_row(name)
        self.key("Menu")
        self.find("menu item", item)

    def click_menu_item(self, name):
        item = self.find("menu item", name)
        self.click(item)
        return item

    # --- the simulated server -----------------------------------------------------------------

    def sim(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, context=self.tls, timeout=20) as reply:
            return json.loads(reply.read() or b"{}")

    def requests(self, op):
        """The params of every call of that service the server received so far."""
        return self.sim("GET", "/sim/requests?op=" + urllib.request.quote(op, safe=""))["requests"]

    def wait_request(self, op, where=lambda params: True, after=0, what=None, timeout=REQUEST_DEADLINE):
        """The first call of `op` past the first `after` ones whose params satisfy `where`."""
        def look():
            for params in self.requests(op)[after:]:
                if where(params):
                    return [params]  # true even for a call without params
            return None
        return self.wait(look, what or f"the server to receive {op}", timeout)[0]

    def no_request(self, op, after, seconds=3):
        """Fails when another call of `op` arrives within `seconds` (what must not be sent)."""
        if not self.stays_false(lambda: len(self.requests(op)) > after, seconds):
            raise FlowFailed(f"the server received {op} again: {self.requests(op)[after:]}")

    def set_fault(self, **fault):
        """The next matching calls fail as `fault` says (the server's /sim/fault)."""
        self.sim("POST", "/sim/fault", fault)

    # --- reporting ----------------------------------------------------------------------------

    def log(self):
        text = ""
        folder = self.path("state", "nexolt-fleet-demo", "logs")
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), errors="replace") as file:
                    text += file.read()
        return text

    def step(self, what):
        """Marks a step: printed, and the screen as it is then kept among the flow's pictures."""
        print(f"[{time.monotonic() - self.started:6.1f} s] {what}", flush=True)
        self.shoot(what)

    def shoot(self, what):
        self.shots += 1
        slug = re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-")[:60]
        try:
            xwd_to_png(self.screen_file, os.path.join(self.out, f"{self.shots:02d}-{slug}.png"))
        except Exception as error:
            print(f"no screenshot: {error}", file=sys.stderr)

    def fault(self, message):
        """A fault seen that the flow steps around: the flow goes on, and fails at its end."""
        print(f"FAULT: {message}", flush=True)
        self.faults.append(message)
        self.shoot("fault " + message)

    def check(self, condition, message):
        if not condition:
            raise FlowFailed(message)

    def dump_tree(self):
        lines = []

        def walk(accessible, depth):
            if accessible is None:
                return
            try:
                states = accessible.getState()
                showing = states.contains(self.pyatspi.STATE_SHOWING)
                if depth > 1 and not showing:
                    return
                node = Node(accessible, self.pyatspi)
                focused = " focused" if states.contains(self.pyatspi.STATE_FOCUSED) else ""
                lines.append("  " * depth + f"{node.role} {node.name!r} {node.extents}{focused}")
                for index in range(accessible.childCount):
                    walk(accessible.getChildAtIndex(index), depth + 1)
            except Exception as error:
                lines.append("  " * depth + f"(unreadable: {error})")

        for start in [self.root] + list(self.popups):
            walk(start, 0)
        return "\n".join(lines)

    def keep_screen(self):
        """The screen at the end, and what a screen reader met on it."""
        self.shoot("at the end")
        try:
            if hasattr(self, "root"):
                with open(os.path.join(self.out, "screen-reader.txt"), "w") as file:
                    file.write(self.dump_tree())
        except Exception as error:
            print(f"no accessibility dump: {error}", file=sys.stderr)

    def keep_logs(self):
        """The program's log (whole once it has ended) and the server's output."""
        if not getattr(self, "work", None):
            return
        with open(os.path.join(self.out, "program.log"), "w") as file:
            file.write(self.log())
        for name in ("app.out", "sim-server.out", "sim-server.args"):
            if os.path.exists(self.path(name)):
                shutil.copy(self.path(name), os.path.join(self.out, name))


def describe(pattern):
    if isinstance(pattern, re.Pattern):
        return f"/{pattern.pattern}/"
    if callable(pattern):
        return "(as tested)"
    return repr(pattern)


def run(name, parts, **start):
    """Runs one flow: each of `parts` (functions of the flow) in turn after the start. A part that
    fails is reported and the next one starts from the main tabs, so that one fault hides no
    other. Returns 0 when every part passed, 1 otherwise."""
    flow = Flow(name)
    failure = None
    # FLOW_PARTS=name,… runs only those parts (while a flow is being mended).
    only = [part for part in os.environ.get("FLOW_PARTS", "").split(",") if part]
    parts = [part for part in parts if not only or part.__name__ in only]
    try:
        flow.start(**start)
        flow.step("started")
        for index, part in enumerate(parts):
            try:
                if index > 0:
                    flow.back_to_tabs()
                part(flow)
            except FlowFailed as error:
                flow.fault(f"{part.__name__}: {error}")
        flow.step("done")
    except FlowSkipped as error:
        flow.stop()
        print(f"SKIPPED: {error}")
        return 77
    except FlowFailed as error:
        failure = str(error)
    except Exception:
        failure = traceback.format_exc()
    finally:
        try:
            if failure or flow.faults:
                flow.keep_screen()
        finally:
            flow.stop()
            if failure or flow.faults:
                flow.keep_logs()
            if getattr(flow, "work", None):
                shutil.rmtree(flow.work, ignore_errors=True)
    took = time.monotonic() - flow.started
    problems = flow.faults + ([failure] if failure else [])
    if problems:
        print(f"\n{name}: FAILED after {took:.0f} s:")
        for problem in problems:
            print("  - " + problem)
        print(f"screenshots and logs: {flow.out}")
        return 1
    shutil.rmtree(flow.out, ignore_errors=True)
    print(f"{name}: passed in {took:.0f} s")
    return 0
