#!/usr/bin/env bash
# Runs the example job unattended on the built host and checks the invoice it wrote:
#   unbeaufsichtigt.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/flavo-beispiel.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The component writes "Brex.log" beside its libraries. Other tests of this build log there too,
# so the run gets a folder of links to the libraries and a log of its own.
mkdir -p "$work/lib"
ln -s "$build"/lib/*.so "$work/lib/"
export LD_LIBRARY_PATH="$work/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export FLAVO_SERVER="$work/lib/libflavo_hx_02.so"
unset DISPLAY WAYLAND_DISPLAY

status=0
FLAVO_BUILD=$build FLAVO_PREBUILT=1 "$src/scripts/run-example" --unattended "$work/job" >"$work/out" 2>&1 || status=$?
cat "$work/out"
if [ "$status" -ne 0 ]; then
  echo "unbeaufsichtigt: the unattended run ended with $status" >&2
  exit 1
fi

fehler=0
pfad() { sed -n "s/^$1: //p" "$work/out" | head -n1; }
[ "$(pfad Brex.log)" = "$work/lib/Brex.log" ] || { echo "unbeaufsichtigt: Brex.log not in the run's own folder" >&2; fehler=1; }
[ -s "$(pfad Dokument)" ] || { echo "unbeaufsichtigt: no document" >&2; fehler=1; }
grep -q '^Bildschirmfoto: ' "$work/out" || { echo "unbeaufsichtigt: no screenshot" >&2; fehler=1; }
while read -r bild; do
  [ -s "$bild" ] || { echo "unbeaufsichtigt: screenshot $bild missing" >&2; fehler=1; }
done < <(sed -n 's/^Bildschirmfoto: //p' "$work/out")

pdf=$(pfad PDF)
if [ ! -f "$pdf" ]; then
  echo "unbeaufsichtigt: no PDF ($pdf)" >&2
  exit 1
fi
pdftotext -layout "$pdf" "$work/text"
# The four fee tables, the sum table at 19 %, the deduction of the instalments and the payment
# term with the date of the final invoice (1 December) plus 14 days.
for muster in \
  'Flurstückszerlegung nach Nr\. 78\.1' \
  'Gebäudeaufnahme nach Nr\. 78\.2' \
  'Vermessung nach Nr\. 78\.4' \
  'Grenzfeststellung nach Nr\. 78\.6' \
  'Mehrwertsteuer 19 %' \
  'Rechnung Nr\. 2026-0041 vom 02\.03\.2026' \
  'verbl\. Restbetrag' \
  'Schlussrechnung Nr\. 2026-0057' \
  'bis zum 15\.12\.2026 (14 Tage nach'; do
  if ! grep -q -- "$muster" "$work/text"; then
    echo "unbeaufsichtigt: the PDF lacks \"$muster\"" >&2
    fehler=1
  fi
done
if [ "$fehler" -ne 0 ]; then
  echo "--- PDF text ---" >&2
  cat "$work/text" >&2
fi
exit "$fehler"
