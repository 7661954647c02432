#!/bin/sh
# Runs one test executable with a fresh temporary HOME and working folder and the
# offscreen platform plugin, and removes the folder afterwards.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumora-test.XXXXXX") || exit 1
cd "$tmp" || exit 1
HOME="$tmp" QT_QPA_PLATFORM=offscreen "$@"
rc=$?
cd / && rm -rf "$tmp"
exit $rc
