#!/usr/bin/env bash
# Builds the Linux and the Windows program and runs every test: unit tests,
# end-to-end tests of the Linux program under Xvfb and of the Windows program under Wine,
# the two downloads (the Windows zip, the Debian package), made from these builds by the
# test run itself and run from their unpacked files; then the unit tests under ASan and
# UBSan and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DTAIL_WERROR=ON
cmake --build build/windows -j "$jobs"
cmake -S . -B build/linux -G Ninja -DTAIL_WERROR=ON -DTAIL_WINDOWS_BUILD="$PWD/build/windows"
cmake --build build/linux -j "$jobs"
ctest --test-dir build/linux --output-on-failure --timeout 900

# The portable core alone, built by clang with the sanitizers: the unit tests, then
# each fuzz target for TAIL_FUZZ_SECONDS (15) after its regression inputs.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTAIL_CORE_ONLY=ON \
    -DTAIL_FUZZ=ON -DTAIL_WERROR=ON
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure --timeout 300
