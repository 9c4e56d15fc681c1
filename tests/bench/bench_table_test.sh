#!/usr/bin/env bash
# The summary table of `make bench`, from Google Benchmark's JSON as it writes it: medians of
# repetitions, units, counters, run settings in names, errors and goals with no run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
table="$here/../../scripts/bench_table"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$table" "$here/goals.tsv" "$here/results.json" >"$work/table.txt"
diff -u "$here/expected_table.txt" "$work/table.txt"

# The kept goals file reads, and each of its goals has a row.
python3 "$table" "$here/../../bench/goals.tsv" "$here/results.json" >"$work/kept.txt"
grep -v -e '^#' -e '^benchmark' -e '^$' "$here/../../bench/goals.tsv" | cut -f6 |
  while read -r label; do
    grep -qF "$label" "$work/kept.txt" || { echo "no row for: $label" >&2; exit 1; }
  done

# Input it cannot read fails loudly instead of printing an empty table.
printf '{"context":{},"runs":[]}' >"$work/no_list.json"
printf '{"benchmarks":[{"name":"BM_X","run_type":"iteration"}]}' >"$work/no_time.json"
printf '{"benchmarks":[' >"$work/cut_short.json"
printf 'benchmark\tfigure\tcompare\tgoal\tunit\tlabel\nBM_X\ttime\t<\t5\tms\tx\n' >"$work/bad_compare.tsv"
printf 'benchmark\tfigure\tcompare\tgoal\tunit\tlabel\nBM_X\ttime\t<=\t5\tparsecs\tx\n' >"$work/bad_unit.tsv"
printf 'BM_X\ttime\t<=\t5\tms\tx\n' >"$work/no_header.tsv"
while read -r goals results expected; do
  set +e
  message=$(python3 "$table" "$goals" "$results" 2>&1 >/dev/null)
  status=$?
  set -e
  if [ $status -ne 2 ] || [[ "$message" != *"$expected"* ]]; then
    echo "$goals $results: exit $status, '$message' (expected 2 and '$expected')" >&2
    exit 1
  fi
done <<ROWS
$here/goals.tsv $work/no_list.json no "benchmarks" list
$here/goals.tsv $work/no_time.json has no 'real_time'
$here/goals.tsv $work/cut_short.json cut_short.json
$work/bad_compare.tsv $here/results.json unknown comparison
$work/bad_unit.tsv $here/results.json is not a time unit
$work/no_header.tsv $here/results.json expected the header row
ROWS
echo "bench table: ok"
