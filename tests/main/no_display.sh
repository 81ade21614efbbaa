#!/bin/sh
# Tesmar on a machine without a display: status 1 and one line on standard error that says so,
# in the language chosen (--lang, else the locale) and in no other.
# Usage: no_display.sh PROGRAM
set -u
program="$1"
fail() { echo "FAILED: $*" >&2; exit 1; }

run() {  # LANG, then the arguments; stderr's text in $said, the status in $status
  locale="$1"
  shift
  status=0
  said="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES \
    LANG="$locale" "$program" "$@" 2>&1 >/dev/null)" || status=$?
}

# The language | LANG | the arguments | a part of its line.
while IFS='|' read -r lang locale arguments wanted; do
  # shellcheck disable=SC2086 # the arguments are words
  run "$locale" $arguments
  [ "$status" -eq 1 ] || fail "$lang: status $status"
  [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "$lang: more than one line: $said"
  printf '%s' "$said" | grep -qF "$wanted" || fail "$lang: not its line: $said"
  if [ "$lang" = English ]; then
    printf '%s' "$said" | LC_ALL=C grep -q '[^ -~]' && fail "English: a character beyond ASCII: $said"
  fi
  echo "ok: $lang: $said"
done <<'CASES'
English|zh_CN.UTF-8|--lang en|cannot open a display
English|en_US.UTF-8||cannot open a display
Chinese|en_US.UTF-8|--lang zh_CN|无法打开图形显示
CASES
