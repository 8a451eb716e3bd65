"""Settings: two map settings switched off (one by Space, one by a click) and written to the server
when the tab is left; the tabs reordered by mouse in the tab order editor; sign out, and sign in
again on the server's sign-in page."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flowkit  # noqa: E402

PROPERTIES = "item/update_custom_property"
USER = 1001  # the simulated server's demo user


def open_settings(flow):
    flow.open_tab("Settings")
    return flow.find("list", "Settings")


def scroll_to(flow, table, name):
    """Turns the wheel over the list, up and then down, until the row named so shows."""
    flow.move(table)
    for button in [4] * 4 + [5] * 8:
        if flow.nodes("list item", name):
            break
        flow.xdotool("click", "--repeat", 3, "--delay", 60, button)
        flow.stays_false(lambda: flow.nodes("list item", name), 1)
    return flow.find("list item", name)


def map_settings(flow):
    open_settings(flow)
    before = len(flow.requests(PROPERTIES))
    flow.focus_row("Unit names")
    flow.check(flow.find("check box", "Unit names").has("checked"), "Unit names is off at the start")
    flow.key("space")
    flow.click(flow.find("check box", "Group units"))
    flow.wait(lambda: not flow.find("check box", "Unit names").has("checked") and
              not flow.find("check box", "Group units").has("checked"), "both switches to show off")
    flow.step("two switches off")
    # What changed is written when the tab is left.
    flow.key("ctrl+1")

    def written():
        sent = {params.get("name"): params for params in flow.requests(PROPERTIES)[before:]}
        return sent if {"m_un", "m_gu"} <= sent.keys() else None
    sent = flow.wait(written, f"{PROPERTIES} writing m_un and m_gu")
    for name in ("m_un", "m_gu"):
        flow.check((sent[name].get("itemId"), sent[name].get("value")) == (USER, "0"), f"{name} was written as {sent[name]}")
    open_settings(flow)
    flow.check(not flow.find("check box", "Unit names").has("checked"), "Unit names shows on again")
    flow.check(not flow.find("check box", "Group units").has("checked"), "Group units shows on again")
    flow.step("the settings written")


def tab_order(flow):
    table = open_settings(flow)
    sound = flow.find("list item", re.compile("^Sound, ")).name
    flow.click(scroll_to(flow, table, "Tab order"), opens=lambda: flow.nodes("list", "TAB BAR"))
    editor = flow.find("list", "TAB BAR")

    def order():
        return [row.name for row in flow.nodes("list item", within=editor)]
    start = order()
    flow.check(start.index("Reports") >= 2, f"the tabs start as {start}")
    wanted = start[:]
    for _ in range(2):
        at = wanted.index("Reports")
        wanted[at - 1], wanted[at] = wanted[at], wanted[at - 1]
        flow.click(flow.find("list item", "Reports", within=editor))
        flow.click(flow.find("push button", "Move up"))
        flow.check(not flow.stays_false(lambda: order() == wanted, 5),
                   f"Move up did nothing after a click on the Reports row (enabled: "
                   f"{flow.find('push button', 'Move up').has('enabled')}); the tabs read {order()}")
    flow.step("Reports moved up twice")
    flow.click(flow.find("push button", "Back"))

    def tab_bar():
        buttons = flow.nodes("push button", within=flow.find("filler", "Tabs"))
        return [button.name for button in sorted(buttons, key=lambda button: button.extents[0])]
    flow.wait(lambda: tab_bar() == wanted, f"the tab bar to read {wanted}")
    # The tabs were made again in the new order: what they showed is still there.
    shown = flow.find("list item", re.compile("^Sound, ")).name
    flow.check(shown == sound, f"the settings' Sound row reads {shown!r} after the new tab order, not {sound!r}")
    flow.step("the tab bar in the new order")


def sign_out_and_in(flow):
    table = open_settings(flow)
    first_token = [params.get("token") for params in flow.requests("token/login")]
    out_before = len(flow.requests("core/logout"))
    flow.click(scroll_to(flow, table, re.compile("^demo, ")), opens=lambda: flow.nodes("push button", "Log out"))
    flow.click(flow.find("push button", "Log out"))
    flow.wait_request("core/logout", after=out_before, what="core/logout")
    # The sign-in screen (the accounts screen just left has a list of the same name).
    flow.find("list item", "demo", within=flow.find("filler", "Sign in"))
    flow.step("signed out")

    # By keys: the saved account, then the server's sign-in page with its user filled in.
    in_before = len(flow.requests("token/login"))
    flow.tab_to("list item", "demo", key="shift+Tab")
    flow.key("Return")
    page = flow.find("filler", "Sign-in page")
    if flow.stays_false(lambda: flow.nodes("password text", "Password"), 20):
        flow.fault("the server's sign-in page shows a screen reader nothing: its form is not on the "
                   "accessibility bus")
        flow.click(page)
        flow.key("Tab", "Tab")
    else:
        flow.tab_to("password text", "Password")
    flow.type("demo")
    flow.key("Return")
    signed = flow.wait_request("token/login", after=in_before, what="token/login with the new sign-in's token")
    flow.check(signed.get("token") not in first_token, "the sign-in used the token ended at the sign-out")
    flow.find("list item", re.compile("^Bus 004,"))
    flow.step("signed in again")


sys.exit(flowkit.run("settings", [map_settings, tab_order, sign_out_and_in]))
