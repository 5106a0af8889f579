#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test. Extra arguments go to ctest
# (for example -R records to run a subset).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
