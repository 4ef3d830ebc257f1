#!/usr/bin/env bash
# The unattended run fails, naming the cause, when the component logs anything: here the job's
# database lacks the payment-term settings (table Version), which the sum pass logs.
#   fehlerfall.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/flavo-fehlerfall.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lib" "$work/job" "$work/runtime"
chmod 700 "$work/runtime"
ln -s "$build"/lib/*.so "$work/lib/"
cp "$build/examples/Rechnung.docx" "$build/examples/Rechnung.sqlite" "$work/job/"
sqlite3 "$work/job/Rechnung.sqlite" "DROP TABLE Version;"
# No LibreOffice on the path: the run skips the PDF.
env -i HOME="$work" PATH=/nonexistent XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
  LD_LIBRARY_PATH="$work/lib" FLAVO_SERVER="$work/lib/libflavo_hx_02.so" \
  "$build/bin/flavo-host" --unattended "$work/job/Rechnung.docx" "$work/job/Rechnung.sqlite" >"$work/out" 2>&1
status=$?
cat "$work/out"
if [ "$status" -ne 1 ]; then
  echo "fehlerfall: status $status, expected 1" >&2
  exit 1
fi
grep -q 'fehlgeschlagen: Brex.log hat neue Einträge' "$work/out" || { echo "fehlerfall: the log entries are not named" >&2; exit 1; }
grep -q 'ZahlungsZiel' "$work/out" || { echo "fehlerfall: the failing procedure is not shown" >&2; exit 1; }
