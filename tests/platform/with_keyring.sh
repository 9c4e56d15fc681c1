#!/bin/sh
# Runs a command against a fresh, unlocked login keyring on the session bus it is given (start it
# under dbus-run-session). Nothing of the user's own keyrings is read or written.
# With --no-keyring first, no keyring is made: the bus may still start the daemon on demand.
set -eu
make_keyring=yes
if [ "${1:-}" = --no-keyring ]; then
    make_keyring=no
    shift
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
       XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
# The daemon lives as long as the private bus does.
if [ "$make_keyring" = yes ]; then
    printf '%s' "keyring-test-password" |
        gnome-keyring-daemon --unlock --components=secrets >/dev/null
fi
"$@"
