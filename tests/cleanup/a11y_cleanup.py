#!/usr/bin/env python3
"""The Cleanup tab driven through the accessibility bus, as a screen-reader user would: a large
file in the (throw-away) home's Downloads, "Cleanup Scan", tick its row, "Move to Trash", confirm;
then the user's Trash, read by trash-list, holds the file. A second scan lists the Trash; "Empty
Trash…" cancelled changes nothing, confirmed leaves the Trash empty for trash-list too. Run by
a11y_smoke.sh inside a private X server and session bus."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from a11y_smoke import find, find_where, launch_app, nodes, press  # noqa: E402


def wait_for(what, check, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def do_action(node, name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            action.doAction(i)
            return
    raise AssertionError(f"{node.name!r} offers no {name!r} action")


def is_checked(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_CHECKED)


def label_starting(app, prefix):
    for node in nodes(app):
        try:
            if node.getRoleName() == "label" and node.name.startswith(prefix):
                return node.name
        except Exception:
            pass
    return None


def row_named(app, name):
    """A row of a result list: a list's child carrying the item's name, ticked or not."""
    for node in nodes(app):
        try:
            if node.name == name and node.parent.getRoleName() == "list":
                return node
        except Exception:
            pass
    return None


def main():
    home = os.environ["HOME"]
    big = os.path.join(home, "Downloads", "big-installer.iso")
    os.makedirs(os.path.dirname(big))
    with open(big, "wb") as f:
        f.truncate(200 * 1024 * 1024)  # sparse: large to find, nothing on disk

    app_process, app = launch_app(sys.argv[1])
    try:
        press(find(app, "push button", "Cleanup"))
        press(find(app, "push button", "Cleanup Scan"))
        status = wait_for("the scan's summary", lambda: label_starting(app, "Found "))
        # The machine's own package caches may add rows that only inform; they count toward
        # no total, so the reclaimable figure is the large file's alone.
        assert re.fullmatch(r"Found \d+ items \(209\.7 MB reclaimable\)", status), status

        row = wait_for("the large file's row", lambda: row_named(app, "big-installer.iso"), timeout=10)
        assert not is_checked(row), "the row is ticked before anyone ticked it"
        do_action(row, "Toggle")
        wait_for("the tick", lambda: is_checked(row), timeout=10)
        assert find(app, "label", "1 selected (209.7 MB)") is not None, "the selection text is missing"

        press(find(app, "push button", "Move to Trash"))
        alert = wait_for("the confirmation", lambda: find(app, "alert", "Move 1 items to Trash?", timeout=1))
        confirm = find(alert, "push button", "Move to Trash")
        assert confirm is not None, "the confirmation has no Move to Trash button"
        press(confirm)
        moved = wait_for("the move's status", lambda: label_starting(app, "Moved "))
        assert moved == "Moved 1 items to Trash \u2014 Zero KB remaining", moved

        assert not os.path.exists(big), "the file is still in Downloads"
        listing = subprocess.run(["trash-list"], capture_output=True, text=True, check=True).stdout
        assert big in listing, f"trash-list does not list the file: {listing!r}"

        # The Trash itself, emptied only after the user says so twice (button, then alert).
        press(find(app, "push button", "Cleanup Scan"))
        wait_for("the second scan's summary", lambda: label_starting(app, "Found "))
        empty = find(app, "push button", "Empty Trash\u2026")
        assert empty is not None, "there is no Empty Trash button"

        def empty_alert():
            # The file is sparse: the Trash's figure is what it holds on disk.
            return find_where(app, lambda node: node.getRoleName() == "alert"
                              and node.name.startswith("Permanently delete 1 items (")
                              and node.name.endswith(")? This cannot be undone."), timeout=1)
        press(empty)
        alert = wait_for("the Empty Trash alert", empty_alert)
        press(find(alert, "push button", "Cancel"))
        time.sleep(1)
        listing = subprocess.run(["trash-list"], capture_output=True, text=True, check=True).stdout
        assert big in listing, f"cancelling emptied the Trash: {listing!r}"

        press(empty)
        alert = wait_for("the Empty Trash alert again", empty_alert)
        press(find(alert, "push button", "Empty Trash"))
        emptied = wait_for("the emptying's status", lambda: label_starting(app, "Deleted "))
        assert emptied == "Deleted 1 items from the Trash", emptied
        listing = subprocess.run(["trash-list"], capture_output=True, text=True, check=True).stdout
        assert listing.strip() == "", f"trash-list still lists: {listing!r}"
        trash = os.path.join(os.environ.get("XDG_DATA_HOME", os.path.join(home, ".local", "share")), "Trash")
        for sub in ("files", "info"):
            left = os.listdir(os.path.join(trash, sub)) if os.path.isdir(os.path.join(trash, sub)) else []
            assert left == [], f"the Trash's {sub} folder still holds {left}"
        print("accessibility test of the Cleanup tab passed")
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)


if __name__ == "__main__":
    main()
