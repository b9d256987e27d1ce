#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test: the g++ build, then the clang
# build with AddressSanitizer, UndefinedBehaviorSanitizer and short fuzzing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
for preset in default sanitize; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done
