#!/usr/bin/env bash
# Compiles every library and test program as one batch (a unity build with all
# of a target's files in one translation unit) into build-one-batch/ (or
# $TESSIVAR_ONE_BATCH_BUILD_DIR): the shape in which any two files of a target
# meet, so that a name two files both define fails here rather than on the day
# a new file moves them into the same batch of the ordinary build. Compiles
# only: the files that compile alone (those including X11 headers, the crash
# reporter) are the same in every shape and are left to the ordinary build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TESSIVAR_ONE_BATCH_BUILD_DIR:-$root/build-one-batch}

# Unoptimised and without debug information: a name clash needs neither, and
# the check then costs a fraction of a build.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 \
  -DTESSIVAR_BUILD_TESTS=ON -DTESSIVAR_BUILD_BENCH=OFF -DTESSIVAR_WERROR="${TESSIVAR_WERROR:-OFF}" \
  -DTESSIVAR_LIBRARY_BATCH_SIZE=0 -DTESSIVAR_TEST_BATCH_SIZE=0
mapfile -t batches < <(ninja -C "$build_dir" -t targets all | grep -o '^[^:]*/Unity/unity_[0-9]*_cxx\.cxx\.o')
if ((${#batches[@]} == 0)); then
  echo "one-batch.sh: the build has no batches to compile" >&2
  exit 1
fi
ninja -C "$build_dir" -j "$(nproc)" "${batches[@]}"
