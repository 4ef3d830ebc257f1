#!/usr/bin/env bash
# The host's command line: --help and --version answer and end with 0; an unknown option or a
# wrong number of files is named and ends with 2.
#   aufruf.sh FLAVO_HOST
set -uo pipefail
host=$1
fehler=0
pruefen() {  # expected status, pattern of the output, arguments...
  local soll=$1 muster=$2
  shift 2
  local aus status
  aus=$("$host" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$soll" ] || ! grep -q -- "$muster" <<<"$aus"; then
    echo "flavo-host $*: status $status (expected $soll), output:" >&2
    echo "$aus" >&2
    fehler=1
  fi
}
pruefen 0 '^Aufruf: flavo-host \[--unattended\]' --help
pruefen 0 '^  --version' --help
pruefen 0 '^flavo-host [0-9][0-9.]*$' --version
pruefen 2 'unbekannte Option --bogus' --bogus
pruefen 2 'zwei Dateien erwartet' nur-eine.docx
exit "$fehler"
