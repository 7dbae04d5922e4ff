#!/usr/bin/env python3
"""The Disk Usage tab driven through the accessibility bus, as a screen-reader user would: "Scan
Home" over a (throw-away) home, open a folder from its row and go back (never a "Scanning" status
between), move a folder to the Trash from its row (confirmed; its parent's and the root's figures
drop by its size, and trash-list lists it), then refresh a folder after a file was added to it behind
the program's back (its figure, its parent's and the root's grow to du's). Run by a11y_smoke.sh
inside a private X server and session bus."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
import pyatspi  # noqa: E402
from a11y_smoke import find, find_where, has_state, launch_app, nodes, press, wait_for  # noqa: E402

DASH = " \u2014 "


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(os.urandom(size))


def du(path):
    return int(subprocess.run(["du", "-sk", path], capture_output=True, text=True).stdout.split("\t")[0])


def shown(kib):
    """du's figure as the program writes a byte count: decimal units, KB whole, MB to one decimal."""
    size = kib * 1024
    if size < 1_000_000:
        kb = (size + 500) // 1000
        if kb < 1000:
            return f"{kb} KB"
    tenths = (size + 50_000) // 100_000
    text = f"{tenths // 10}" + (f".{tenths % 10}" if tenths % 10 else "")
    return text + " MB"


def size_of(text):
    """Bytes, roughly, from a figure as the program writes it."""
    number, unit = text.split(" ")
    if number == "Zero":
        return 0
    return round(float(number) * {"byte": 1, "bytes": 1, "KB": 1e3, "MB": 1e6, "GB": 1e9}[unit])


def figure_of(name):
    """The size in "<name>, <size>" or "<name> — <size>"."""
    for sep in (DASH, ", "):
        if sep in name:
            return name.split(sep)[1]
    raise AssertionError(f"no figure in {name!r}")


def statuses(app):
    return [n.name for n in nodes(app) if safe_role(n) == "label" and DASH in (n.name or "")]


def safe_role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def status_starting(app, prefix, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for name in statuses(app):
            if name.startswith(prefix):
                return name
        time.sleep(0.2)
    raise AssertionError(f"no status starting {prefix!r}; seen {statuses(app)}")


def row(app, name, timeout=10):
    """A row of the list: named "<name>, <size>"."""
    def is_row(n):
        if not (n.name or "").startswith(name + ", ") or safe_role(n) == "push button":
            return False
        return any(safe_role(n.getChildAtIndex(i)) == "push button" for i in range(n.childCount))

    found = find_where(app, is_row, timeout=timeout)
    assert found is not None, f"no row for {name}"
    return found


def button_in(node, name):
    for child in nodes(node):
        if safe_role(child) == "push button" and child.name == name:
            return child
    raise AssertionError(f"{node.name!r} has no {name!r} button")


def main():
    home = os.environ["HOME"]
    top = os.path.basename(home)
    write(os.path.join(home, "projects", "junk", "build.bin"), 3_000_000)
    write(os.path.join(home, "projects", "keep", "source.c"), 400_000)
    write(os.path.join(home, ".cache", "blob"), 5_000_000)

    app_process, app = launch_app(sys.argv[1])
    try:
        press(find(app, "push button", "Disk Usage"))
        press(find(app, "push button", "Scan Home"))
        root_status = status_starting(app, top + DASH)
        assert row(app, ".cache") is not None  # hidden items are listed on Linux

        # Open a folder from its row, then back: read from the tree, never scanning between.
        seen = []
        press(button_in(row(app, "projects"), "Open folder"))
        for _ in range(10):
            seen += statuses(app)
            time.sleep(0.1)
        projects_status = status_starting(app, "projects" + DASH)
        press(find(app, "push button", "Back"))
        for _ in range(5):
            seen += statuses(app)
            time.sleep(0.1)
        assert not any(s.startswith("Scanning") for s in seen), seen
        status_starting(app, top + DASH)

        # Trash a folder from its row inside "projects".
        press(button_in(row(app, "projects"), "Open folder"))
        status_starting(app, "projects" + DASH)
        before_projects = du(os.path.join(home, "projects"))
        junk_kib = du(os.path.join(home, "projects", "junk"))
        press(button_in(row(app, "junk"), "Move to Trash"))
        alert = find(app, "alert", "Move \u201cjunk\u201d to Trash?", timeout=10)
        assert alert is not None, "no confirmation"
        press(find(alert, "push button", "Move to Trash"))
        after = status_starting(app, "projects" + DASH)
        deadline = time.time() + 30
        while after == projects_status and time.time() < deadline:
            time.sleep(0.2)
            after = status_starting(app, "projects" + DASH)
        assert not os.path.exists(os.path.join(home, "projects", "junk")), "junk is still there"
        assert du(os.path.join(home, "projects")) == before_projects - junk_kib
        listing = subprocess.run(["trash-list"], capture_output=True, text=True, check=True).stdout
        assert os.path.join(home, "projects", "junk") in listing, listing
        press(find(app, "push button", "Back"))
        root_after = status_starting(app, top + DASH)
        assert root_after != root_status, (root_status, root_after)

        # A file arrives behind the program's back; refreshing its folder (from the details box)
        # shows it, and the figures above it take the difference: every one is du's.
        keep = os.path.join(home, "projects", "keep")
        write(os.path.join(keep, "arrived.bin"), 2_600_000)
        press(button_in(row(app, "projects"), "Open folder"))
        projects_before = status_starting(app, "projects" + DASH)
        keep_row = row(app, "keep")
        assert figure_of(keep_row.name) != shown(du(keep)), "the tree already knew of the new file"
        # The row is chosen as a pointer chooses it (the details box follows the pointer, or the
        # keyboard's focus where the window is active; no window manager makes it active here).
        box = keep_row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "abs")
        details = find_where(app, lambda n: safe_role(n) == "push button" and n.name == "Refresh"
                             and has_state(n, pyatspi.STATE_SHOWING))
        assert details is not None, "no Refresh for the focused folder"
        press(details)
        wait_for(lambda: row(app, "keep").name == "keep, " + shown(du(keep)),
                 f"keep's row to show {shown(du(keep))}", timeout=30)
        projects_after = status_starting(app, "projects" + DASH)
        assert projects_after != projects_before, projects_after
        assert figure_of(projects_after) == shown(du(os.path.join(home, "projects"))), projects_after
        press(find(app, "push button", "Back"))
        root_refreshed = status_starting(app, top + DASH)
        # The home holds more than the tree knew (the Trash has what was moved there), so the
        # root's figure is checked by what it gained: the new file, give or take the rounding.
        gained = size_of(figure_of(root_refreshed)) - size_of(figure_of(root_after))
        assert abs(gained - 2_600_000) <= 110_000, (root_after, root_refreshed)

        print("accessibility test of the Disk Usage tab passed")
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)


if __name__ == "__main__":
    main()
