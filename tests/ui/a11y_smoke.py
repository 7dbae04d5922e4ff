#!/usr/bin/env python3
"""Drives the real window through the desktop's accessibility bus, as a screen-reader user would:
finds the tab buttons by their visible names, presses "Security", and expects that tab's own
controls ("Security Scan", the "Ready to scan" status) to appear. Run by a11y_smoke.sh inside a
private X server and session bus."""
import subprocess
import sys
import time

import pyatspi


def find_app(name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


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


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    raise AssertionError(f"{node.name!r} offers no press action")


def main():
    app_process = subprocess.Popen([sys.argv[1]])
    try:
        app = find_app("Lintbrook")
        assert app is not None, "the app never appeared on the accessibility bus"
        for title in ("Orphans", "Cleanup", "Duplicates", "Disk Usage", "Security"):
            assert find(app, "push button", title) is not None, f"no tab button {title!r}"
        assert find(app, "push button", "Scan") is not None, "the Orphans tab shows no Scan button"
        assert find(app, "label", "Ready to scan") is not None, "the status line does not read 'Ready to scan'"

        press(find(app, "push button", "Security"))
        assert find(app, "push button", "Security Scan") is not None, "pressing Security did not show its tab"
        assert find(app, "push button", "Move to Trash") is not None, "the Security tab has no Move to Trash"
        print("accessibility smoke test passed")
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)


if __name__ == "__main__":
    main()
