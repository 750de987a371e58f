#!/usr/bin/env bash
# Compiles every library and test program as one batch (a unity build with all
# of a target's files in one translation unit) into build-one-batch/ (or
# $TESSIVAR_ONE_BATCH_BUILD_DIR): the shape in which any two files of a target
# meet, so that a name two files both define fails here rather than on the day
# a new file moves them into the same batch of the ordinary build. Compiles
# only: nothing is linked, and the files that compile alone (those including X11
# headers, the crash reporter) are the same in every shape and are left to the
# ordinary build. Every batch is compiled, so one run names every clash;
# $JOBS at a time (scripts/jobs.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TESSIVAR_ONE_BATCH_BUILD_DIR:-$root/build-one-batch}
jobs=$("$root/scripts/jobs.sh")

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
# What the batches include that the build makes (ninja knows each by its
# relative and its absolute path): moc's output, and headers such as the crash
# log's schema, which the ordinary build file makes from their sources alone.
generated() {
  ninja -C "$build_dir" -t targets rule CUSTOM_COMMAND | grep -E "$1" | sed "s|^$build_dir/||" | sort -u
}
mapfile -t moc < <(generated '_autogen/timestamp$')
mapfile -t headers < <(generated '\.h$')
if ((${#headers[@]} > 0)); then ninja -C "$build_dir" -j "$jobs" "${headers[@]}"; fi

# A build statement for each target given, with the command the ordinary build
# file has for it: statements <rule> <what follows the rule> <target>...
statements() {
  local rule=$1 inputs=$2
  shift 2
  local targets=("$@") index=0
  while IFS= read -r command; do
    printf 'build %s: %s %s\n  command = %s\n' "${targets[index]}" "$rule" "$inputs" "${command//\$/\$\$}"
    index=$((index + 1))
  done < <(ninja -C "$build_dir" -t commands -s "${targets[@]}")
  if ((index != ${#targets[@]})); then
    echo "one-batch.sh: ninja gave $index commands for ${#targets[@]} $rule targets" >&2
    exit 1
  fi
}

# The ordinary build file makes every library and the programs a test starts
# before it compiles a test program's files, and moc's output only after the
# libraries its target links. A build file of the batches' own commands alone
# compiles them and nothing more, and ninja still passes over what is up to date.
batch_file=$build_dir/one-batch.ninja
{
  printf 'rule run\n  command = $command\n  description = making $out\n'
  printf 'rule compile\n  command = $command\n  description = compiling $out\n  depfile = $out.d\n  deps = gcc\n'
  # moc's runs check their own inputs and write only what changed, so they
  # run every time: what depends on a target that never exists is never up to date.
  printf 'build always: phony\n'
  statements run "| always" "${moc[@]}"
  statements compile "|| ${moc[*]}" "${batches[@]}"
} >"$batch_file"

if ninja -C "$build_dir" -f "$batch_file" -k 0 -j "$jobs" "${batches[@]}"; then
  echo "one-batch.sh: ${#batches[@]} batches compiled, no two files of one target clash"
  exit 0
fi
cat >&2 <<'EOF'

one-batch.sh: a batch did not compile; the compiler's errors are above, after each FAILED line.
A clash is a name that two files of one library or test program both define outside any
function: a function, a constant, a type, an alias, also one in an anonymous namespace, which
in one batch is one namespace ("redefinition of", "conflicting declaration", each naming both
files). Rename the one that is a file's own after what it does there; where both are the same
thing, keep it once in a header of that library or program that both include. A file that uses
a header it never includes, which another file of its batch included before it, fails here too:
include the header in the file that uses it.
EOF
exit 1
