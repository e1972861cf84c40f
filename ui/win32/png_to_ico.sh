#!/bin/sh
# png_to_ico.sh PNG ICO: wraps a 32 x 32 PNG in an icon file of one image.
# Windows reads PNG images in icons since Vista, so no conversion is needed.
set -eu
le32() {
    printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))"
    printf "\\$(printf %03o $((($1 >> 16) & 255)))\\$(printf %03o $((($1 >> 24) & 255)))"
}
size=$(wc -c < "$1")
{
    # Header: reserved, type 1 (icon), one image.
    printf '\000\000\001\000\001\000'
    # Entry: 32 x 32, no palette, reserved, 1 plane, 32 bits, size, offset.
    printf '\040\040\000\000\001\000\040\000'
    le32 "$size"
    le32 22
    cat "$1"
} > "$2"
