#!/usr/bin/env bash
# Builds the Debian package build/home-automation_<version>_<arch>.deb from
# the tree: builds first when there is no build yet (HA_BUILD_DIR, default
# build/), installs into a staging folder, and packs it with the
# dependencies dpkg-shlibdeps finds. Checks it with lintian when that is
# installed (scripts/install-deps.sh installs it with the test servers).
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE=$PWD
BUILD=$(realpath -m "${HA_BUILD_DIR:-build}")

if [[ ! -x "$BUILD/src/app/homeautomation" ]]; then
  scripts/install-deps.sh
  scripts/build.sh -DHA_BUILD_TESTS=OFF -DHA_BUILD_BENCH=OFF
  BUILD=$SOURCE/build
fi

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
ARCH=$(dpkg --print-architecture)
NAME=home-automation
DEB="$BUILD/${NAME}_${VERSION}_${ARCH}.deb"
WORK="$BUILD/package"
ROOT="$WORK/root"
rm -rf "$WORK" "$DEB"
mkdir -p "$ROOT"

DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >/dev/null

# Debian 12 keeps units and udev rules below /lib.
for dir in systemd/system udev/rules.d; do
  mkdir -p "$ROOT/lib/$dir"
  mv "$ROOT/usr/lib/$dir"/* "$ROOT/lib/$dir/"
  rmdir -p --ignore-fail-on-non-empty "$ROOT/usr/lib/$dir"
done
sed -i 's|^Documentation=.*|Documentation=man:homeautomation(1) file:///usr/share/doc/home-automation/README.md|' \
  "$ROOT/lib/systemd/system/$NAME.service"

strip --strip-unneeded --remove-section=.comment --remove-section=.note "$ROOT/usr/bin/homeautomation"

DOC="$ROOT/usr/share/doc/$NAME"
cat resources/debian/copyright resources/web/js/dygraphs/LICENSE.txt > "$DOC/copyright"
STAMP=${SOURCE_DATE_EPOCH:-$(git -C "$SOURCE" log -1 --format=%ct 2>/dev/null || date +%s)}
{
  echo "$NAME ($VERSION) unstable; urgency=medium"
  echo
  echo "  * Built from the source tree."
  echo
  echo " -- Home automation developers <home-automation@example.org>  $(LC_ALL=C date -u -R -d "@$STAMP")"
} > "$DOC/changelog"
gzip -9n "$DOC/changelog" "$ROOT/usr/share/man/man1/homeautomation.1"

# Files as Debian wants them: directories 755, files 644, the program 755.
find "$ROOT" -type d -exec chmod 0755 {} +
find "$ROOT" -type f -exec chmod 0644 {} +
chmod 0755 "$ROOT/usr/bin/homeautomation"

mkdir -p "$ROOT/DEBIAN"
install -m 0755 resources/debian/postinst resources/debian/prerm resources/debian/postrm "$ROOT/DEBIAN/"

# The libraries the program links, as package names with versions.
mkdir -p "$WORK/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$NAME" "$NAME" > "$WORK/src/debian/control"
DEPENDS=$(cd "$WORK/src" && dpkg-shlibdeps -O -e"$ROOT/usr/bin/homeautomation" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
if [[ -z "$DEPENDS" ]]; then
  echo "dpkg-shlibdeps found no dependencies" >&2
  exit 1
fi

SIZE=$(du -sk --exclude=DEBIAN "$ROOT" | cut -f1)
sed -e "s|@VERSION@|$VERSION|" -e "s|@ARCH@|$ARCH|" -e "s|@INSTALLED_SIZE@|$SIZE|" -e "s|@DEPENDS@|$DEPENDS|" \
  resources/debian/control.in > "$ROOT/DEBIAN/control"
(cd "$ROOT" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  > "$ROOT/DEBIAN/md5sums"
chmod 0644 "$ROOT/DEBIAN/control" "$ROOT/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$ROOT" "$DEB" >/dev/null
echo "$DEB"
if command -v lintian >/dev/null 2>&1 && [[ "${HA_PACKAGE_LINTIAN:-1}" == 1 ]]; then
  lintian --fail-on error "$DEB"
fi
