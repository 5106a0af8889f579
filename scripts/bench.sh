#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ (apart from the normal build) and runs each of them.
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANEL_BUILD_BENCH=ON -DCORVANEL_BUILD_TESTS=OFF "$@"
cmake --build build-bench --target corvanel_benches
for bench in build-bench/bench/bench_*; do
    if [ -f "$bench" ] && [ -x "$bench" ]; then
        echo "== $(basename "$bench")"
        if [ "$(basename "$bench")" = bench_startup ]; then
            # Starts the program's window: it needs a display, and a keyring for its refresh token.
            xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bench/desktop_session.sh "$bench"
        else
            "$bench"
        fi
    fi
done
