#!/bin/sh
# A program's `--help` and `-h` print its usage on standard output and end with status 0 on a
# machine without any display, and its manual page describes every option that the usage names.
# Usage: usage_in_manual_page.sh PROGRAM MANUAL-PAGE
set -u
program="$1"
page="$2"
name="$(basename "$program")"
fail() { echo "FAILED: $*" >&2; exit 1; }

for option in --help -h; do
  status=0
  usage="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$option")" ||
    status=$?
  [ "$status" -eq 0 ] || fail "$name $option ended with status $status"
  printf '%s\n' "$usage" | head -n 1 | grep -q "^usage: $name " ||
    fail "$name $option printed no usage: $usage"
done

# The options start the usage's lines that start with a dash ("  --help, -h  ..." names two);
# the page writes each dash as "\-", and an option stands as a word of its own there.
options="$(printf '%s\n' "$usage" |
  sed -nE 's/^ +(--?[a-z][a-z-]*)(, (-[a-z][a-z-]*))?.*/\1 \3/p')"
[ -n "$options" ] || fail "the usage of $name names no option: $usage"
for option in $options; do
  grep -qE -- "(^|[^-])$(printf '%s' "$option" | sed 's/-/\\\\-/g')([^-a-z\\]|\$)" "$page" ||
    fail "the manual page $page does not describe $option"
done
echo "$name: the usage without a display, and each option in the manual page:" $options
