#!/usr/bin/env bash
# Formats C++ sources after .clang-format: the files given, or every tracked source when none is.
# Run it on the files you changed; `tools/format.sh --check [files]` only reports what it would
# change and fails when something would.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format is missing: run tools/install-deps.sh" >&2
  exit 1
fi
check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cpp.in')
else
  files=("$@")
fi
[ ${#files[@]} -gt 0 ] || exit 0
if $check; then
  "$format" --style=file --dry-run -Werror "${files[@]}"
else
  "$format" --style=file -i "${files[@]}"
fi
