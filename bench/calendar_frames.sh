#!/usr/bin/env bash
# The frames of a "Next" press in the calendar (the month of the demo's first client, 1200 × 800) on
# Qt Quick's software renderer, beside those of bench/basics_window.qml changing its title text in the
# same run: Qt's scene-graph timing log (QSG_RENDER_TIMING=1) read after each press. Usage:
#   bench/calendar_frames.sh [BUILD_DIR]     (default: build; needs corvanel, corvanel-server and
#                                             empty_quick_window built there, Xvfb and xvfb-run)
#
# Measured on the 2-core build machine (RelWithDebInfo, shared with other builds), six presses a run,
# three runs, each beside its own run of the basic window (longest gap between frames of presses 2-6,
# calendar against basic window): 19 against 18 ms, 25 against 19, 24 against 19 (1.1-1.3 times). Of
# the about 105 frames of presses 2-6, 0, 3 and 9 come more than 20 ms after the one before, none of
# them later than 25 ms, and no frame is late once the slide ends. The calendar's frames take
# 3-4 ms (median), the slowest 6-10 ms; the basic window draws in 0-3 ms with gaps of 17-20 ms. The first
# press still makes the page that enters the cache (longest gap 22-33 ms); later ones reuse the page
# that leaves it.
# Before the pages were reused and the day cells made only their shape, in the same three runs:
# longest gaps 52, 52 and 49 ms (2.5-3.1 times the basic window's), 6, 8 and 8 gaps over 20 ms of about
# 95 frames, the longest of them the 15-60 ms it took to make a new page of 42 cells after each slide.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build/server/corvanel-server" --host 127.0.0.1 --port "$port" --data "$work/server" --demo >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break
    sleep 0.2
done

# Each line with the moment it was written, so that the gaps between frames show too.
export QSG_RENDER_TIMING=1 QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true" QT_QUICK_BACKEND=software \
    QT_QPA_PLATFORM=xcb QT_MESSAGE_PATTERN="%{time process} %{message}"
# The address the program offers on its first start, which the driver checks before it goes on.
default=$(sed -n 's/.*defaultServer\[\] = u"\(.*\)";/\1/p' "$build/src/generated/build_config.h")
CORVANEL_CACHE_DIR="$work/cache" CORVANEL_TEST_MEMORY_KEYRING=1 CORVANEL_E2E_DRIVER="$PWD/tests/e2e/driver.qml" \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$build/src/app/corvanel" \
    --e2e-server "http://127.0.0.1:$port" --e2e-default "$default" --e2e-run calendar-frames >"$work/calendar.log" 2>&1 || true
CORVANEL_E2E_DRIVER="$PWD/bench/paging_probe.qml" \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bench/empty_quick_window" "$PWD/bench/basics_window.qml" \
    >"$work/basics.log" 2>&1 || true

python3 - "$work/calendar.log" "$work/basics.log" <<'PY'
import re, statistics, sys

def presses(path):
    """For each "frames: next" line, until the next one: the frame times (ms) and the gaps between the
    frames of the slide that follows the press (ms, the first 600 ms)."""
    out, current = [], None
    for line in open(path, errors="replace"):
        at = re.match(r"\s*(\d+\.\d+) ", line)
        if "E2E frames: next" in line:
            current = {"times": [], "stamps": [], "start": float(at.group(1)) if at else 0.0}
            out.append(current)
        elif "E2E frames: end" in line:
            current = None
        elif current is not None:
            m = re.search(r"Frame rendered with '\w+' renderloop in (\d+(?:\.\d+)?)ms", line)
            if m:
                current["times"].append(float(m.group(1)))
                if at and float(at.group(1)) - current["start"] < 0.6:
                    current["stamps"].append(float(at.group(1)))
    for press in out:
        s = press["stamps"]
        press["gaps"] = [1000 * (b - a) for a, b in zip(s, s[1:])]
    return out

def line(name, times, gaps):
    print(f"{name}: {len(times)} frames, frame time median {statistics.median(times):.1f} ms, slowest "
          f"{max(times):.1f} ms; longest gap between frames {max(gaps, default=0):.0f} ms, gaps over "
          f"20 ms: {sum(g > 20 for g in gaps)}")

for name, path in (("calendar, Next", sys.argv[1]), ("basics window, title slide", sys.argv[2])):
    runs = presses(path)
    if not runs or not any(r["times"] for r in runs):
        print(f"{name}: no frames logged; see the log:")
        print(open(path, errors="replace").read()[-3000:])
        continue
    for i, press in enumerate(runs, 1):
        if press["times"]:
            line(f"{name} {i}", press["times"], press["gaps"])
    later = [r for r in runs[1:] if r["times"]]
    if later:
        line(f"{name}, presses 2-{len(runs)}", [t for r in later for t in r["times"]], [g for r in later for g in r["gaps"]])
PY
