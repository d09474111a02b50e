#!/usr/bin/env python3
"""Drives the window as a screen reader's user would, through the desktop accessibility bus.

Run by run.sh inside Xvfb and a session bus, with the program already started against the
simulated logger. Each check prints what it did; the first failure ends the run with status 1.
Usage: client.py SIMULATOR_LOG RECORDS LOGGER_ID
"""
import sys
import time

import pyatspi
from gi.repository import GLib

SIM_LOG, RECORDS, LOGGER_ID = sys.argv[1], int(sys.argv[2]), sys.argv[3]
TIMEOUT = 90  # seconds for anything to appear; a loaded machine is slow

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_CHART,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_TOGGLE_BUTTON,
}


def fail(msg):
    print("FAIL:", msg, flush=True)
    sys.exit(1)


def step(msg):
    print("--", msg, flush=True)


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait(what, fn, timeout=TIMEOUT):
    end = time.time() + timeout
    while True:
        pump()
        try:
            v = fn()
        except Exception:  # an object that went away while it was read: try again
            v = None
        if v:
            return v
        if time.time() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.3)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def children(acc):
    try:
        n = acc.childCount
    except Exception:
        return []
    out = []
    for i in range(n):
        try:
            c = acc.getChildAtIndex(i)
        except Exception:
            c = None
        if c is not None:
            out.append(c)
    return out


def find(root, role, name=None, only_showing=True, skip_tables=True):
    """The first descendant (depth first) with the role and, when given, the name."""
    stack = [root]
    while stack:
        acc = stack.pop(0)
        try:
            r = acc.getRole()
        except Exception:
            continue
        if only_showing and acc is not root and not showing(acc):
            continue
        if r == role and (name is None or acc.name == name):
            return acc
        if skip_tables and r in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX):
            continue
        stack[0:0] = children(acc)
    return None


def app():
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for a in children(desktop):
            if a.name and "vrx" in a.name.lower():
                return a
        return None
    return wait("the program on the accessibility bus", look)


def frame(application, title_part):
    def look():
        for w in children(application):
            if title_part in (w.name or "") and showing(w):
                return w
        return None
    return wait("window '%s'" % title_part, look)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, -1)


def press(acc):
    acc.queryAction().doAction(0)


def sim_log():
    try:
        with open(SIM_LOG, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n").split("\t", 1)[-1] for line in f]
    except FileNotFoundError:
        return []


def unnamed_controls(root):
    out = []
    stack = [root]
    count = 0
    while stack:
        acc = stack.pop()
        try:
            role = acc.getRole()
        except Exception:
            continue
        if acc is not root and not showing(acc):
            continue
        if role in CONTROL_ROLES:
            count += 1
            if not (acc.name or "").strip():
                out.append("%s under '%s'" % (acc.getRoleName(), acc.parent.name if acc.parent else ""))
        if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX,
                    pyatspi.ROLE_MENU, pyatspi.ROLE_SPIN_BUTTON):
            continue
        stack.extend(children(acc))
    return count, out


def main():
    application = app()
    main_window = frame(application, "Varnex")

    step("every control of the main window has a name")
    count, missing = unnamed_controls(main_window)
    if count < 20 or missing:
        fail("%d controls, without a name: %s" % (count, missing))

    step("identify: the identifier field shows the logger's identifier")
    ident = wait("the identifier field", lambda: find(main_window, pyatspi.ROLE_TEXT, "Logger identifier"))
    before = sim_log().count("I")
    press(wait("the Identify button", lambda: find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Identify")))
    wait("another identify command", lambda: sim_log().count("I") > before)
    wait("the identifier", lambda: LOGGER_ID in text_of(ident))

    step("download: the graph describes the records")
    graph = wait("the graph", lambda: find(main_window, pyatspi.ROLE_CHART, "Graph of the records"))
    press(wait("the Start button", lambda: find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Start")))
    wait("the download command", lambda: "D" in sim_log())
    wait("a description of %d records" % RECORDS,
         lambda: ("%d records from" % RECORDS) in (graph.description or ""))
    message = find(main_window, pyatspi.ROLE_TEXT, "Message line")
    if message is None:
        fail("no message line")
    wait("the message line to tell of the download", lambda: text_of(message).strip() != "")
    # Its text is its description too: what a screen reader speaks when it changes.
    wait("the message line's description", lambda: message.description == text_of(message))

    step("the cursor: a key press on the graph moves it, the readout and the graph's value follow")
    cursor_time = find(main_window, pyatspi.ROLE_TEXT, "Time at the cursor")
    if cursor_time is None:
        fail("no cursor time field")
    first = wait("the cursor's record", lambda: text_of(graph) if text_of(graph).startswith("Record 1 of") else None)
    time_before = text_of(cursor_time)
    graph.queryComponent().grabFocus()
    wait("the graph to take the focus", lambda: graph.getState().contains(pyatspi.STATE_FOCUSED))
    pyatspi.Registry.generateKeyboardEvent(0xFF53, None, pyatspi.KEY_SYM)  # Right
    wait("record 2 under the cursor", lambda: text_of(graph).startswith("Record 2 of %d" % RECORDS))
    wait("the cursor time to change", lambda: text_of(cursor_time) != time_before)
    if text_of(cursor_time) not in text_of(graph):
        fail("the graph's value '%s' lacks the cursor time '%s'" % (text_of(graph), text_of(cursor_time)))
    print("   ", first, "->", text_of(graph), flush=True)

    step("the data table: its rows are the records")
    press(find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Data Table"))
    table_window = frame(application, "Data Table")
    table = wait("the table", lambda: find(table_window, pyatspi.ROLE_TABLE))
    if not table.name:
        fail("the table has no name")
    ti = table.queryTable()
    wait("%d rows" % RECORDS, lambda: table.queryTable().nRows == RECORDS)
    headers = [ti.getColumnDescription(c) or (ti.getColumnHeader(c).name if ti.getColumnHeader(c) else "")
               for c in range(min(ti.nColumns, 3))]
    if not all(headers):
        fail("column headers without text: %s" % headers)
    row0 = [ti.getAccessibleAt(0, c).name for c in range(3)]
    if row0[0].strip() not in ("1", "0001", "01") and not row0[0].strip().lstrip("0") == "1":
        fail("first row's number is '%s'" % row0[0])
    if not row0[1] or not row0[2]:
        fail("first row without date or time: %s" % row0)
    print("   ", headers, row0, flush=True)
    press(find(table_window, pyatspi.ROLE_PUSH_BUTTON, "Close"))

    step("the logger settings dialog: OK sends the schedule")
    press(find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Logger Setup..."))
    dialog = frame(application, "Logger Settings")
    count, missing = unnamed_controls(dialog)
    if missing:
        fail("dialog controls without a name: %s" % missing)
    tab = wait("the schedule page tab", lambda: find(dialog, pyatspi.ROLE_PAGE_TAB, "Schedule", only_showing=False))
    press(tab)
    ok = wait("the schedule page's OK", lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    before = len(sim_log())
    press(ok)
    wait("the schedule command", lambda: any(line.startswith("S ") for line in sim_log()[before:]))
    print("    commands:", sim_log()[before:], flush=True)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
