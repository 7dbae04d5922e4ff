#!/usr/bin/env python3
"""Drives the real window through the desktop's accessibility bus, as a screen-reader user would:
finds the tab buttons by their visible names; scans the fake home a11y_smoke.sh made, ticks a row,
presses a group's "All", reads the selection text back, moves the selection to the Trash through
the confirmation; marks the last orphan safe, takes the mark off again in the safe list's dialog
and expects the next scan to offer it again; in Duplicates, adds ~/Pictures to the folders scanned and marks
Documents "Keep", lets "Select Copies" keep the oldest of each group and reads which copies it
ticked (none in Documents), then ticks both copies of one group and expects
the confirmation to warn that the group would lose every copy; then presses "Security" and
expects that tab's own controls to appear. Run by
a11y_smoke.sh inside a private X server and session bus."""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def find_app(name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def launch_app(path, name="Lintbrook", timeout=20, args=()):
    """Starts the app (with `args`) and waits until it is on the accessibility bus. Returns
    (process, app); on failure says which step failed: the app ended on its own (with what it
    printed), or it runs but never reached the bus."""
    log = open(os.path.join(os.environ.get("TMPDIR", "/tmp"), f"app-{os.getpid()}.log"), "w+")
    process = subprocess.Popen([path, *args], stderr=log)
    app = find_app(name, timeout)
    if app is None:
        process.poll()
        log.seek(0)
        output = log.read().strip()[-2000:]
        if process.returncode is not None:
            step = f"the app ended with status {process.returncode} before it appeared on the accessibility bus"
        else:
            process.terminate()
            step = f"the app runs but never appeared on the accessibility bus within {timeout} s"
        raise AssertionError(f"{step} (DISPLAY={os.environ.get('DISPLAY')}); what it printed: {output!r}")
    return process, app


def nodes(root, depth=0):
    yield root
    if depth > 20:
        return
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child, depth + 1)


def find(app, role, name, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for node in nodes(app):
            try:
                if node.getRoleName() == role and node.name == name:
                    return node
            except Exception:
                pass
        time.sleep(0.2)
    return None


def find_where(app, matches, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for node in nodes(app):
            try:
                if matches(node):
                    return node
            except Exception:
                pass
        time.sleep(0.2)
    return None


def do(node, *names):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in names:
            action.doAction(i)
            return
    offered = [action.getName(i) for i in range(action.nActions)]
    raise AssertionError(f"{node.name!r} offers none of {names}, only {offered}")


def press(node):
    do(node, "Press", "press", "click")


def has_state(node, state):
    return node.getState().contains(state)


def wait_for(condition, what, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise AssertionError(what)


def orphans_round_trip(app):
    """Scan, tick a row, press a group's All, read the selection, move it to the Trash."""
    press(find(app, "push button", "Scan"))
    status = find_where(app, lambda n: n.getRoleName() == "label" and n.name.startswith("Found 4 orphans"), 60)
    assert status is not None, "the scan never reported its four orphans"

    row = find(app, "check box", "com.gone.alpha.plist")
    assert row is not None, "no row for com.gone.alpha.plist (a check box in the list)"
    assert row.parent.getRoleName() == "list", "the row is not in a list"
    assert not has_state(row, pyatspi.STATE_CHECKED), "a row starts ticked"
    do(row, "Toggle")
    wait_for(lambda: has_state(row, pyatspi.STATE_CHECKED), "Toggle did not tick the row")

    caches = find(app, "heading", "Cache")
    assert caches is not None, "no header for the Cache group"
    do(caches, "All")
    selection = find_where(app, lambda n: n.getRoleName() == "label" and n.name.startswith("3 selected ("))
    assert selection is not None, "the selection text does not read '3 selected (...)'"

    trash_buttons = lambda: [n for n in nodes(app) if n.getRoleName() == "push button" and n.name == "Move to Trash"]
    press(trash_buttons()[0])
    wait_for(lambda: len(trash_buttons()) == 2, "pressing Move to Trash asked nothing")
    question = find_where(app, lambda n: n.name == "Move 3 items to Trash?")
    assert question is not None, "the confirmation does not ask to move 3 items"
    alert = question
    while alert is not None and alert.getRoleName() not in ("alert", "dialog"):
        alert = alert.parent
    assert alert is not None, "the question is not in an alert"
    press(find(alert, "push button", "Move to Trash"))
    moved = find(app, "label", "Moved 3 items to Trash", 30)
    assert moved is not None, "the status never read 'Moved 3 items to Trash'"
    home = os.environ["HOME"]
    assert not os.path.exists(f"{home}/.cache/com.gone.one"), "a ticked cache is still in place"
    assert os.path.exists(f"{home}/.local/state/com.gone.beta.plist"), "an unticked row went too"


def safe_list_round_trip(app):
    """Mark the one orphan left safe, take the mark off in "Safe List…", rescan: it is back."""
    home = os.environ["HOME"]
    path = f"{home}/.local/state/com.gone.beta.plist"
    row = find(app, "check box", "com.gone.beta.plist")
    assert row is not None, "the orphan left after the move is not listed"
    do(row, "Toggle")
    wait_for(lambda: has_state(row, pyatspi.STATE_CHECKED), "Toggle did not tick the last row")
    press(find(app, "push button", "Mark Safe"))
    marked = find_where(app, lambda n: n.getRoleName() == "label" and n.name.startswith("Marked 1 items as safe"))
    assert marked is not None, "the status never said the row was marked safe"

    press(find(app, "push button", "Safe List\u2026"))
    mark = find(app, "check box", path)
    assert mark is not None, f"the safe list does not show {path}"
    dialog = mark
    while dialog is not None and dialog.getRoleName() != "dialog":
        dialog = dialog.parent
    assert dialog is not None, "the safe list's rows are not in a dialog"
    do(mark, "Toggle")
    wait_for(lambda: has_state(mark, pyatspi.STATE_CHECKED), "Toggle did not tick the safe list's row")
    press(find(dialog, "push button", "Remove from Safe List"))
    removed = find_where(dialog, lambda n: n.getRoleName() == "label" and n.name.startswith("Removed 1 path"))
    assert removed is not None, "the dialog never said the mark was removed"
    assert find(dialog, "check box", path, timeout=1) is None, "the removed mark is still listed"
    press(find(dialog, "push button", "Done"))
    wait_for(lambda: find_where(app, lambda n: n.getRoleName() == "dialog", timeout=0.5) is None,
             "the safe list did not close")

    press(find(app, "push button", "Scan"))
    found = find_where(app, lambda n: n.getRoleName() == "label" and n.name.startswith("Found 1 orphans"), 60)
    assert found is not None, "the rescan did not find the unmarked orphan"
    assert find(app, "check box", "com.gone.beta.plist") is not None, "the rescan does not offer the unmarked path"


def duplicates_round_trip(app):
    """Choose a third folder and keep Documents, scan for copies, "Select Copies" → "Keep Oldest",
    then tick a whole group and read the warning."""
    home = os.environ["HOME"]
    # Dated copies: the report twice (the older in Documents), the photo four times (the oldest
    # in ~/Pictures, a folder added below). Made here, as other scripts share the harness's home.
    for relative, content, year in (("Downloads/report.pdf", "the annual report", 2020),
                                    ("Documents/report.pdf", "the annual report", 2018),
                                    ("Downloads/photo.jpg", "a photo of the sea", 2019),
                                    ("Downloads/photo (1).jpg", "a photo of the sea", 2021),
                                    ("Documents/Photos/photo.jpg", "a photo of the sea", 2022),
                                    ("Pictures/photo.jpg", "a photo of the sea", 2016)):
        path = f"{home}/{relative}"
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as file:
            file.write(content)
        when = time.mktime((year, 5, 1, 12, 0, 0, 0, 0, -1))
        os.utime(path, (when, when))
    press(find(app, "push button", "Duplicates"))
    press(find(app, "push button", "Choose Folders\u2026"))
    field = find(app, "text", "Folder to add")
    assert field is not None, "the folder dialog has no 'Folder to add' field"
    dialog = field
    while dialog is not None and dialog.getRoleName() != "dialog":
        dialog = dialog.parent
    assert dialog is not None, "the folder field is not in a dialog"
    field.queryEditableText().setTextContents("~/Pictures")
    press(find(dialog, "push button", "Add"))
    # The rows are made anew when a folder is added: look them up once ~/Pictures is listed.
    assert find(dialog, "check box", "Keep ~/Pictures") is not None, "~/Pictures was not added"
    keep = find(dialog, "check box", "Keep ~/Documents")
    assert keep is not None, "the dialog offers no 'Keep ~/Documents'"
    do(keep, "Toggle", "Press", "press", "click")
    wait_for(lambda: has_state(keep, pyatspi.STATE_CHECKED), "Keep ~/Documents did not tick")
    press(find(dialog, "push button", "Save"))
    scope = find(app, "label", "Scans: ~/Downloads & ~/Documents & ~/Pictures")
    assert scope is not None, "the scope hint does not name the three folders"
    saved = open(f"{home}/.config/lintbrook/duplicate-folders.json").read()
    assert f"{home}/Pictures" in saved, "the chosen folders were not saved"

    press(find(app, "push button", "Find Duplicates"))
    status = find_where(app, lambda n: n.getRoleName() == "label" and n.name.startswith("2 duplicate groups"), 60)
    assert status is not None, "the scan never reported its two groups"
    freed = find_where(app, lambda n: n.getRoleName() == "label"
                       and n.name.endswith(" can be freed by keeping one copy of each"))
    assert freed is not None, "the header does not say what can be freed"

    def row(relative):
        node = find_where(app, lambda n: n.getRoleName() == "check box" and n.description == f"{home}/{relative}")
        assert node is not None, f"no row for {relative}"
        return node

    copies = ["Downloads/report.pdf", "Documents/report.pdf", "Downloads/photo.jpg",
              "Downloads/photo (1).jpg", "Documents/Photos/photo.jpg", "Pictures/photo.jpg"]
    rows = {relative: row(relative) for relative in copies}
    select = find(app, "push button", "Select Copies")
    assert select is not None, "no Select Copies button"
    # A popup menu is no child of the application on the bus (Qt leaves popups out of the tree):
    # as with a screen reader, it is chosen by keyboard and its items are heard as they take focus.
    focused = []

    def on_focus(event):
        if event.detail1 and event.source is not None and event.source.getRoleName() == "menu item":
            focused.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    press(select)
    time.sleep(1)
    pyatspi.Registry.generateKeyboardEvent(0xFF54, None, pyatspi.KEY_SYM)  # Down: "Keep Oldest"
    deadline = time.time() + 10
    while "Keep Oldest" not in focused and time.time() < deadline:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    assert "Keep Oldest" in focused, f"the menu's first item is not the menu item 'Keep Oldest' (heard {focused})"
    pyatspi.Registry.generateKeyboardEvent(0xFF0D, None, pyatspi.KEY_SYM)  # Return
    expected = {"Downloads/report.pdf", "Downloads/photo.jpg", "Downloads/photo (1).jpg"}
    wait_for(lambda: {r for r, node in rows.items() if has_state(node, pyatspi.STATE_CHECKED)} == expected,
             "Keep Oldest did not tick exactly " + ", ".join(sorted(expected)))

    press(find(app, "push button", "Deselect All"))
    wait_for(lambda: not any(has_state(node, pyatspi.STATE_CHECKED) for node in rows.values()),
             "Deselect All left a copy ticked")
    for relative in ("Downloads/report.pdf", "Documents/report.pdf"):
        do(rows[relative], "Toggle")
    wait_for(lambda: has_state(rows["Documents/report.pdf"], pyatspi.STATE_CHECKED), "Toggle did not tick")
    press(find(app, "push button", "Delete Selected"))
    warning = find_where(app, lambda n: n.name.startswith("1 groups would lose every copy"))
    assert warning is not None, "the confirmation does not say that one group would lose every copy"
    alert = warning
    while alert is not None and alert.getRoleName() not in ("alert", "dialog"):
        alert = alert.parent
    assert alert is not None, "the warning is not in an alert"
    assert find(alert, "push button", "Move All Copies to Trash") is not None, \
        "the confirmation's button does not say every copy goes"
    press(find(alert, "push button", "Cancel"))
    wait_for(lambda: find(app, "push button", "Move All Copies to Trash", timeout=0.5) is None,
             "Cancel did not close the confirmation")
    assert os.path.exists(f"{home}/Documents/report.pdf"), "Cancel moved a copy"


def main():
    app_process, app = launch_app(sys.argv[1])
    try:
        for title in ("Orphans", "Cleanup", "Duplicates", "Disk Usage", "Security"):
            assert find(app, "push button", title) is not None, f"no tab button {title!r}"
        assert find(app, "push button", "Scan") is not None, "the Orphans tab shows no Scan button"
        assert find(app, "label", "Ready to scan") is not None, "the status line does not read 'Ready to scan'"
        orphans_round_trip(app)
        safe_list_round_trip(app)
        duplicates_round_trip(app)

        press(find(app, "push button", "Security"))
        assert find(app, "push button", "Security Scan") is not None, "pressing Security did not show its tab"
        assert find(app, "push button", "Move to Trash") is not None, "the Security tab has no Move to Trash"
        print("accessibility smoke test passed")
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)


if __name__ == "__main__":
    main()
