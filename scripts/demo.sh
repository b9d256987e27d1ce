#!/usr/bin/env bash
# Installs what is missing, builds the package and runs the main job on the shipped sample: the
# sample picture printed on 4 x 6 inch paper through the user-interface and graphics drivers into
# a command stream, and that stream converted into printer data for both printer variants.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

out=build/demo
mkdir -p "$out/variant1" "$out/variant2"
# The sample is a 3:2 landscape picture, the shape of 4 x 6 inch paper turned on its side.
build/bin/qpx-print --paper 4x6 --landscape -o "$out/sample.qpx" build/samples/sample.bmp
build/bin/qpx-convert --variant 1 --output-dir "$out/variant1" "$out/sample.qpx"
build/bin/qpx-convert --variant 2 --output-dir "$out/variant2" "$out/sample.qpx"
echo
echo "Driver directory: build/root/system32/spool/drivers/w32x86/3/"
echo "Printer store:    build/printers/ (the printer \"QPX-P4410\", installed on first use)"
echo "Sample picture:   build/samples/sample.bmp"
echo "Command stream:   $out/sample.qpx"
echo "Printer data:     $out/variant1/sample.page1.prn (first printer variant)"
echo "                  $out/variant2/sample.page1.prn (second printer variant)"
echo "Previews:         $out/variant1/sample.page1.png, $out/variant2/sample.page1.png"
