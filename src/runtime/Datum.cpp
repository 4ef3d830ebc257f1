/*
 * Converts between calendar dates and Datum, the language's count of days from 1899-12-30 with the
 * time of day as the fraction, through a day count relative to 1970 and its inverse. Jetzt reads
 * the local clock unless a test clock has been set under the mutex. FormatDatum expands runs of
 * pattern letters, and DatumText and DatumLesen take their pattern and field order from the
 * locale's short date form.
 */
#include "runtime/Datum.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

#include "runtime/Gebietsschema.h"

namespace flavo {

namespace {
// Days from the civil date to 1970-01-01 (proleptic Gregorian).
long TageSeit1970(int y, int m, int d) {
    // Years start in March, so January and February count to the year before and a leap day ends
    // its year: 2000-02-29 is computed with y = 1999.
    y -= m <= 2;
    // Floors the era for negative years: y = -1 gives era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: March 1 is 0 and January 1 is (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01: era 4, yoe 369, doy 306, doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long>(doe) - 719468;
}
constexpr long Tag1899 = -25569;  // 1899-12-30 relative to 1970-01-01

std::mutex uhrSperre;
std::function<Datum()> testUhr;
}  // namespace

Datum DatumAus(int jahr, int monat, int tag, int stunde, int minute, int sekunde) {
    double tage = static_cast<double>(TageSeit1970(jahr, monat, tag) - Tag1899);
    // The fraction of a day: 12:00:00 gives 0.5, so DatumAus(1899,12,30,12) is 0.5.
    double bruch = (stunde * 3600.0 + minute * 60.0 + sekunde) / 86400.0;
    return Datum{tage + bruch};
}

DatumTeile Zerlegen(Datum d) {
    // floor keeps the fraction non-negative: -1.25 splits into day -2 and 0.75 of a day.
    double ganz = std::floor(d.Wert);
    // Undoes the offsets of TageSeit1970, counting days from the March-based origin it uses.
    long z = static_cast<long>(ganz) + Tag1899 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of the 400-year era (0..399), removing the leap days counted up to doe.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    DatumTeile t;
    t.Tag = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March, so mp 10 and 11 are January and February, which belong to the next
    // year (hence the +1 below).
    t.Monat = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.Jahr = static_cast<int>(y + (t.Monat <= 2));
    long sek = std::lround((d.Wert - ganz) * 86400.0);
    // A fraction within half a second of midnight would round to 86400; it is held at 23:59:59
    // instead of moving to the next day.
    if (sek >= 86400) sek = 86399;
    t.Stunde = static_cast<int>(sek / 3600);
    t.Minute = static_cast<int>(sek / 60 % 60);
    t.Sekunde = static_cast<int>(sek % 60);
    return t;
}

void SetzeUhr(std::function<Datum()> uhr) {
    std::lock_guard l(uhrSperre);
    testUhr = std::move(uhr);
}

Datum Jetzt() {
    {
        std::lock_guard l(uhrSperre);
        // The test clock runs with the lock held, so it must not call Jetzt or SetzeUhr itself.
        if (testUhr) return testUhr();
    }
    std::time_t t = std::time(nullptr);
    std::tm lokal{};
    // localtime_r fills a local struct instead of a shared one, so concurrent callers do not
    // overwrite each other.
    localtime_r(&t, &lokal);
    return DatumAus(lokal.tm_year + 1900, lokal.tm_mon + 1, lokal.tm_mday, lokal.tm_hour, lokal.tm_min, lokal.tm_sec);
}

Datum Heute() { return Datum{std::floor(Jetzt().Wert)}; }

Datum TageAddieren(Datum d, int tage) { return Datum{d.Wert + tage}; }

double Timer() {
    Datum jetzt = Jetzt();
    // With the system clock the value has whole seconds only, since Jetzt builds it from tm
    // fields.
    return (jetzt.Wert - std::floor(jetzt.Wert)) * 86400.0;
}

std::string FormatDatum(Datum d, const std::string& muster) {
    const Gebietsschema& g = Gebietsschema::Aktuell();
    DatumTeile t = Zerlegen(d);
    auto zwei = [](int v) {
        std::string s = std::to_string(v);
        return s.size() < 2 ? "0" + s : s;
    };
    std::string out;
    bool nachStunde = false;
    for (size_t i = 0; i < muster.size();) {
        char c = muster[i];
        size_t n = 1;
        while (i + n < muster.size() && muster[i + n] == c) ++n;
        switch (c) {
            case 'd': out += n >= 2 ? zwei(t.Tag) : std::to_string(t.Tag); break;
            case 'm':
            case 'M':
                // After an hour m means minutes: in "hh:mm" the h sets nachStunde, ':' keeps it,
                // and "mm" writes the minute.
                if (nachStunde) out += n >= 2 ? zwei(t.Minute) : std::to_string(t.Minute);
                else out += n >= 2 ? zwei(t.Monat) : std::to_string(t.Monat);
                nachStunde = false;
                break;
            case 'y':
                // Fewer than four y's give the last two digits: 2026 with "yy" (or "yyy") writes
                // "26".
                out += n >= 4 ? std::to_string(t.Jahr) : zwei(t.Jahr % 100);
                break;
            case 'h':
            case 'H':
                out += n >= 2 ? zwei(t.Stunde) : std::to_string(t.Stunde);
                nachStunde = true;
                break;
            case 'n': out += n >= 2 ? zwei(t.Minute) : std::to_string(t.Minute); break;
            case 's': out += n >= 2 ? zwei(t.Sekunde) : std::to_string(t.Sekunde); break;
            case '/': for (size_t k = 0; k < n; ++k) out += g.DatumTrenner; break;
            case ':': for (size_t k = 0; k < n; ++k) out += g.ZeitTrenner; break;
            default: out.append(n, c); break;
        }
        // Only h, H, ':' and ' ' keep the hour flag alive; any other character clears it, so
        // "hh.mm" writes the month.
        if (c != 'h' && c != 'H' && c != ':' && c != ' ') {
            if (c != 'm' && c != 'M') nachStunde = false;
        }
        i += n;
    }
    return out;
}

std::string DatumText(Datum d) {
    const Gebietsschema& g = Gebietsschema::Aktuell();
    // The separator in the short form is the locale's own; write it through "/".
    std::string muster;
    // "dd.MM.yyyy" becomes "dd/mm/yyyy": lower-case m reads as month at the start, and each
    // separator character turns back into DatumTrenner in FormatDatum.
    for (char c : g.KurzDatum) {
        if (c == 'M') muster += 'm';
        else if (c == 'd' || c == 'y') muster += c;
        else muster += '/';
    }
    // As the language writes a date: the day without a time of day, a time of day alone
    // without the day 30.12.1899, and both when both are there.
    double ganz = std::floor(d.Wert);
    bool mitTag = ganz != 0;
    // Day 0 counts as no date: 0.5 gives "12:00:00", a whole 46000 gives only the date, and 0
    // alone gives "00:00:00".
    bool mitZeit = d.Wert != ganz || !mitTag;
    std::string text;
    if (mitTag) text = FormatDatum(d, muster);
    if (mitZeit) text += (mitTag ? " " : "") + FormatDatum(d, "hh:nn:ss");
    return text;
}

bool DatumLesen(const std::string& text, Datum& out) {
    const Gebietsschema& g = Gebietsschema::Aktuell();
    std::vector<int> zahlen;
    std::string aktuell;
    // One pass beyond the end with '\0' flushes the last number.
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : '\0';
        if (c >= '0' && c <= '9') {
            aktuell += c;
        } else if (c == '\0' || text.compare(i, g.DatumTrenner.size(), g.DatumTrenner) == 0 || c == ' ') {
            if (aktuell.empty()) {
                if (c == '\0') break;
                // Spaces between fields are skipped, but an empty field before a separator fails,
                // as in "1..2".
                if (c == ' ') continue;
                return false;
            }
            // More than four digits fail, which also keeps stoi within range.
            if (aktuell.size() > 4) return false;
            zahlen.push_back(std::stoi(aktuell));
            aktuell.clear();
            // Skips the rest of a separator longer than one character.
            if (c != '\0' && c != ' ') i += g.DatumTrenner.size() - 1;
        } else {
            return false;
        }
    }
    // Exactly three numbers: a text with a time of day fails.
    if (zahlen.size() != 3) return false;
    // Order of day, month, year as the short form gives it.
    int tag = 0, monat = 0, jahr = 0, k = 0;
    char zuletzt = 0;
    for (char c : g.KurzDatum) {
        // A run of the same letter counts once, so "dd.MM.yyyy" assigns day, month, year in that
        // order.
        if ((c == 'd' || c == 'M' || c == 'y') && c != zuletzt) {
            if (k >= 3) break;
            (c == 'd' ? tag : c == 'M' ? monat : jahr) = zahlen[static_cast<size_t>(k++)];
        }
        zuletzt = c;
    }
    // Two-digit years: 0–29 go to 2000 onwards and 30–99 to the 1900s, so 29 is 2029 and 30 is
    // 1930.
    if (jahr < 100) jahr += jahr < 30 ? 2000 : 1900;
    if (monat < 1 || monat > 12 || tag < 1 || tag > 31) return false;
    Datum d = DatumAus(jahr, monat, tag);
    // The round trip rejects days beyond the month: 31.02. lands in March, whose day differs from
    // 31.
    if (Zerlegen(d).Tag != tag) return false;
    out = d;
    return true;
}

}  // namespace flavo
