#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and starts Corvanel together with the stand-in server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

# The program's default server address (http://localhost:8787) is the stand-in server. Unless something
# already listens on that port, it is started here with a demo workspace and stopped when the program
# exits. Its data (database, media, log) stays in CORVANEL_SERVER_DATA between runs.
data="${CORVANEL_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/corvanel-server}"
listening() { (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; }

if ! listening; then
    mkdir -p "$data"
    build/server/corvanel-server --demo --browser-sign-in --data "$data" >/dev/null 2>>"$data/server.log" &
    server_pid=$!
    trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        listening && break
        if ! kill -0 "$server_pid" 2>/dev/null; then
            echo "The stand-in server did not start; see $data/server.log" >&2
            exit 1
        fi
        sleep 0.1
    done
fi

build/src/app/corvanel "$@"
