#!/usr/bin/env bash
# Runs one fuzz target: first every input kept under regressions/<name>/ (each once),
# then the fuzzer for a while from the seeds under corpus/<name>/ and the corpus it
# grew before in the work folder. Fails on any crash, leak or broken property;
# the input that caused it is left in the work folder, to keep under regressions/.
#   run-fuzz.sh BINARY NAME WORK_FOLDER SECONDS
set -euo pipefail
binary=$1 name=$2 work=$3 seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/corpus"

shopt -s nullglob
regressions=("$here/regressions/$name"/*)
if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $name: replaying ${#regressions[@]} regression input(s)"
    "$binary" -runs=1 "${regressions[@]}"
fi

echo "== $name: fuzzing for ${seconds}s"
"$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$here/corpus/$name"
