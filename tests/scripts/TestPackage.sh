#!/usr/bin/env bash
# The Debian package: packs the build folder that the tests run from with
# scripts/package, then checks what it holds (programs, desktop entry, icons,
# metadata, manual pages, documents), its control fields, lintian's verdict,
# the desktop entry and the metadata validators, and the unpacked program's
# --version and --help. Nothing is installed: the package is only unpacked
# into a temporary folder.
set -uo pipefail
root=${1:?checkout folder}
build=${2:?build folder}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

deb=$(PACKAGE_PREBUILT=1 PACKAGE_BUILD_DIR="$build" PACKAGE_OUT_DIR="$work" "$root/scripts/package") || {
    echo "FAIL: scripts/package"
    exit 1
}
[[ -f "$deb" ]] || { echo "FAIL: no package at $deb"; exit 1; }
echo "package: $deb"
version=$(sed -n 's/^project(monitor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ "$(basename "$deb")" == monitor_${version}-1_*.deb ]] || fail "package file name $(basename "$deb")"

# The file list.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
id=br.com.brisalto.monitor
expected=(
    /usr/bin/monitor
    /usr/bin/monitor-passwd
    /usr/share/applications/$id.desktop
    /usr/share/metainfo/$id.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/$id.svg
    /usr/share/man/man1/monitor.1.gz
    /usr/share/man/man1/monitor-passwd.1.gz
    /usr/share/doc/monitor/copyright
    /usr/share/doc/monitor/changelog.Debian.gz
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
    grep -qxF -- "$file" "$work/files" || fail "the package lacks $file"
done
# Nothing of the build or the tests, and nothing outside /usr.
grep -v -e '^/usr/' -e '^/$' "$work/files" | grep . && fail "files outside /usr"
grep -E '/(Test[A-Za-z]*|monitor_bench|[^/]*\.a)$' "$work/files" && fail "test or build files in the package"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == monitor ]] || fail "Package: $(field Package)"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
[[ "$(field Section)" == utils ]] || fail "Section: $(field Section)"
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')
for dep in libqt6sql6-mysql libqt6widgets6 libqt6multimedia6 libmariadb3 libmpg123-0 gstreamer1.0-plugins-base; do
    grep -qxF -- "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done
description=$(field Description)
[[ $(wc -l <<<"$description") -ge 2 ]] || fail "no extended description"

# Modes: programs 0755, everything else 0644, all owned by root.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | while read -r mode owner file; do
    want=-rw-r--r--
    [[ "$file" == ./usr/bin/* ]] && want=-rwxr-xr-x
    [[ "$mode" == "$want" ]] || echo "FAIL: $file has mode $mode"
    [[ "$owner" == root/root ]] || echo "FAIL: $file is owned by $owner"
done | tee "$work/modes"
[[ -s "$work/modes" ]] && failures=$((failures + 1))

# lintian: no error (warnings are listed in the README).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
((status == 0)) || fail "lintian reports errors"
grep -q '^E:' "$work/lintian" && fail "lintian error tags"

# The unpacked files.
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qxF "Icon=$id" "$work/root/usr/share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -qxF "Exec=monitor" "$work/root/usr/share/applications/$id.desktop" || fail "the desktop entry runs another program"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -qF "<release version=\"$version\"" "$work/root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metadata's release is not $version"
# Each PNG icon has the size its folder names (width and height from the header).
for size in "${sizes[@]}"; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [[ -f "$png" ]] || continue
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [[ "$w" == "$size" && "$h" == "$size" ]] || fail "icon ${size}x${size} is ${w}x${h}"
done
# The manual pages format without a warning.
for page in monitor monitor-passwd; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "man $page: $warnings"
done

# The unpacked program answers --version and --help without a display or a
# settings file.
bin="$work/root/usr/bin/monitor"
export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset MONITOR_CONFIG
out=$("$bin" --version 2>&1) || fail "monitor --version exits with an error"
[[ "$out" == *"$version"* ]] || fail "monitor --version says: $out"
out=$("$bin" --help 2>&1) || fail "monitor --help exits with an error"
for text in --help --version --config --tela-cheia MONITOR_CONFIG "$work/home/.config/brisalto/monitor.ini" /etc/xdg/brisalto/monitor.ini; do
    [[ "$out" == *"$text"* ]] || fail "monitor --help does not name $text"
done
[[ -e "$work/home/.config/brisalto/monitor.ini" ]] && fail "monitor --help wrote a settings file"
echo 'x' | "$work/root/usr/bin/monitor-passwd" 2>/dev/null | grep -q '^pbkdf2-sha256\$' || fail "monitor-passwd"

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "package checks passed"
