#!/usr/bin/env bash
# Builds both .deb packages with CPack, unpacks them into a throw-away root and checks what a
# user's system would get: the files, the pelorin: link handler and the proxy's systemd unit.
# usage: check_packages.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
wallet=$(ls "$work"/out/pelorin-wallet_*.deb 2>/dev/null | head -1)
proxy=$(ls "$work"/out/pelorin-proxy_*.deb 2>/dev/null | head -1)
[ -f "$wallet" ] || fail "no pelorin-wallet .deb in $(ls "$work/out")"
[ -f "$proxy" ] || fail "no pelorin-proxy .deb in $(ls "$work/out")"

root="$work/root"
mkdir -p "$root"
for deb in "$wallet" "$proxy"; do
    echo "== $(basename "$deb")"
    dpkg-deb --field "$deb" Package Version Architecture Depends
    dpkg-deb --contents "$deb" | awk '{print $1, $6}'
    dpkg-deb -x "$deb" "$root"
done

[ "$(dpkg-deb --field "$wallet" Package)" = pelorin-wallet ] || fail "wallet package name"
[ "$(dpkg-deb --field "$proxy" Package)" = pelorin-proxy ] || fail "proxy package name"
dpkg-deb --field "$wallet" Depends | grep -q 'libqt6core6' || fail "wallet depends on no Qt"
dpkg-deb --field "$wallet" Depends | grep -q 'qml6-module-qtquick-controls' ||
    fail "wallet depends on no QML modules"
# Each program is in its own package only.
dpkg-deb --contents "$wallet" | grep -q 'pelorin-proxy' && fail "the proxy is in the wallet package"
dpkg-deb --contents "$proxy" | grep -q 'pelorin-wallet\|pelorin-cli' && fail "the app is in the proxy package"

for file in usr/bin/pelorin-wallet usr/bin/pelorin-cli usr/bin/pelorin-proxy; do
    [ -x "$root/$file" ] || fail "$file missing or not executable"
done
for file in usr/share/applications/me.pelorin.wallet.desktop \
            usr/share/icons/hicolor/scalable/apps/me.pelorin.wallet.svg \
            etc/pam.d/pelorin-wallet \
            usr/lib/systemd/system/pelorin-proxy.service \
            usr/share/doc/pelorin-proxy/proxy.json.example usr/share/doc/pelorin-proxy/README.md; do
    [ -s "$root/$file" ] || fail "$file missing"
done
"$root/usr/bin/pelorin-cli" --help >/dev/null || fail "the packaged CLI does not run"
"$root/usr/bin/pelorin-proxy" --help >/dev/null || fail "the packaged proxy does not run"

# The link handler: the entry claims the scheme and hands the link to the program.
desktop="$root/usr/share/applications/me.pelorin.wallet.desktop"
grep -qx 'MimeType=x-scheme-handler/pelorin;' "$desktop" || fail "no pelorin: handler"
grep -qx 'Exec=pelorin-wallet %u' "$desktop" || fail "the link is not passed on"
grep -qx 'Icon=me.pelorin.wallet' "$desktop" || fail "icon name"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry"
fi
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$root/usr/share/applications"
    grep -q '^x-scheme-handler/pelorin=me.pelorin.wallet.desktop' \
        "$root/usr/share/applications/mimeinfo.cache" || fail "handler not in the mime cache"
fi

# The unit: valid for systemd, and hardened.
unit="$root/usr/lib/systemd/system/pelorin-proxy.service"
for line in DynamicUser=yes ProtectSystem=strict StateDirectory=pelorin-proxy NoNewPrivileges=yes; do
    grep -qx "$line" "$unit" || fail "unit lacks $line"
done
# verify looks for the program where the unit says, so the unpacked one is put on the path it
# names for the check's own copy of the unit.
sed "s|/usr/bin/pelorin-proxy|$root/usr/bin/pelorin-proxy|" "$unit" >"$work/pelorin-proxy.service"
SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no "$work/pelorin-proxy.service" \
    >"$work/verify.log" 2>&1 || { cat "$work/verify.log" >&2; fail "systemd-analyze verify"; }
if grep -v -e 'Failed to connect to bus' -e '^$' "$work/verify.log" | grep -q .; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify has complaints"
fi
# systemd's own measure of what the service could still reach: 0 (none) to 10 (everything).
systemd-analyze security --offline=yes --threshold=20 "$work/pelorin-proxy.service" \
    >"$work/security.log" 2>&1 || { cat "$work/security.log" >&2; fail "exposure above 2.0"; }
grep 'Overall exposure level' "$work/security.log"
echo "packages OK"
