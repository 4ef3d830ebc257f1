#pragma once
// Dates of the original language: today, adding days, the short date text of the user locale,
// and Format's date and time patterns. The clock can be fixed by tests.
#include <functional>
#include <string>

#include "runtime/Variant.h"

namespace flavo {

struct DatumTeile {
    int Jahr = 1899, Monat = 12, Tag = 30, Stunde = 0, Minute = 0, Sekunde = 0;
};

Datum DatumAus(int jahr, int monat, int tag, int stunde = 0, int minute = 0, int sekunde = 0);
DatumTeile Zerlegen(Datum d);

// Now and today from the system clock, or from the clock a test has set.
Datum Jetzt();
Datum Heute();
void SetzeUhr(std::function<Datum()> uhr);  // an empty function restores the system clock

Datum TageAddieren(Datum d, int tage);

// Seconds since midnight of the clock in force, as the language's timer gives them.
double Timer();

// The short date of the user locale ("16.12.2026" under German), with the time when there is one.
std::string DatumText(Datum d);
// Reads a date in the user locale's short form (day, month, year in the form's order).
bool DatumLesen(const std::string& text, Datum& out);

// Format with a date pattern: d dd m mm yy yyyy h hh n nn s ss; "mm" right after an hour means
// minutes; "/" is the locale's date separator and ":" its time separator.
std::string FormatDatum(Datum d, const std::string& muster);

}  // namespace flavo
