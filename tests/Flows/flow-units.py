"""Units: rename two units from their row menu, one by keys (Menu key) and one by pointer (a
right click), then take three units out of the monitored list and save it."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flowkit  # noqa: E402

# The simulated fleet numbers its units from 3001 and names each after its number.
UNIT_IDS = {"Bus 004": 3004, "Bus 009": 3009, "Bus 014": 3014, "Car 008": 3008}


def row(flow, name):
    """The units list's row of that unit, as a screen reader reads it ("Bus 004, Ignition …")."""
    return flow.find("list item", re.compile("^" + re.escape(name) + ","))


def rename_on_its_page(flow, old, new, by_keys):
    field = flow.wait_focus("text", "Unit name")
    flow.check(field.text == old, f"the rename page shows {field.text!r}, not {old!r}")
    flow.key("ctrl+a")
    flow.type(new)
    flow.step(f"typed {new}")
    if by_keys:
        flow.key("Return")
    else:
        flow.click(flow.find("push button", "Save"))
    sent = flow.wait_request("item/update_name", lambda params: params.get("name") == new,
                             what=f"item/update_name with the name {new!r}")
    flow.check(sent.get("itemId") == UNIT_IDS[old], f"the rename went to unit {sent.get('itemId')}, not {old}")
    row(flow, new)
    flow.step(f"the list shows {new}")


def rename_units(flow):
    # By keys: the list has the focus on its first row; Down goes to the next, the Menu key opens
    # its menu with the first action current, Return takes it.
    flow.tab_to("list item", re.compile("^Bus 004,"))
    flow.key("Down")
    flow.wait_focus("list item", re.compile("^Bus 009,"))
    flow.key("Menu")
    flow.find("menu item", "Rename")
    flow.step("the row's menu, opened by the Menu key")
    flow.key("Return")
    if flow.stays_false(lambda: flow.nodes("text", "Unit name"), 5):
        flow.fault("Return on the first action of a row menu opened by the Menu key did nothing "
                   "(a second Return takes it)")
        flow.key("Return")
    rename_on_its_page(flow, "Bus 009", "Bus 009 east", by_keys=True)

    # By pointer: a right click on a row opens its menu at the pointer.
    flow.row_menu(re.compile("^Bus 004,"), "Rename")
    flow.click_menu_item("Rename")
    rename_on_its_page(flow, "Bus 004", "Bus 004 north", by_keys=False)


def monitored_list(flow):
    """Three units out of the monitored list: one by a click, one by keys, one found by a search."""
    saved_before = len(flow.requests("item/update_custom_property"))
    flow.click(flow.find("push button", "Edit the monitored list"),
               opens=lambda: flow.nodes("push button", "Select all"))
    flow.click(flow.find("list item", "Bus 014"))
    flow.wait(lambda: not flow.find("list item", "Bus 014").has("selected"), "Bus 014 to be unchecked")
    flow.key("Down", "Down", "Down")
    flow.wait_focus("list item", "Bus 029")
    flow.key("space")
    flow.wait(lambda: not flow.find("list item", "Bus 029").has("selected"), "Bus 029 to be unchecked")
    flow.click(flow.find("text", "Search"))
    flow.type("Car 008")
    flow.click(flow.find("list item", "Car 008"))
    flow.wait(lambda: not flow.find("list item", "Car 008").has("selected"), "Car 008 to be unchecked")
    flow.click(flow.find("push button", "Clear"))
    flow.step("three units unchecked")
    flow.key("ctrl+s")

    def saved_list(params):
        return params.get("name") == "m_monu" and params.get("itemId") == 1001
    sent = flow.wait_request("item/update_custom_property", saved_list, after=saved_before,
                             what="the monitored list (m_monu) saved")
    ids = set(map(int, re.findall(r"\d+", sent["value"])))
    flow.check(len(ids) == 47, f"the saved list holds {len(ids)} units, not 47: {sent['value']}")
    flow.check(not ids & {3014, 3029, 3008}, f"the saved list still holds a unit taken out: {sent['value']}")
    flow.check({3004, 3009} <= ids, f"the saved list lost a unit kept: {sent['value']}")

    # What the list shows now: a search for a unit taken out finds nothing, one kept is there.
    search = flow.find("text", "Search")
    flow.click(search)
    flow.type("Car 008")
    flow.wait(lambda: not flow.nodes("list item", re.compile("^Car 008,")), "Car 008 to be out of the list")
    flow.key("ctrl+a")
    flow.type("Bus 009")
    row(flow, "Bus 009 east")
    flow.step("the list after the save")


sys.exit(flowkit.run("units", [rename_units, monitored_list]))
