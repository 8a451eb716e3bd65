"""Notification rules: a speed rule made through the wizard dialog (two units and Next, the speed
trigger and Enter, its limits and Finish, a typed name), renamed in the rule editor, switched off
by a click and on by Space, deleted; then a geofence rule started from a geofence's menu, in the
rule editor that asks for its name first."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flowkit  # noqa: E402

RULES = "resource/update_notification"
# The simulated fleet's account resource, and its units numbered from 3001 after their names.
RESOURCE = 1000
BUS_004, BUS_009 = 3004, 3009


def type_limit(flow, row, value, then):
    """Opens a limit's field by a click on its row, types the value and ends with `then`."""
    flow.click(flow.find("push button", row))
    if flow.stays_false(lambda: flow.nodes("text", row), 4):
        flow.fault(f"a click on the {row} row opened no field (a second click does)")
        flow.click(flow.find("push button", row))
    flow.wait_focus("text", row)
    flow.key("ctrl+a")
    flow.type(value)
    flow.key(then)
    flow.find("label", f"{value} km/h")


def name_in_prompt(flow, name, confirm):
    """Types a name into the text prompt that asks for it, ended by a click on `confirm` or, when
    `confirm` is None, by Return."""
    flow.wait_focus("text", "Notification name")
    flow.key("ctrl+a")
    flow.type(name)
    flow.step(f"typed {name}")
    if confirm is None:
        flow.key("Return")
    else:
        flow.click(flow.find("push button", confirm, within=flow.find("dialog")))
    flow.gone("text", "Notification name")


def register_events(flow):
    """The wizard's last question: whether the rule's notifications go into the units' history."""
    flow.find("label", "Register events?", what="the wizard to ask 'Register events?' after the name")
    question = flow.find("dialog", where=lambda dialog: flow.nodes("label", "Register events?", within=dialog))
    flow.click(flow.find("push button", "Yes", within=question))
    flow.gone("label", "Register events?")


def make_rule(flow):
    flow.open_tab("Notifications")
    flow.click(flow.find("push button", "Notification settings"),
               opens=lambda: flow.nodes("list", "Notification rules"))
    flow.find("list", "Notification rules")
    created_before = len(flow.requests(RULES))
    flow.key("ctrl+n")
    # The units: one by a click, one by keys.
    flow.click(flow.find("list item", "Bus 004"))
    flow.key("Down")
    flow.wait_focus("list item", "Bus 009")
    flow.key("space")
    flow.wait(lambda: flow.find("list item", "Bus 009").has("selected"), "Bus 009 to be chosen")
    flow.check(flow.find("list item", "Bus 004").has("selected"), "Bus 004 is not chosen")
    flow.step("two units chosen")
    flow.click(flow.find("push button", "Next"))
    # The wizard's kind step: a click marks the kind, Enter goes on with it.
    flow.click(flow.find("list item", "Speed"))
    flow.key("Return")
    type_limit(flow, "From (km/h)", "10", "Return")
    type_limit(flow, "To (km/h)", "110", "Tab")
    flow.step("the limits typed")
    flow.click(flow.find("push button", "Finish"))
    name_in_prompt(flow, "Fast buses", confirm=None)
    register_events(flow)

    def created(params):
        return params.get("callMode") == "create" and params.get("n") == "Fast buses"
    sent = flow.wait_request(RULES, created, after=created_before,
                             what=f"{RULES} creating the rule named 'Fast buses'")
    trigger = sent.get("trg", {})
    flow.check(trigger.get("t") == "speed", f"the rule was made with the trigger {trigger}")
    limits = trigger.get("p", {})
    flow.check([float(limits.get(key) or "nan") for key in ("min_speed", "max_speed")] == [10, 110],
               f"the rule was made with the limits {limits}, not 10 and 110")
    flow.check(sorted(sent.get("un", [])) == [BUS_004, BUS_009], f"the rule was made for the units {sent.get('un')}")
    flow.check(sent.get("itemId") == RESOURCE, f"the rule was made in resource {sent.get('itemId')}")
    rule = flow.find("list item", "Fast buses")
    # The limits go, and read back, as the texts of their numbers.
    flow.find("label", "10.0 km/h - 110.0 km/h", within=rule)
    flow.step("the new rule in the list")


def rename_switch_delete(flow):
    before = len(flow.requests(RULES))
    flow.click(flow.find("list item", "Fast buses"))
    flow.click(flow.find("list item", "Name: Fast buses"))
    name_in_prompt(flow, "Fast buses north", confirm="Save")
    flow.find("list item", "Name: Fast buses north")
    flow.key("ctrl+s")
    renamed = flow.wait_request(RULES, lambda params: params.get("callMode") == "update", after=before,
                                what=f"{RULES} saving the renamed rule")
    flow.check(renamed.get("n") == "Fast buses north", f"the rule was saved with the name {renamed.get('n')!r}")
    rule_id = renamed.get("id")
    flow.find("list item", "Fast buses north")
    flow.step("renamed")

    # Off by a click on its switch, on again by Space on its row.
    before = len(flow.requests(RULES))
    flow.click(flow.find("check box", "Fast buses north"))
    off = flow.wait_request(RULES, lambda params: params.get("callMode") == "enable", after=before,
                            what="the rule switched off")
    flow.check((off.get("id"), off.get("e")) == (rule_id, 0), f"the switch sent {off}")
    flow.wait(lambda: not flow.find("check box", "Fast buses north").has("checked"), "the switch to show off")
    flow.tab_to("list item", "Fast buses north", key="Down")
    flow.key("space")
    on = flow.wait_request(RULES, lambda params: params.get("callMode") == "enable", after=before + 1,
                           what="the rule switched on")
    flow.check((on.get("id"), on.get("e")) == (rule_id, 1), f"Space sent {on}")
    flow.wait(lambda: flow.find("check box", "Fast buses north").has("checked"), "the switch to show on")
    flow.step("switched off and on")

    before = len(flow.requests(RULES))
    flow.key("Return")
    flow.click(flow.find("list item", "Delete notification"))
    gone = flow.wait_request(RULES, lambda params: params.get("callMode") == "delete", after=before,
                             what="the rule deleted")
    flow.check(gone.get("id") == rule_id, f"the delete went to rule {gone.get('id')}, not {rule_id}")
    flow.find("list item", "Speeding")
    flow.gone("list item", "Fast buses north")
    flow.step("deleted")


def geofence_rule(flow):
    flow.key("Escape")
    flow.open_tab("Geofences")
    before = len(flow.requests(RULES))
    flow.row_menu(re.compile("^Zone 02(,|$)"), None)
    offered = [item.name for item in flow.nodes("menu item")]
    flow.step("the geofence's menu")
    flow.check("Create notification" in offered, f"the geofence's menu offers no 'Create notification': {offered}")
    flow.click_menu_item("Create notification")
    # The rule editor comes up asking for the rule's name; then a unit from its units step (Back
    # hands the choice over) and "Out of geofence".
    name_in_prompt(flow, "Zone 02 watch", confirm=None)
    flow.find("list item", "Name: Zone 02 watch")
    flow.click(flow.find("list item", "Units: None"))
    flow.click(flow.find("list item", "Bus 004"))
    flow.wait(lambda: flow.find("list item", "Bus 004").has("selected"), "Bus 004 to be chosen")
    flow.click(flow.find("push button", "Back"))
    flow.find("list item", "Units: Bus 004")
    flow.click(flow.find("radio button", "Out of geofence"))
    flow.wait(lambda: flow.find("radio button", "Out of geofence").has("checked"), "Out of geofence to be chosen")
    flow.step("the geofence rule filled in")
    flow.click(flow.find("push button", "Save"))
    register_events(flow)

    def created(params):
        return params.get("callMode") == "create" and params.get("n") == "Zone 02 watch"
    sent = flow.wait_request(RULES, created, after=before, what=f"{RULES} creating 'Zone 02 watch'")
    trigger = sent.get("trg", {})
    flow.check(trigger.get("t") == "geozone", f"the geofence rule was made with the trigger {trigger}")
    flow.check(re.search(r"(^|,)\d+_2(,|$)", str(trigger.get("p", {}).get("geozone_ids", ""))) is not None,
               f"the geofence rule does not name Zone 02: {trigger}")
    flow.check(str(trigger.get("p", {}).get("type")) == "1", f"the geofence rule is not for leaving it: {trigger}")
    flow.check(sent.get("un") == [BUS_004], f"the geofence rule was made for the units {sent.get('un')}")
    flow.step("the geofence rule made")


def speed_rule(flow):
    make_rule(flow)
    rename_switch_delete(flow)


sys.exit(flowkit.run("rules", [speed_rule, geofence_rule]))
