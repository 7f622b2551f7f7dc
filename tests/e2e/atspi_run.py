#!/usr/bin/env python3
"""One monitoring run of the station driven through the accessibility bus (AT-SPI), as a screen
reader or a test robot would: Run > Start through the menu, a slot's GF and status read by their
accessible names, Pause, Continue, Stop, then the output files checked.

Run inside dbus-run-session on an X server, with the simulator's sensors already written into the
station directory's start-up file (scripts/atspi_test.sh does all of that and cleans up).

    atspi_run.py STATION STATION_DIR OUTPUT_DIR
    atspi_run.py --invoke ITEM   (internal: presses one menu item and waits for its handler)
"""
import os
import subprocess
import sys
import time

import pyatspi

APP_NAME = "Vantorel Station"
DEADLINE = 60.0


# Exit codes: 1 a fault of the station (never tried again), 3 the X server could not be reached
# (the caller may try once more on a fresh server).
NO_DISPLAY = 3
STATION_LOG = None  # where the station's stderr goes


def fail(message):
    print("atspi_run: FAIL: " + message, file=sys.stderr)
    if STATION_LOG is not None:
        with open(STATION_LOG, "rb") as f:
            log = f.read().decode("utf-8", "replace")
        if log:
            print("atspi_run: the station's stderr:\n" + log, file=sys.stderr)
        if "could not connect to display" in log:
            sys.exit(NO_DISPLAY)
    sys.exit(1)


def station_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP_NAME:
            return app
    return None


def wait_for(what, probe, deadline=DEADLINE):
    """Polls the bus until probe() gives a true value: the station answers over D-Bus, there is
    no event to wait for from outside its process."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def find(app, name, roles):
    return pyatspi.findDescendant(
        app, lambda a: a is not None and a.name == name and a.getRole() in roles, breadth_first=True)


def menu_item(app, label):
    return find(app, label, (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM))


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, -1)


def press(app, label):
    item = menu_item(app, label)
    if item is None:
        fail("no menu item " + label)
    action = item.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def enabled(app, label):
    item = menu_item(app, label)
    return item is not None and item.getState().contains(pyatspi.STATE_ENABLED)


def invoke(label):
    """Presses a menu item whose handler does not return until the run ends. The D-Bus call may
    time out long before that; the press has been delivered by then."""
    app = wait_for("the station on the bus", station_app)
    try:
        press(app, label)
    except Exception:  # noqa: BLE001 - a reply timeout is expected here
        pass


def count_lines(directory):
    total = 0
    for name in os.listdir(directory):
        with open(os.path.join(directory, name), "rb") as f:
            total += f.read().count(b"\r\n")
    return total


def main(station, station_dir, output_dir):
    global STATION_LOG
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    STATION_LOG = os.path.join(station_dir, "..", "station.stderr")
    log = open(STATION_LOG, "wb")
    proc = subprocess.Popen([station, "--station-dir", station_dir], env=env, stderr=log)
    invoker = None
    try:
        app = wait_for("the station on the bus", station_app)
        gf = wait_for("the field \"Tank A GF\"", lambda: find(app, "Tank A GF", (pyatspi.ROLE_TEXT,)))
        status = find(app, "Tank A status", (pyatspi.ROLE_TEXT,))
        if status is None:
            fail("no field \"Tank A status\"")
        # Every control can be found by name, the slot's set value among them.
        if find(app, "Tank A set value", (pyatspi.ROLE_SPIN_BUTTON,)) is None:
            fail("no spin button \"Tank A set value\"")
        if not enabled(app, "Start") or enabled(app, "Stop"):
            fail("before the run Start should be enabled and Stop dimmed")

        invoker = subprocess.Popen([sys.executable, __file__, "--invoke", "Start"], env=env)
        wait_for("the run to start", lambda: enabled(app, "Stop"))
        first = wait_for("a GF value", lambda: text_of(gf) not in ("", "0.00") and text_of(gf))
        print("atspi_run: Tank A GF = %s, status = %r" % (first, text_of(status)))

        press(app, "Pause")
        wait_for("the pause", lambda: find(app, "Paused", (pyatspi.ROLE_LABEL,)))
        if not enabled(app, "Continue"):
            fail("Continue should be enabled while paused")
        # The pause holds: over two and a half intervals of 1 s not a line is added.
        paused_lines = count_lines(output_dir)
        time.sleep(2.5)
        if count_lines(output_dir) != paused_lines:
            fail("lines were added while paused: %d, then %d" % (paused_lines, count_lines(output_dir)))

        press(app, "Continue")
        wait_for("the run to go on", lambda: find(app, "Running", (pyatspi.ROLE_LABEL,)))
        wait_for("new lines after Continue", lambda: count_lines(output_dir) > paused_lines)
        wait_for("GF to move on", lambda: text_of(gf) != first)

        press(app, "Stop")
        wait_for("the run to end", lambda: enabled(app, "Start") and not enabled(app, "Stop"))
        invoker.wait(timeout=DEADLINE)

        files = sorted(os.listdir(output_dir))
        if len(files) != 2:
            fail("expected one output file per enabled slot, found %s" % files)
        lines = count_lines(output_dir)
        print("atspi_run: output files %s, %d lines" % (files, lines))
        if lines <= paused_lines:
            fail("the files did not grow after Continue")
        for name in ("StartupFile.cfg",):
            if not os.path.isfile(os.path.join(station_dir, name)):
                fail("the station directory lacks " + name)
        print("atspi_run: PASS")
    finally:
        if invoker is not None and invoker.poll() is None:
            invoker.kill()
            invoker.wait()
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        log.close()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--invoke":
        invoke(sys.argv[2])
    elif len(sys.argv) == 4:
        main(*sys.argv[1:])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
