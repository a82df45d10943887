#!/usr/bin/env bash
# Every manual page of the tree renders as written: groff has nothing to warn about, and no
# option runs into its argument ("--areaAREA": .BI joins its arguments without a space, so an
# argument with a space in it has to be quoted). Skipped (77) without groff.
#
# usage: check_manual_pages.sh SOURCE_DIR
set -euo pipefail
source=$1
command -v groff >/dev/null 2>&1 || {
    echo "groff is not installed"
    exit 77
}
status=0
while IFS= read -r -d '' page; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "${page#"$source"/}: $warnings"
        status=1
    fi
    if glued=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null | grep -E -- '--[a-z][a-z-]*[A-Z]'); then
        echo "${page#"$source"/}: an option runs into its argument: $glued"
        status=1
    fi
done < <(find "$source/tools" "$source/samples" "$source/setup" -name '*.1' -print0)
exit $status
