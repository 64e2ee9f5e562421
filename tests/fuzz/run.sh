#!/bin/sh
# One bounded fuzzing run of a target:
#   run.sh TARGET KEPT SCRATCH MAX-LEN
# First every kept input (the seeds from the real text and the reproducers
# of what was found before) once; then new inputs for BREVANDIL_FUZZ_SECONDS
# (50 by default), kept in SCRATCH. Any crash, sanitizer report, input
# slower than 2 s or memory over 2 GB fails the run and leaves the input in
# the current folder as crash-*, timeout-* or oom-*.
set -eu
target=$1
kept=$2
scratch=$3
max_len=$4
mkdir -p "$scratch"
"$target" -timeout=2 -rss_limit_mb=2048 "$kept"/*
"$target" -timeout=2 -rss_limit_mb=2048 -max_len="$max_len" -max_total_time="${BREVANDIL_FUZZ_SECONDS:-50}" \
    -print_final_stats=1 "$scratch" "$kept"
