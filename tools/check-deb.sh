#!/usr/bin/env bash
# Checks the package that tools/make-deb.sh left in dist/ as Debian and software centres
# would: lintian on the package, desktop-file-validate on its menu entry, and appstreamcli
# on its metadata (without the network: the screenshot's address is not fetched). Also
# checks that it holds what an installed Quorvex needs.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
debs=(dist/quorvex_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "check-deb: expected one dist/quorvex_*.deb, found ${#debs[@]}; run make deb first" >&2
  exit 1
fi
deb=${debs[0]}
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

status=0
fail() { echo "check-deb: $*" >&2; status=1; }

id=io.github.quorvex.Quorvex
for f in usr/bin/quorvex usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/quorvex.svg usr/share/man/man1/quorvex.1.gz \
         usr/share/doc/quorvex/copyright; do
  [ -e "$unpacked/$f" ] || fail "the package lacks /$f"
done
# Library dependencies come from dh_shlibdeps: the browser engine must be among them.
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6webenginecore6' <<<"$depends" || fail "Depends lacks the browser engine: $depends"

echo "== desktop-file-validate"
desktop-file-validate "$unpacked/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli"
echo "== lintian"
# Errors fail; warnings are shown.
lintian --fail-on error --display-info "$deb" || fail "lintian"

[ $status -eq 0 ] && echo "check-deb: $deb passes ($(du -k "$deb" | cut -f1) KiB)"
exit $status
