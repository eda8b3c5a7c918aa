#!/usr/bin/python3
"""Reads and drives the program through the accessibility tree, as a screen reader does.

  atspi_probe.py press ROLE NAME   presses the first control of that role and name
  atspi_probe.py wait ROLE NAME    waits until a control of that role has that name
  atspi_probe.py ready             waits until the registry answers

ROLE is an AT-SPI role name ("push button", "page tab"). Every step is bounded: the
script ends with status 2 when what it looks for does not come in time, and with
status 3 when the accessibility registry does not answer at all.
"""

import signal
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

SECONDS = 90  # the whole run, whatever hangs; a cold engine on a busy machine is slow
PROGRAM = "quorvex"
# A page's own tree is the browser's to tell, and large; the window's controls lie
# outside it.
SKIP = {"document web", "document frame", "embedded"}


def give_up(signum, frame):
    print("the accessibility registry or the program did not answer in time", file=sys.stderr)
    sys.exit(3)


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        if node.get_role_name() in SKIP:
            return
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def program():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == PROGRAM:
            return app
    return None


def find(role, test):
    app = program()
    if app is None:
        return None
    # Names change as the tabs do: read them from the program each time, not a cache.
    app.clear_cache()
    for node in walk(app):
        try:
            if node.get_role_name() == role and test(node.get_name()):
                return node
        except Exception:
            continue
    return None


def wait_for(role, test, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        node = find(role, test)
        if node is not None:
            return node
        time.sleep(0.2)
    return None


def seen(role):
    """What there was instead, for a failure to show."""
    app = program()
    if app is None:
        desktop = Atspi.get_desktop(0)
        apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
        return f"no program named {PROGRAM!r} among {[a.get_name() for a in apps if a]!r}"
    found = [(n.get_role_name(), n.get_name()) for n in walk(app)]
    return f"there are {[name for r, name in found if r == role]!r} among {found!r}"


def main(argv):
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(SECONDS)
    Atspi.set_timeout(3000, 10000)
    if argv[1:] == ["ready"]:
        print(Atspi.get_desktop(0).get_child_count())
        return 0
    if len(argv) != 4 or argv[1] not in ("press", "wait"):
        print(__doc__, file=sys.stderr)
        return 1
    mode, role, name = argv[1:]
    node = wait_for(role, lambda n: n == name, SECONDS - 5)
    if node is None:
        print(f"no {role} named {name!r}; {seen(role)}", file=sys.stderr)
        return 2
    # The name as found: a press may change it.
    found = node.get_name()
    if mode == "press" and not node.do_action(0):
        print(f"the {role} {name!r} did not take the press", file=sys.stderr)
        return 2
    print(found)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
