#!/bin/sh
# Installs the Debian packages the build needs, when they are missing.
set -e
pkgs="cmake ninja-build g++ clang lld libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev ccache xvfb xauth"
# One query for all of them, matched in the shell: ./play runs this at every start.
installed=" $(dpkg-query -W -f='${Package}:${Status} ' $pkgs 2>/dev/null || true) "
missing=""
for p in $pkgs; do
    case "$installed" in
    *" $p:install ok installed "*) ;;
    *) missing="$missing $p" ;;
    esac
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
