#!/usr/bin/env bash
# griddump on the delimited text files of tests/data/text: each output must
# equal the one expected_from_csv.py made there from Python's csv module.
#   griddump_text_test.sh GRIDDUMP
set -euo pipefail
griddump=$(realpath "$1")
cd "$(dirname "$0")/../data/text"
status=0
for file in *.csv *.txt; do
  if ! LC_ALL=C.UTF-8 "$griddump" "$file" | diff -u "expected/$file.txt" -; then
    echo "griddump $file differs from expected/$file.txt"
    status=1
  fi
done
[ $status -eq 0 ] && echo "griddump text: passed" || echo "griddump text: failed"
exit $status
