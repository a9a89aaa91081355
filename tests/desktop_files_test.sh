#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators clean.
#
#   desktop_files_test.sh DESKTOP_ENTRY METAINFO
#
# desktop-file-validate succeeds even when it prints hints and some
# warnings, so any output fails here; appstreamcli fails on warnings by
# itself. --no-net: the screenshot's address is not fetched.
set -uo pipefail
desktop=$1
metainfo=$2
status=0

for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing: apt-get install desktop-file-utils appstream" >&2
    exit 1
  fi
done

if ! out=$(desktop-file-validate "$desktop" 2>&1) || [[ -n $out ]]; then
  echo "FAIL: desktop-file-validate $desktop:" >&2
  printf '%s\n' "$out" >&2
  status=1
fi
if ! appstreamcli validate --no-net "$metainfo"; then
  echo "FAIL: appstreamcli validate --no-net $metainfo" >&2
  status=1
fi
exit "$status"
