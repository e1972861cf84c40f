#!/bin/sh
# A manual page: man renders it without a warning (as lintian asks), with
# Russian headings. Given flowarc-cli, also: the page has every option of its
# --help and is of its version.
#   manual_page_test.sh PAGE [FLOWARC_CLI]
set -eu
page=$1
cli=${2:-}
status=0

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "FAIL: man warns about $page:" >&2
    echo "$warnings" >&2
    status=1
fi

# Wide enough that no line of the page is wrapped.
text=$(LC_ALL=C.UTF-8 MANWIDTH=250 man -E UTF-8 -l "$page")
headings="ИМЯ ОБЗОР ОПИСАНИЕ"
[ -z "$cli" ] || headings="$headings ПАРАМЕТРЫ"
for heading in $headings; do
    printf '%s\n' "$text" | grep -qx "$heading" || { echo "FAIL: no heading $heading in $page" >&2; status=1; }
done
[ -n "$cli" ] || exit $status

options=$("$cli" --help | sed -n 's/^  \(-[^ ]*, --[^ ]*\) .*/\1/p')
[ -n "$options" ] || { echo "FAIL: no options found in $cli --help" >&2; status=1; }
for option in $(printf '%s\n' "$options" | tr -d ','); do
    printf '%s\n' "$text" | grep -q -- "^ *$option\\b\|, $option\$" ||
        { echo "FAIL: the option $option of --help is not in $page" >&2; status=1; }
done
version=$("$cli" --version)
printf '%s\n' "$text" | tail -1 | grep -q "^$version " || { echo "FAIL: $page is not of $version" >&2; status=1; }
exit $status
