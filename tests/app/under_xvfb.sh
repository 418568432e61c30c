#!/bin/sh
# Runs a command under a virtual X display and ends with the command's own status.
# xvfb-run's clean-up of its temporary directory can fail after the command has ended (exit 5), which says nothing
# about the command. Usage: under_xvfb.sh <xvfb-run> <command> [args...]
set -u
xvfb=$1
shift
st=$(mktemp)
trap 'rm -f "$st"' EXIT
# KIV_XVFB_SCREEN (WxHxD) asks for a screen of that size instead of xvfb-run's own.
if [ -n "${KIV_XVFB_SCREEN:-}" ]; then
    "$xvfb" -a -s "-screen 0 $KIV_XVFB_SCREEN" sh -c '"$@"; c=$?; echo $c >"$0"; exit $c' "$st" "$@"
else
    "$xvfb" -a sh -c '"$@"; c=$?; echo $c >"$0"; exit $c' "$st" "$@"
fi
rc=$?
code=$(cat "$st")
if [ -z "$code" ]; then
    exit "$rc" # the display did not start, or the command was never run
fi
if [ "$rc" -ne "$code" ]; then
    echo "xvfb-run ended with $rc after the command's $code"
fi
exit "$code"
