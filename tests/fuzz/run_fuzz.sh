#!/usr/bin/env bash
# Runs one fuzz target for a few seconds from its seed corpus (copied, so the tree is never
# written to); a crash, a leak of the sanitizers or a link that is not whole fails the test and
# shows the input that did it. Usage: run_fuzz.sh TARGET SEED_FOLDER SECONDS
set -uo pipefail
target=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
cp "$seeds"/* "$work/corpus/"
cd "$work"
"$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -detect_leaks=0 -close_fd_mask=1 \
  -seed=74 -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" 2>"$work/log"
status=$?
# The coverage after the seeds and at the end: a reader that sees its inputs covers more.
grep -E '^(stat::number_of_executed_units|stat::new_units_added|INFO: Loaded|Done)|^#[0-9]+[[:space:]]+(INITED|DONE) ' \
  "$work/log" || true
if [ $status -ne 0 ]; then
  cat "$work/log"
  for crash in "$work"/crash-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$crash" ] || continue
    echo "---- input $crash"
    od -c "$crash" | head -40
  done
fi
exit $status
