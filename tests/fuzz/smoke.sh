#!/usr/bin/env bash
# A bounded fuzzing run for ctest: HARNESS SEEDS SCRATCH SECONDS RUNS.
# The seeds are copied into a fresh scratch corpus so that the seed folder
# is never written; a crash leaves its input in SCRATCH/findings.
set -euo pipefail
harness=$1 seeds=$2 scratch=$3 seconds=$4 runs=$5
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/findings"
cp "$seeds"/* "$scratch/corpus/"
exec "$harness" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$scratch/findings/" "$scratch/corpus"
