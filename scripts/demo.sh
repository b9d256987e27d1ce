#!/usr/bin/env bash
# Installs what is missing, builds the package and runs the main job on the shipped sample.
# For now that is the first thermal engine's whole-page conversion of the sample bitmap.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

out=build/demo
mkdir -p "$out"
build/bin/qpx-tankpage build/samples/sample.bmp "$out/sample-compensated.bmp"
echo
echo "Driver directory: build/root/system32/spool/drivers/w32x86/3/"
echo "Sample page:      build/samples/sample.bmp"
echo "Compensated page: $out/sample-compensated.bmp"
