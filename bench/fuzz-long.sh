#!/usr/bin/env bash
# A longer run of every fuzz target than the test command's: builds them (clang,
# in build/sanitize) and prints for each the executions per second and the coverage
# reached: code edges (cov) and features (ft), as libFuzzer counts them. The corpus
# each grows stays in build/sanitize/fuzz/work/ for the next run.
#   bench/fuzz-long.sh [seconds per target, default 300]
# TAIL_SANITIZE_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
build=${TAIL_SANITIZE_BUILD:-build/sanitize} # the folder the test command builds
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTAIL_CORE_ONLY=ON \
    -DTAIL_FUZZ=ON -DTAIL_WERROR=ON >/dev/null
cmake --build "$build" -j 2 >/dev/null

failed=0
results=()
for target in tail_file ini_text option_number skin_file; do
    log="$build/fuzz/work/$target.log"
    mkdir -p "$build/fuzz/work"
    echo "fuzzing $target for ${seconds}s"
    if ! tests/fuzz/run-fuzz.sh "$build/fuzz/${target}_fuzz" "$target" \
        "$build/fuzz/work/$target" "$seconds" >"$log" 2>&1; then
        echo "  FAILED: see $log" >&2
        failed=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    done_line=$(grep -E '(DONE|pulse|NEW|REDUCE) +cov:' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
    corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$done_line")
    results+=("$(printf '%-15s %12s %10s %6s %7s %14s' "$target" "${runs:-?}" \
        "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}")")
done

printf '\n%-15s %12s %10s %6s %7s %14s\n' target executions exec/s cov ft corpus
printf '%s\n' "${results[@]}"
exit "$failed"
