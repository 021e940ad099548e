#!/usr/bin/env bash
# The layer check run on a small copy of the tree: clean, it passes; with an
# include from core up into model, or with an unlisted folder, it fails and
# names the file and line.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/src/core" "$work/src/model"
cp "$repo/scripts/check-layers" "$work/scripts/"
cp "$repo/src/LAYERS" "$work/src/"
printf '#pragma once\n#include <vector>\n#include "core/A.h"\n' > "$work/src/core/B.h"
printf '#pragma once\n' > "$work/src/core/A.h"
printf '#include "core/A.h"\n#include "model/C.h"\n' > "$work/src/model/C.cpp"
printf '#pragma once\n' > "$work/src/model/C.h"
fail() { echo "FAIL: $*"; exit 1; }

"$work/scripts/check-layers" "$work" >/dev/null 2>&1 || fail "a clean tree was refused"

printf '  #  include <model/C.h>\n' >> "$work/src/core/B.h"
out=$("$work/scripts/check-layers" "$work" 2>&1) && fail "an upward include passed"
grep -q '^src/core/B.h:4: upward include of model/' <<<"$out" || fail "no file and line in: $out"

sed -i '$d' "$work/src/core/B.h"
mkdir "$work/src/unlisted"
out=$("$work/scripts/check-layers" "$work" 2>&1) && fail "an unlisted folder passed"
grep -q '^src/unlisted: folder not listed' <<<"$out" || fail "unlisted folder not named in: $out"
echo "ok"
