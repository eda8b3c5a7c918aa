#!/usr/bin/env bash
# Builds the Debian package the way Debian does (dpkg-buildpackage over debian/), from a
# copy of the sources: dpkg-buildpackage writes its results beside the source folder, and
# the copy keeps the developer's own build folders out of the package build. The package
# and its records end up in dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-deb
dist=$root/dist

rm -rf "$work"
mkdir -p "$work/quorvex" "$dist"
# The files of the working tree that git knows of or would take (committed or not).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      if [[ -e $f || -L $f ]]; then printf '%s\0' "$f"; fi
    done |
    tar --null -T - -cf - | tar -xf - -C "$work/quorvex"
else
  tar --exclude='./build*' --exclude=./dist -cf - . | tar -xf - -C "$work/quorvex"
fi

jobs=${JOBS:-$(nproc)}
(cd "$work/quorvex" &&
  DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc)

rm -f "$dist"/quorvex_* "$dist"/quorvex-dbgsym_*
mv "$work"/quorvex_* "$work"/quorvex-dbgsym_* "$dist"/ 2>/dev/null || true
ls "$dist"/quorvex_*.deb >/dev/null
rm -rf "$work"
echo "Built:" "$dist"/quorvex_*.deb
