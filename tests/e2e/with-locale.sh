#!/bin/sh
# Runs a command under a locale, generating it with localedef when it is missing
# (needs root):  with-locale.sh hi_IN.UTF-8 command [args]
locale=$1
shift
wanted=$(echo "$locale" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
if ! locale -a | tr 'A-Z' 'a-z' | grep -qx "$wanted"; then
    localedef -i "${locale%%.*}" -f "${locale#*.}" "$locale" || [ $? -eq 1 ] || exit 1
fi
export LANG="$locale" LC_ALL="$locale"
exec "$@"
