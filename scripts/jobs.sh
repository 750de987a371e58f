#!/usr/bin/env bash
# Prints how many jobs the scripts run at once: $JOBS when it is set (a whole
# number from 1 up), otherwise one per processor. Every script that builds,
# compiles or runs tests side by side asks here, so one setting tames them all
# on a machine shared with other work:  JOBS=4 scripts/test.sh
set -euo pipefail
jobs=${JOBS:-$(nproc)}
if [[ ! "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "jobs.sh: JOBS must be a whole number from 1 up, not '$jobs'" >&2
  exit 2
fi
echo "$jobs"
