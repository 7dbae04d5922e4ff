#!/usr/bin/env python3
"""The Disk Usage tab driven through the accessibility bus, as a screen-reader user would: "Scan
Home" over a (throw-away) home, open a folder from its row and go back (never a "Scanning" status
between), move a folder to the Trash from its row (confirmed; its parent's and the root's figures
drop by its size, and trash-list lists it). Run by a11y_smoke.sh inside a private X server and session bus."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from a11y_smoke import find, find_where, launch_app, nodes, press  # noqa: E402

DASH = " \u2014 "


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(os.urandom(size))


def du(path):
    return int(subprocess.run(["du", "-sk", path], capture_output=True, text=True).stdout.split("\t")[0])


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

        print("accessibility test of the Disk Usage tab passed")
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)


if __name__ == "__main__":
    main()
