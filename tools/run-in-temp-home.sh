#!/bin/sh
# Runs one test executable with a fresh temporary HOME and working folder and the
# offscreen platform plugin, and removes the folder afterwards.
#
# A test's verdict must depend on the program, not on the desktop session of whoever runs
# the suite, so the test starts from Qt's and the system's defaults:
# - the user's Qt settings are dropped (every QT_* variable: style, platform theme, scale
#   factors, font DPI, input method, logging rules, plugin paths, fatal warnings), as are
#   the input method hooks of other toolkits and the X session (XMODIFIERS);
# - the desktop's identity and session bus (XDG_CURRENT_DESKTOP and friends,
#   DBUS_SESSION_BUS_ADDRESS): Qt picks its theme by desktop, and on a session bus the
#   accessibility bridge and input method daemons would take part in the test;
# - the XDG folders follow the temporary HOME, and the runtime folder is a fresh one of the
#   test's own (Qt warns, and shares /tmp/runtime-$USER between tests, when it is unset);
# - a fontconfig setup of the user's own is dropped; the fonts installed on the machine
#   still count, as they do for a user (no test may depend on font metrics);
# - the locale is C.UTF-8, present on every Debian system whether or not the locales data
#   is installed. This is a choice, not a cure: the suite then says nothing about the
#   program under a user's locale (spin boxes show and take numbers the locale's way, and
#   the scripted user types C numbers). It passed under de_DE.UTF-8 and zh_CN.UTF-8 when
#   this was written; run a test with LC_ALL set after this script to check again.
# Scale factors are dropped too: QT_SCALE_FACTOR=2 on the window manager test's 1366x768
# screen leaves 683x384 for a window that needs more, which says nothing of the program.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumora-test.XXXXXX") || exit 1
cd "$tmp" || exit 1
mkdir -m 700 "$tmp/runtime" || exit 1
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    unset "$name"
done
unset XMODIFIERS GTK_IM_MODULE CLUTTER_IM_MODULE SDL_IM_MODULE \
      XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION \
      KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID WAYLAND_DISPLAY \
      DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER \
      XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_CONFIG_DIRS XDG_DATA_DIRS \
      FONTCONFIG_FILE FONTCONFIG_PATH FONTCONFIG_SYSROOT \
      LANG LANGUAGE LC_ALL LC_CTYPE LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY LC_MESSAGES \
      LC_PAPER LC_NAME LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION
HOME="$tmp" XDG_RUNTIME_DIR="$tmp/runtime" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
rc=$?
cd / && rm -rf "$tmp"
exit $rc
