#!/usr/bin/env bash
# Packs the built program as a .deb, unpacks it into an empty root, checks what it installs, and starts
# the installed program (offscreen) until its first frame.
# Arguments: the build folder, the application id.
set -euo pipefail
build=$1
app_id=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
deb=$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || { echo "no package made"; cat "$work/cpack.log"; exit 1; }
echo "made $(basename "$deb") ($(du -h "$deb" | cut -f1))"

# What a system needs for it: the libraries found in the binaries, and the QML modules named by hand.
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libqt6quick6 libqt6keychain1 qml6-module-qtquick-controls libqt6sql6-sqlite; do
    case "$depends" in
        *"$needed"*) ;;
        *) echo "Depends lacks $needed: $depends"; exit 1 ;;
    esac
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/corvanel usr/bin/corvanel-server \
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"; do
    [ -f "$root/$file" ] || { echo "missing from the package: $file"; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml"

# The installed program, on its own, to its first frame.
mkdir -p "$work/cache"
if ! QT_QPA_PLATFORM=offscreen CORVANEL_CACHE_DIR="$work/cache" CORVANEL_TEST_MEMORY_KEYRING=1 \
    CORVANEL_E2E_DRIVER="$here/first_frame.qml" timeout 120 "$root/usr/bin/corvanel" >"$work/run.log" 2>&1; then
    echo "the installed program did not close by itself:"
    cat "$work/run.log"
    exit 1
fi
grep -q "package: first frame" "$work/run.log" || { echo "no first frame:"; cat "$work/run.log"; exit 1; }
echo "installed program drew its first frame"
