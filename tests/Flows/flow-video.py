"""Video: recorded video asked of a unit's camera for today, played full screen, a clip of it
saved with a tag chosen by keys, and the clip found among the unit's saved files."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flowkit  # noqa: E402

CAR_003 = 3003  # the simulated fleet numbers its units from 3001 after their names
TAG = "Idling"


def clip(flow):
    flow.open_tab("Video")
    flow.click(flow.find("list item", "Car 003"), opens=lambda: flow.nodes("page tab", "Playback"))
    flow.click(flow.find("page tab", "Playback"), opens=lambda: flow.nodes("push button", "Request video"))
    camera = flow.find("push button", "Camera")
    asked_before = len(flow.requests("unit/send_cmd"))
    flow.click(flow.find("push button", "Request video"))
    asked = flow.wait_request("unit/send_cmd", lambda params: params.get("commandName") == "_vt",
                              after=asked_before, what="unit/send_cmd asking the camera for its recordings")
    flow.check(asked.get("itemId") == CAR_003, f"the recordings were asked of unit {asked.get('itemId')}")
    flow.step(f"recordings asked of {camera.name}")

    # The device reports its recordings a moment later; the player opens on them.
    flow.click(flow.find("push button", "Trim a clip", timeout=90))
    saved_before = len(flow.requests("video"))
    flow.click(flow.find("push button", "Save to files"))
    tags = flow.find("dialog")
    flow.find("list", "Tags", within=tags)
    # The tag by keys: Down to it, Return takes it (its check mark is all that shows it).
    flow.tab_to("list item", TAG, key="Down", limit=30)
    flow.key("Return")
    flow.step("the tag chosen")
    flow.forget_shown()
    flow.click(flow.find("push button", "Save to files", within=tags))

    def saved_clip(params):
        return params.get("request") == f"POST /v1/files/{CAR_003}"
    sent = flow.wait_request("video", saved_clip, after=saved_before, what="the clip saved to the video service")
    body = sent.get("body") or {}
    sent_tags = body.get("tags") if isinstance(body, dict) else None
    flow.check(sent_tags and sent_tags[0].get("type") not in (None, "unknown"),
               f"the clip was saved with no tag: {sent}")
    flow.showed("alert", re.compile("^The clip is being saved"))
    flow.step("the clip saved")


def find_saved_clip(flow):
    flow.key("Escape")
    flow.click(flow.find("push button", "Back"))
    flow.click(flow.find("page tab", "Files"))
    flow.click(flow.find("list item", "Today", within=flow.find("list", "Dates")))
    found = flow.find("list item", re.compile("^Saved manually, "), within=flow.find("list", "Files"))
    flow.step("the saved files of today")
    flow.check(found.name.endswith(", " + TAG), f"the saved clip reads {found.name!r}, with no tag {TAG}")


def video(flow):
    clip(flow)
    find_saved_clip(flow)


sys.exit(flowkit.run("video", [video], drop_server_args=()))
