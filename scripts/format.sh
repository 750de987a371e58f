#!/usr/bin/env bash
# Formats the project's C and C++ sources with the `.clang-format` at the root,
# using the clang-format of Debian 12 (version 14): another version lays some
# lines out differently. New files count as soon as they are written, before
# `git add`. `--check` changes nothing and lists the files that
# differ, failing when there is one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
formatter=${CLANG_FORMAT:-clang-format-14}
command -v "$formatter" >/dev/null || { echo "format: $formatter not found (scripts/install-deps.sh installs it)" >&2; exit 2; }
version=$("$formatter" --version)
[[ "$version" == *"version 14."* ]] || { echo "format: needs clang-format 14, found: $version" >&2; exit 2; }

# Files git tracks and new ones it does not ignore, as they stand in the working
# tree: a file written but not yet added is formatted and checked too.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.c' '*.cpp' '*.h' ':!tests/fixtures/**' |
  sort -u | while IFS= read -r file; do [[ -f "$file" ]] && printf '%s\n' "$file"; done)
if [[ "${1:-}" != "--check" ]]; then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi
# One run over every file (a run per file costs ten times as long): it names
# each place that differs, "<file>:<line>:<column>: error: ...".
if report=$("$formatter" --style=file --dry-run -Werror "${files[@]}" 2>&1); then
  echo "format: all ${#files[@]} files formatted"
  exit 0
fi
mapfile -t differing < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" |
  sort -u)
if ((${#differing[@]} == 0)); then
  printf 'format: %s failed:\n%s\n' "$formatter" "$report" >&2
  exit 2
fi
printf 'format: not formatted: %s\n' "${differing[@]}" >&2
echo "format: run scripts/format.sh" >&2
exit 1
