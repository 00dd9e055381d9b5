#!/usr/bin/env bash
# Builds the Debian packages into build/:
#   vestrel, libfxcomm1, libfxcomm-dev, vestrel-tools   (<name>_<version>_<arch>.deb)
# in a build folder of its own (build-pkg: release build for /usr, with Debian's
# hardening flags), so the development build in build/ stays as it is.
# Install them with:  sudo apt-get install ./build/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Debian's compiler and linker flags (fortification, stack protector, relro, now).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
CFLAGS="$CFLAGS $CPPFLAGS"
CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DVESTREL_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# Only what the packages hold; the tests are built and run by scripts/test.sh.
cmake --build build-pkg -j "$(nproc)" --target vestrel vestrel-cli fxcomm stove-sim fxproxy \
      vestrel_package_files
rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB >/dev/null)

mkdir -p build
rm -f build/vestrel_*.deb build/vestrel-tools_*.deb build/libfxcomm1_*.deb build/libfxcomm-dev_*.deb
cp build-pkg/*.deb build/
ls -1 build/*.deb
