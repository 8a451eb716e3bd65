"""Reports: a period of the two days before today set by keys (the start and the end each in the
date panel), the report run, and a copy of it saved to a file."""

import datetime
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flowkit  # noqa: E402

DAY_FORMAT = "%a, %d %b %Y"


def date_row(flow):
    return flow.find("list item", re.compile("^Date, "))


def shown_days(flow):
    """The start's and the end's day as the Date row reads them."""
    found = re.findall(r"\w{3}, \d{2} \w{3} \d{4}", date_row(flow).name)
    return [datetime.datetime.strptime(day, DAY_FORMAT).date() for day in found]


def under_the_tabs(flow, node):
    """Whether the object lies below the tab's content: the closed date panel waits there, hidden
    behind the tab bar, or under the window's edge where the tabs are a column at the side."""
    _, top, width, height = flow.find("filler", "Tabs").extents
    return node.extents[1] >= (top if width > height else top + height)


def panel_open(flow, title):
    return any(not under_the_tabs(flow, label) for label in flow.nodes("label", title))


def pick_day(flow, panel, back, shows):
    """In the open date panel titled `panel`: `back` days earlier by Left, then Done by Space;
    the Date row then `shows` (a test of its days)."""
    flow.wait(lambda: panel_open(flow, panel), f"the date panel {panel!r} to open")
    flow.key(*["Left"] * back)
    flow.tab_to("push button", "Done")
    flow.key("space")
    flow.wait(lambda: not panel_open(flow, panel), f"the date panel {panel!r} to close")
    flow.wait(lambda: shows(shown_days(flow)), "the Date row to show the day chosen")
    focused = flow.focused()
    if focused is not None and under_the_tabs(flow, focused):
        flow.fault(f"after Done the keyboard focus stays in the closed date panel: {focused}")


def period_by_keys(flow):
    flow.open_tab("Reports")
    today = shown_days(flow)[0]
    start, end = today - datetime.timedelta(days=2), today - datetime.timedelta(days=1)
    # The parameters are one list (Tab lands on it, the arrows go through its rows); the period's
    # start, end and presets are controls of their own, reached by Tab after it. Return opens the
    # start, on the Date row as on its start.
    def period_start(node):
        return ((node.role == "list item" and node.name.startswith("Date, ")) or
                (node.role == "push button" and node.name.startswith("Start of period, ")))
    try:
        flow.tab_to(where=period_start, limit=16)
        flow.key("Return")
    except flowkit.FlowFailed:
        flow.fault("Tab and Shift+Tab never reach the report's rows (nor Run report)")
        flow.click(flow.find("label", "12:00 AM", within=date_row(flow)))
    pick_day(flow, "Start of period", 2, lambda days: days[0] == start)

    # The end: Tab from the period's start goes to its end, and Return opens it.
    end_line = flow.find("label", "11:59 PM", within=date_row(flow))
    _, end_y, _, end_height = end_line.extents
    try:
        flow.tab_to(where=lambda node: end_y <= node.centre[1] <= end_y + end_height, limit=4)
        flow.key("Return")
        reached = not flow.stays_false(lambda: panel_open(flow, "End of period"), 4)
    except flowkit.FlowFailed:
        reached = False
    if not reached:
        flow.fault("the end of the period opens by no key (Tab from its start, then Return)")
        flow.click(end_line)
    pick_day(flow, "End of period", 1, lambda days: days == [start, end])
    flow.step("the period set")
    return start, end


def run_and_save(flow, start, end):
    before = len(flow.requests("report/exec_report"))
    flow.click(flow.find("push button", "Run report"))
    sent = flow.wait_request("report/exec_report", after=before, what="report/exec_report")
    interval = sent.get("interval", {})
    flow.check(interval.get("to", 0) - interval.get("from", 0) == 2 * 86400 - 1,
               f"the report was asked for {interval}, not two whole days")
    flow.check(datetime.datetime.utcfromtimestamp(interval["from"]).date() == start,
               f"the report's period starts on {datetime.datetime.utcfromtimestamp(interval['from'])}, not {start}")
    title = f"_{start:%m.%d.%Y}-{end:%m.%d.%Y}.pdf"
    flow.find("label", lambda name: name.endswith(title))
    flow.step("the report shown")

    copy = flow.path("home", "depot-copy.pdf")
    flow.click(flow.find("push button", re.compile("^Save a copy")))
    flow.wait_focus("text", "File name:")
    flow.key("ctrl+a")
    flow.type(copy)
    flow.key("Return")
    flow.gone("dialog")

    def saved():
        return os.path.exists(copy) and open(copy, "rb").read(5) == b"%PDF-"
    flow.wait(saved, f"a PDF saved at {copy}")
    flow.step("the copy saved")


def report(flow):
    start, end = period_by_keys(flow)
    run_and_save(flow, start, end)


sys.exit(flowkit.run("reports", [report]))
