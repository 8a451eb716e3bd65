#!/usr/bin/env bash
# Prints the Python interpreter that has the accessibility bindings: Debian's own, whose package
# they are (a python3 first on the PATH may be another). Fails when there is none.
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import pyatspi' 2>/dev/null; then
    command -v "$candidate"
    exit 0
  fi
done
echo "python3-pyatspi is missing (tools/install-deps.sh installs it)" >&2
exit 1
