#!/usr/bin/env bash
# Screenshots of the program, in light and dark, to PNG files under build/screenshots/: the sign-in
# steps and the shell at 600, 900, 1200 and 1500 wide, the client switcher, the composer (empty,
# with a caption and media at 1200 and 600, per-account options, a thread, the previews, issues in the
# footer, the media library and the date sheet), the bulk scheduler (empty, and with pictures and their
# slots at 1200 and 600), the posts (each segment, a row swiped open, a post in the side pane at 1500 and as a page at 900),
# the clients page, a client's page and the client editor, and the inbox (to do, a conversation,
# handled, and at 600 wide), the costs page (a month with spend, an empty month, and at 600 wide), the
# settings page (wide, its end, narrow, the digest sheet) and the sessions page as the owner, the
# settings page of a client login (wide, narrow, the password dialog), and the calendar (the month at
# 1200 and 600, the week at both, today with the now line, an empty day and a drag in progress).
# Usage: scripts/screenshots.sh [DIR [calendar]].
# Runs the real program against a demo stand-in server on a virtual X display, with a fresh cache
# and an in-memory keyring each time; the steps are in tests/e2e/driver.qml.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots}")"
# A second argument "calendar" takes only the calendar's screenshots (after the sign-in's).
only=()
if [ "${2:-}" = calendar ]; then only=(--e2e-run calendar); fi
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja
fi
cmake --build build -j2 --target corvanel corvanel-server
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

build/server/corvanel-server --demo --port 0 --data "$work/server" > "$work/server.out" 2> /dev/null &
server_pid=$!
for _ in $(seq 50); do
    grep -q '^Listening on ' "$work/server.out" 2>/dev/null && break
    sleep 0.2
done
url="$(sed -n 's/^Listening on //p' "$work/server.out" | head -1)"
[ -n "$url" ] || { echo "The stand-in server did not start" >&2; exit 1; }

# Pictures for the bulk scheduler's shots: plain PNGs of three colours.
pictures=""
for name in harbour:2a6f97 meadow:6a994e sunset:e76f51; do
    file="$work/${name%%:*}.png"
    python3 - "$file" "${name##*:}" <<'PY'
import struct, sys, zlib
path, colour = sys.argv[1], bytes.fromhex(sys.argv[2])
width, height = 480, 600
rows = b"".join(b"\x00" + colour * width for _ in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
    pictures="${pictures:+$pictures,}file://$file"
done

# The first run creates the owner (set-up form); the second signs in (password form).
for theme in light dark; do
    mkdir -p "$work/cache-$theme"
    CORVANEL_THEME="$theme" CORVANEL_CACHE_DIR="$work/cache-$theme" CORVANEL_TEST_MEMORY_KEYRING=1 \
    CORVANEL_REDUCED_MOTION=1 CORVANEL_E2E_DRIVER="$PWD/tests/e2e/driver.qml" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1600x1000x24" build/src/app/corvanel \
            --e2e-server "$url" --e2e-shots "$out" --e2e-tag "$theme" --e2e-pictures "$pictures" "${only[@]}" > "$work/app-$theme.log" 2>&1 || true
    grep -E '^qml: E2E (failed|step: shot)' "$work/app-$theme.log" || true
    # Whatever else the program printed (warnings, binding loops) deserves a look as much as the pictures.
    grep -v '^qml: E2E ' "$work/app-$theme.log" >&2 || true
done
# A client login of the first client, made through the owner's API and its invitation page, signs in
# for the settings page as a client's person sees it.
password="e2e-owner-password-2025"
json() { python3 -c "import sys, json; d = json.load(sys.stdin); print($1)"; }
token="$(curl -sf -X POST "$url/api/auth/login" -H 'Content-Type: application/json' \
    -d "{\"password\":\"$password\"}" | json 'd["access_token"]')"
client="$(curl -sf "$url/api/clients" -H "Authorization: Bearer $token" \
    | json '(d["items"] if isinstance(d, dict) else d)[0]["id"]')"
invite="$(curl -sf -X POST "$url/api/clients/$client/users" -H "Authorization: Bearer $token" \
    -H 'Content-Type: application/json' -d '{"email":"maya@alpine.example","name":"Maya Keller"}' \
    | json 'd["invite_url"]')"
form_token="$(curl -sf -c "$work/jar" "$invite" | sed -n 's/.*name="form_token" value="\([^"]*\)".*/\1/p')"
curl -sf -b "$work/jar" -X POST "$invite" --data-urlencode "form_token=$form_token" \
    --data-urlencode "password=$password" --data-urlencode "confirm=$password" > /dev/null
for theme in light dark; do
    mkdir -p "$work/client-$theme"
    CORVANEL_THEME="$theme" CORVANEL_CACHE_DIR="$work/client-$theme" CORVANEL_TEST_MEMORY_KEYRING=1 \
    CORVANEL_REDUCED_MOTION=1 CORVANEL_E2E_DRIVER="$PWD/tests/e2e/driver.qml" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1600x1000x24" build/src/app/corvanel --e2e-server "$url" \
            --e2e-shots "$out" --e2e-tag "$theme" --e2e-email maya@alpine.example --e2e-password "$password" > "$work/client-$theme.log" 2>&1 || true
    grep -E '^qml: E2E (failed|step: shot)' "$work/client-$theme.log" || true
    grep -v '^qml: E2E ' "$work/client-$theme.log" >&2 || true
done
ls "$out"
echo "Screenshots written to $out"
