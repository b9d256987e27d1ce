#!/usr/bin/env bash
# Installs, with apt-get, every Debian 12 package the build, the tests and the tools need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config          # the build
  clang libclang-rt-14-dev llvm             # sanitizer and fuzzing tree (ASan, UBSan, libFuzzer)
  libgtest-dev libgmock-dev                 # tests
  libbenchmark-dev                          # benchmarks
  libpng-dev libjpeg-dev                    # image files: previews, qpx-print input
  liblcms2-dev                              # profile generator, validation and benchmark peer
  libpixman-1-dev libfreetype-dev           # GDI stand-in: resampling, text
  icc-profiles-free colord-data             # real ICC profiles the colour engine is tried on
  cups cups-daemon cups-client cups-filters # the CUPS driver: cupsfilter, a test daemon, lp
  cups-ppdc cups-ipp-utils                  # ppdc for the PPD, ipp tools
  libcups2-dev libcupsimage2-dev            # CUPS raster API of the filters
  poppler-utils ghostscript                 # PDF input of the CUPS filter chain in tests
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
