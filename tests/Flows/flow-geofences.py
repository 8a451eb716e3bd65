"""Geofences: a circle made on the fleet's area with a typed name, renamed, given another colour
and deleted; a group of two geofences made with a typed name."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flowkit  # noqa: E402

ZONES, GROUPS = "resource/update_zone", "resource/update_zones_group"
CIRCLE = 3
# The simulated fleet drives around 51° N, 10° E, its geofences among its units.
FLEET_AREA = {"x": (8.5, 11.5), "y": (50.0, 52.0)}


def row_of(name):
    """A geofence's row as a screen reader reads it ("Zone 02, hidden on the map")."""
    return re.compile("^" + re.escape(name) + "(,|$)")


def type_name(flow, name, by_keys):
    flow.wait_focus("text", "Name")
    flow.key("ctrl+a")
    flow.type(name)
    flow.step(f"typed {name}")
    if by_keys:
        flow.key("Return")
    else:
        flow.click(flow.find("push button", "Save", within=flow.find("dialog")))
    flow.gone("dialog")


def last_call(flow, op, mode, after, what):
    return flow.wait_request(op, lambda params: params.get("callMode") == mode, after=after, what=what)


def circle(flow):
    flow.open_tab("Geofences")
    # A geofence chosen in the list frames the map on it, among the fleet's units; a new circle is
    # proposed where the map is.
    flow.click(flow.find("list item", row_of("Zone 01")))
    flow.find("filler", "Map scale")
    before = len(flow.requests(ZONES))
    flow.click(flow.find("push button", "Add"), opens=lambda: flow.nodes("text", "Name"))
    type_name(flow, "Depot north", by_keys=True)
    name_row = flow.find("list item", "Name")
    flow.check(flow.nodes("label", "Depot north", within=name_row), "the editor's name row does not show Depot north")
    flow.key("ctrl+s")
    made = last_call(flow, ZONES, "create", before, f"{ZONES} creating the geofence")
    flow.check(made.get("n") == "Depot north", f"the geofence was sent with the name {made.get('n')!r}")
    flow.check(made.get("t") == CIRCLE and len(made.get("p", [])) == 1, f"the geofence sent is no circle: {made}")
    centre = made["p"][0]
    flow.check(all(low <= centre[axis] <= high for axis, (low, high) in FLEET_AREA.items()),
               f"the circle is not on the fleet's area: {centre}")
    flow.check(10 <= centre["r"] <= 5000, f"the circle's radius is {centre['r']} m")
    flow.find("list item", row_of("Depot north"))
    flow.step("the new geofence in the list")

    # Renamed in its editor, opened from its menu; saved by keys.
    before = len(flow.requests(ZONES))
    flow.row_menu(row_of("Depot north"), "Edit geofence")
    flow.click_menu_item("Edit geofence")
    flow.click(flow.find("list item", "Name"))
    type_name(flow, "Depot north yard", by_keys=False)
    flow.key("ctrl+s")
    renamed = last_call(flow, ZONES, "update", before, f"{ZONES} saving the new name")
    flow.check(renamed.get("n") == "Depot north yard", f"the geofence was saved as {renamed.get('n')!r}")
    zone_id = renamed.get("id")
    flow.find("list item", row_of("Depot north yard"))
    flow.step("renamed")

    # Another colour, saved by a click; the menu this time by a press held on the row.
    before = len(flow.requests(ZONES))
    flow.row_menu(row_of("Depot north yard"), "Edit geofence", hold=True)
    flow.click_menu_item("Edit geofence")
    flow.click(flow.find("check box", "Colour 3"))
    flow.wait(lambda: flow.find("check box", "Colour 3").has("checked"), "Colour 3 to be chosen")
    flow.click(flow.find("push button", "Save", within=flow.find("tool bar", "Edit geofence")))
    coloured = last_call(flow, ZONES, "update", before, f"{ZONES} saving the new colour")
    flow.check(coloured.get("id") == zone_id, f"the colour went to geofence {coloured.get('id')}, not {zone_id}")
    flow.check(coloured.get("c") != made.get("c"), f"the colour sent is the first one: {coloured.get('c')}")
    flow.check(coloured.get("n") == "Depot north yard", f"the colour save sent the name {coloured.get('n')!r}")
    flow.step("coloured")

    # Deleted from its menu, confirmed by keys.
    before = len(flow.requests(ZONES))
    flow.row_menu(row_of("Depot north yard"), "Delete geofence")
    flow.click_menu_item("Delete geofence")
    confirm = flow.find("dialog")
    flow.find("label", "Delete this geofence?", within=confirm)
    flow.tab_to("push button", "OK")
    flow.key("Return")
    deleted = last_call(flow, ZONES, "delete", before, f"{ZONES} deleting the geofence")
    flow.check(deleted.get("id") == zone_id, f"the delete went to geofence {deleted.get('id')}, not {zone_id}")
    flow.gone("list item", row_of("Depot north yard"))
    flow.find("list item", row_of("Zone 01"))
    flow.step("deleted")


def group(flow):
    flow.open_tab("Geofences")
    flow.click(flow.find("page tab", "Groups"))
    flow.find("list item", re.compile("^Customer sites,"))
    before = len(flow.requests(GROUPS))
    flow.click(flow.find("push button", "Add"), opens=lambda: flow.nodes("text", "Name"))
    type_name(flow, "Yards", by_keys=False)
    flow.click(flow.find("list item", "Geofences"))
    # Two geofences: the first by Space (it has the focus), the second by a click.
    flow.wait_focus("list item", "Zone 01")
    flow.key("space")
    flow.click(flow.find("list item", "Zone 02"))
    flow.wait(lambda: all(flow.find("list item", zone).has("selected") for zone in ("Zone 01", "Zone 02")),
              "Zone 01 and Zone 02 to be chosen")
    flow.key("ctrl+s")
    flow.find("label", "Zone 01, Zone 02")
    flow.step("the group's geofences chosen")
    flow.key("ctrl+s")
    made = last_call(flow, GROUPS, "create", before, f"{GROUPS} creating the group")
    flow.check(made.get("n") == "Yards", f"the group was sent with the name {made.get('n')!r}")
    flow.check(sorted(made.get("zns", [])) == [1, 2], f"the group was sent with the geofences {made.get('zns')}")
    flow.find("list item", re.compile("^Yards, Geofences: 2"))
    flow.step("the new group in the list")


sys.exit(flowkit.run("geofences", [circle, group]))
