#!/bin/sh
# Builds the Debian package of a build folder and checks that it holds what
# an installed tool needs. Exits 77 (skipped) without cpack or dpkg-deb.
#   package_contents.sh BUILD_DIR
set -u
build="$1"
command -v cpack >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1 || {
    echo "cpack or dpkg-deb missing: skipped"
    exit 77
}
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# gzip: the package of a debug build is large, and only its contents matter.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
deb="$(ls "$out"/*.deb 2>/dev/null | head -n 1)"
[ -n "$deb" ] || { echo "no package made"; cat "$out/cpack.log"; exit 1; }
dpkg-deb -c "$deb" | awk '{print $NF}' >"$out/contents"
status=0
for f in \
    ./usr/bin/qvk-tools \
    ./usr/share/qvk-tools/KeyBoardCode.ini \
    ./usr/share/qvk-tools/MediaKeyCode.ini \
    ./usr/share/qvk-tools/Language/English.ini \
    ./usr/share/qvk-tools/Language/Chinese.ini \
    ./usr/lib/udev/rules.d/60-qvk-keyboard.rules \
    ./usr/share/applications/org.qvk.KeyboardTools.desktop \
    ./usr/share/metainfo/org.qvk.KeyboardTools.metainfo.xml \
    ./usr/share/icons/hicolor/256x256/apps/qvk-tools.png \
    ./usr/share/icons/hicolor/scalable/apps/qvk-tools.svg
do
    grep -qx "$f" "$out/contents" || { echo "missing from the package: $f"; status=1; }
done
# The program must not be world-writable, nor anything else in it.
if dpkg-deb -c "$deb" | awk '{print $1}' | grep -q '^.\{8\}w'; then
    echo "world-writable file in the package"
    status=1
fi
dpkg-deb -I "$deb" postinst >/dev/null 2>&1 || { echo "no postinst"; status=1; }
dpkg-deb -x "$deb" "$out/root"
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$out/root/usr/share/metainfo/org.qvk.KeyboardTools.metainfo.xml" || status=1
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$out/root/usr/share/applications/org.qvk.KeyboardTools.desktop" || status=1
fi
[ $status -eq 0 ] && echo "package holds everything: $(basename "$deb")"
exit $status
