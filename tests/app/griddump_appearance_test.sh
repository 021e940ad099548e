#!/usr/bin/env bash
# griddump --appearance on the workbooks of tests/data/appearance/dumps.tsv:
# each output that has an expected dump must equal it, and every output must
# agree with wbdump's picture, comment and hyperlink lines
# (check_against_wbdump.py).
#   griddump_appearance_test.sh GRIDDUMP WBDUMP
set -euo pipefail
cd "$(dirname "$0")/../data/appearance"
griddump=$1 wbdump=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
while IFS=$'\t' read -r name workbook sheet; do
  case "$name" in ''|'#'*) continue ;; esac
  "$griddump" "../$workbook" ${sheet:+--sheet "$sheet"} --appearance > "$out/$name.txt"
  # Long dumps are only checked against wbdump below.
  [ -f "expected/$name.txt" ] || continue
  if ! diff -u "expected/$name.txt" "$out/$name.txt" > "$out/$name.diff"; then
    echo "griddump --appearance differs from expected/$name.txt:"
    head -40 "$out/$name.diff"
    status=1
  fi
done < dumps.tsv
/usr/bin/python3 check_against_wbdump.py "$wbdump" "$out" || status=1
[ $status -eq 0 ] && echo "griddump appearance: 1 passed, 0 failed" || echo "griddump appearance: 0 passed, 1 failed"
exit $status
