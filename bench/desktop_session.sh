#!/usr/bin/env bash
# Runs a command as on a person's desktop, inside the session bus that the caller started (with
# dbus-run-session): a Secret Service whose login keyring lives in a home folder of its own, is the
# default one, is created and unlocked with a throwaway password, and is removed afterwards.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_DATA_HOME/keyrings"
printf 'login' > "$XDG_DATA_HOME/keyrings/default"
printf 'bench' | gnome-keyring-daemon --unlock --components=secrets > /dev/null
"$@"
