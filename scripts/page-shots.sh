#!/usr/bin/env bash
# Screenshots of the stand-in server's web pages (sign-in hand-off, account authorisation, connect
# link, approval link, client-login invitation, and the pages that answer their forms), light and
# dark, 1200 and 420 wide. Usage: scripts/page-shots.sh DIR
# Builds nothing: expects build/server/corvanel-server. Needs curl, python3 and a Chromium
# ("chromium" or "chromium-browser") for headless screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "Usage: $0 DIR" >&2; exit 2; }
out="$(realpath -m "$1")"
browser="$(command -v chromium || command -v chromium-browser || true)"
[ -n "$browser" ] || { echo "No chromium found" >&2; exit 1; }
[ -x build/server/corvanel-server ] || { echo "Build corvanel-server first" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

build/server/corvanel-server --demo --browser-sign-in --port 0 --data "$work/server" \
    > "$work/server.out" 2> "$work/server.log" &
server_pid=$!
for _ in $(seq 50); do
    grep -q '^Listening on ' "$work/server.out" 2>/dev/null && break
    sleep 0.2
done
url="$(sed -n 's/^Listening on //p' "$work/server.out" | head -1)"
[ -n "$url" ] || { echo "The stand-in server did not start" >&2; exit 1; }

field() { python3 -c 'import json, sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }
api() { # METHOD PATH [JSON]
    curl -sf -X "$1" -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
        ${3:+--data "$3"} "$url$2"
}
page_field() { # the value of a hidden input in a saved page
    sed -n "s/.*name=\"$2\" value=\"\\([^\"]*\\)\".*/\\1/p" "$1" | head -1
}

password='page shots password'
token="$(curl -sf -H 'Content-Type: application/json' \
    --data "{\"password\": \"$password\", \"timezone\": \"Europe/Berlin\"}" "$url/api/auth/setup" |
    field access_token)"
client="$(api GET /api/clients | python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')"

# Each page is saved as served (so the shots show exactly what a browser gets, with the server's own
# pictures and fonts); a form's answer is saved the same way.
save() { curl -s "$@"; }
handoff="$(api POST /api/auth/handoff "{\"challenge\": \"$(printf x | sha256sum | cut -c1-64)\"}" | field url)"
save "$handoff" > "$work/handoff.html"
form_token="$(page_field "$work/handoff.html" form_token)"
save --data-urlencode "form_token=$form_token" --data-urlencode "email=" --data-urlencode "password=wrong" \
    "$handoff" > "$work/handoff-error.html"
save --data-urlencode "form_token=$form_token" --data-urlencode "email=" --data-urlencode "password=$password" \
    "$handoff" > "$work/handoff-done.html"

authorize="$(api POST "/api/clients/$client/accounts/connect/instagram" | field authorize_url)"
save "$authorize" > "$work/authorize.html"
form_token="$(page_field "$work/authorize.html" form_token)"
save --data-urlencode "form_token=$form_token" --data-urlencode "handle=not a handle!" \
    "$authorize" > "$work/authorize-error.html"
save --data-urlencode "form_token=$form_token" --data-urlencode "handle=northwind.shots" \
    --data-urlencode "display_name=Northwind" "$authorize" > "$work/authorize-done.html"

connect="$(api POST "/api/clients/$client/connect-links" '{"days": 7, "label": "Connect your accounts"}' |
    field url)"
save "$connect" > "$work/connect.html"
save -X POST "$connect" > "$work/stale-form.html"

approval="$(api POST "/api/clients/$client/approval-links" '{"days": 14, "label": "Review"}' | field url)"
save "$approval" > "$work/approval.html"
form_token="$(page_field "$work/approval.html" form_token)"
post_id="$(page_field "$work/approval.html" post_id)"
save --data-urlencode "form_token=$form_token" --data-urlencode "post_id=$post_id" \
    --data-urlencode "decision=approved" "$approval" > "$work/approval-done.html"
save --data-urlencode "form_token=$form_token" --data-urlencode "post_id=$post_id" \
    --data-urlencode "decision=changes_requested" "$approval" > "$work/approval-error.html"

invite="$(api POST "/api/clients/$client/users" '{"email": "ana@example.com", "name": "Ana"}' |
    field invite_url)"
save "$invite" > "$work/invite.html"
form_token="$(page_field "$work/invite.html" form_token)"
save --data-urlencode "form_token=$form_token" --data-urlencode "password=short" \
    --data-urlencode "confirm=short" "$invite" > "$work/invite-error.html"
save --data-urlencode "form_token=$form_token" --data-urlencode "password=$password" \
    --data-urlencode "confirm=$password" "$invite" > "$work/invite-done.html"
save "$invite" > "$work/invite-used.html"
save "$url/links/approval/unknown" > "$work/not-found.html"

shoot() { # NAME ADDRESS
    # Chromium's preferredColorScheme: 0 is dark, 1 is light.
    for theme in light:1 dark:0; do
        for width in 1200:1000 420:900; do
            "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --disable-web-security \
                --blink-settings="preferredColorScheme=${theme##*:}" \
                --window-size="${width%%:*},${width##*:}" \
                --screenshot="$out/$1-${theme%%:*}-${width%%:*}.png" "$2" > /dev/null 2>&1
        done
    done
}
for page in "$work"/*.html; do
    name="$(basename "$page" .html)"
    cp "$page" "$out/$name.html"
    # <base> makes the page's own addresses (pictures, fonts, form targets) point at the server.
    sed -i "s|<head>|<head><base href=\"$url/\">|" "$out/$name.html"
    shoot "$name" "file://$out/$name.html"
done
ls "$out"
echo "Page screenshots written to $out"
