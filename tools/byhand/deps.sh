#!/bin/sh
# What the by-hand check needs besides the build: a virtual display, a window manager, key events and screenshots.
set -e
apt-get install -y xvfb openbox xdotool imagemagick x11-utils
