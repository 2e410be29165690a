#!/bin/sh
# Runs a test program on a virtual X display with the desktop's accessibility bridge on, as
# a screen reader would have it: a session bus, its accessibility bus started (Qt only looks
# for one that is already running), and the bridge forced on.
exec xvfb-run -a dbus-run-session -- sh -c '
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$@"' sh "$@"
