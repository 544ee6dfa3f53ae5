# test_check_overlaps.sh -- check_overlaps.py finds a test that counts time beside a heavy one, in a
# pass's ctest output or as stages, names both, and passes a run where none met.
# Run as `bash test_check_overlaps.sh <repo-root>`.
set -euo pipefail
check="$1/tests/schedule/check_overlaps.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/tests.json" <<'JSON'
{"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": [
 {"name": "browser", "properties": [{"name": "LABELS", "value": ["e2e", "heavy"]}]},
 {"name": "match", "properties": [{"name": "LABELS", "value": ["counts_time", "e2e", "quiet"]}]},
 {"name": "rules", "properties": []}
]}
JSON
# The same run with a second test named rules (under Wine: heavy).
sed 's/^ {"name": "rules", "properties": \[\]}$/&,\n {"name": "rules", "properties": [{"name": "LABELS", "value": ["heavy"]}]}/' \
  "$work/tests.json" >"$work/alike.json"
# ctest numbers the tests by their place in that list: browser 1, match 2, rules 3.
# Stages: name, start, length.
printf 'build (beside)\t0\t100\t0\ntests\t10\t90\t0\ntimes: quiet\t100\t50\t0\n' >"$work/stages-apart.txt"
printf 'build (beside)\t0\t101\t0\ntests\t10\t90\t0\ntimes: quiet\t100\t50\t0\n' >"$work/stages-overlap.txt"

# name | tests' kinds | stage file | ctest output (\n between lines) | expected status | expected text
cases=(
  "apart|tests.json|stages-apart.txt|    Start 1: browser\n1/3 Test #1: browser ...   Passed 1.0 sec\n    Start 2: match\n    Start 3: rules\n2/3 Test #3: rules ...   Passed 1.0 sec\n3/3 Test #2: match ...   Passed 1.0 sec|0|no test that counts time"
  "heavy starts during a timing test|tests.json|stages-apart.txt|    Start 2: match\n    Start 1: browser\n1/2 Test #1: browser ...   Passed 1.0 sec\n2/2 Test #2: match ...   Passed 1.0 sec|1|match (counts time) ran beside browser (heavy)"
  "timing starts during a heavy test|tests.json|stages-apart.txt|    Start 1: browser\n    Start 2: match\n1/2 Test #2: match ...***Failed 1.0 sec\n2/2 Test #1: browser ...   Passed 1.0 sec|1|match (counts time) ran beside browser (heavy)"
  "light beside either|tests.json|stages-apart.txt|    Start 3: rules\n    Start 2: match\n1/3 Test #3: rules ...   Passed 1.0 sec\n    Start 3: rules\n    Start 1: browser\n2/3 Test #3: rules ...   Passed 1.0 sec\n3/3 Test #2: match ...   Passed 1.0 sec|1|match (counts time) ran beside browser (heavy)"
  "two tests named alike|alike.json|stages-apart.txt|    Start 2: match\n1/1 Test #2: match ...   Passed 1.0 sec|1|more than one test is named rules"
  "a build beside a timing pass|tests.json|stages-overlap.txt|    Start 2: match\n1/1 Test #2: match ...   Passed 1.0 sec|1|the stage \"times: quiet\" ran while \"build (beside)\" did"
)
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name kinds stages output want_status want_text <<<"$entry"
  printf '%b\n' "$output" >"$work/pass.log"
  status=0
  said="$(python3 "$check" "$work/$kinds" "$work/$stages" "times:" "$work/pass.log" 2>&1)" || status=$?
  if [[ "$status" != "$want_status" || "$said" != *"$want_text"* ]]; then
    echo "FAIL $name: status $status (expected $want_status), said: $said"
    failed=1
  else
    echo "ok   $name"
  fi
done
exit "$failed"
