#!/usr/bin/env bash
# Configures and builds Tessivar into build/ (or $TESSIVAR_BUILD_DIR): the
# targets given, or everything, $JOBS at a time (scripts/jobs.sh).
# TESSIVAR_WERROR=ON makes warnings errors.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TESSIVAR_BUILD_DIR:-$root/build}
jobs=$("$root/scripts/jobs.sh")
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSIVAR_BUILD_TESTS=ON -DTESSIVAR_BUILD_BENCH=ON -DTESSIVAR_WERROR="${TESSIVAR_WERROR:-OFF}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "$jobs" "${targets[@]}"
