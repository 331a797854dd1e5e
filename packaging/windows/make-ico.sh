#!/usr/bin/env bash
# make-ico.sh OUT.ico IN.png...: packs PNG pictures (one per size, 256 at
# most) into a Windows icon file; Windows Vista and later read PNG entries.
set -euo pipefail
out=$1
shift
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
png_int() {  # png_int FILE OFFSET: a big-endian 32-bit field of the header
  local b
  b=($(od -An -tu1 -j "$2" -N4 "$1"))
  echo $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
}
{
  le16 0; le16 1; le16 $#
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    w=$(png_int "$png" 16) h=$(png_int "$png" 20) size=$(stat -c %s "$png")
    [ "$w" -le 256 ] && [ "$h" -le 256 ] || { echo "$png: larger than 256" >&2; exit 1; }
    printf "\\x$(printf %02x $((w & 255)))\\x$(printf %02x $((h & 255)))\\x00\\x00"
    le16 1; le16 32; le32 "$size"; le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} >"$out.tmp"
mv "$out.tmp" "$out"
