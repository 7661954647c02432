#!/bin/sh
# Runs a command on the current X display under a stacking window manager (openbox), as on
# a user's desktop: the window manager maps, places, focuses and maximises the windows.
# The command starts once the window manager has taken the display; its exit code is kept.
ready=$(mktemp -u "${TMPDIR:-/tmp}/lumora-wm.XXXXXX") || exit 1
# --startup runs once openbox manages the screen.
openbox --sm-disable --startup "touch $ready" &
wm=$!
waited=0
while [ ! -e "$ready" ]; do
    if ! kill -0 "$wm" 2>/dev/null || [ "$waited" -ge 600 ]; then
        echo "the window manager did not start" >&2
        kill "$wm" 2>/dev/null
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done
rm -f "$ready"
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
