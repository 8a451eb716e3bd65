"""Commands: a message typed as a command's parameter and sent to a unit, the unit's menu opened
by a press held on its row and the command chosen by keys."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flowkit  # noqa: E402

COMMANDS = "unit/exec_cmd"
BUS_004 = 3004  # the simulated fleet numbers its units from 3001 after their names
MESSAGE = "Back to depot at 5"  # the command takes up to 20 characters


def send_message(flow):
    before = len(flow.requests(COMMANDS))
    flow.row_menu(re.compile("^Bus 004,"), "Send command", hold=True)
    flow.click_menu_item("Send command")
    flow.find("list", "Commands")
    flow.tab_to("list item", "Send message", key="Down", limit=10)
    flow.key("Return")
    field = flow.wait_focus("text", "MESSAGE:")
    flow.type(MESSAGE)
    flow.wait(lambda: field.text == MESSAGE, "the message to be in its field")
    flow.step("the message typed")

    # The server refuses the first send (error 7, no right): the user reads why, and the message
    # typed is still there to send again.
    flow.set_fault(op=COMMANDS, kind="error", code=7, count=1)
    flow.forget_shown()
    flow.click(flow.find("push button", "Send command"))
    refused = flow.wait_request(COMMANDS, after=before, what=f"{COMMANDS} with the message")
    flow.check((refused.get("itemId"), refused.get("commandName"), refused.get("param")) ==
               (BUS_004, "Send message", MESSAGE), f"the command sent was {refused}")
    flow.showed("label", re.compile("^Error sending the command"))
    flow.step("the send refused")
    field = flow.find("text", "MESSAGE:")
    flow.check(field.text == MESSAGE, f"after the refused send the message field holds {field.text!r}")

    flow.forget_shown()
    flow.click(flow.find("push button", "Send command", where=lambda button: button.has("enabled")))
    sent = flow.wait_request(COMMANDS, after=before + 1, what=f"{COMMANDS} sent again")
    flow.check(sent == refused, f"the second send differs from the first: {sent}")
    flow.showed("label", "Command sent")
    flow.find("list", "Commands")
    flow.step("the command sent")
    # Sent once more only: nothing goes again on its own.
    flow.no_request(COMMANDS, before + 2)


sys.exit(flowkit.run("commands", [send_message]))
