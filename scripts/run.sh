#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and starts Corvanel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/src/app/corvanel "$@"
