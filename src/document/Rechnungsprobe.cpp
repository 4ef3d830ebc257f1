#include "document/Rechnungsprobe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "document/Abrechnungsdokument.h"
#include "document/G_modSumme.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Format.h"
#include "runtime/Gebietsschema.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"

namespace flavo {

namespace ad = Abrechnungsdokument;

namespace {

const std::string Euro = " €";

bool IstLeerzeichen(char c) { return c == ' ' || c == '\r' || c == '\v' || c == '\n' || c == '\t'; }

std::string Beschnitten(const std::string& s) {
    size_t a = 0, e = s.size();
    while (a < e && IstLeerzeichen(s[a])) ++a;
    while (e > a && IstLeerzeichen(s[e - 1])) --e;
    return s.substr(a, e - a);
}

std::string Gezeigt(double cent) { return Format(cent / 100, "#,##0.00") + Euro; }

[[noreturn]] void GehtNichtAuf(const std::string& was) { throw Laufzeitfehler(RechnungGehtNichtAuf, was); }

// Whether a shown amount is the one expected of it, allowing half a cent for each amount that
// went into the expectation rounded on its own.
bool Stimmt(double gezeigt, double erwartet, double halbeCent) {
    return std::fabs(gezeigt - erwartet) <= halbeCent * 0.5 + 1e-6;
}

// The sum table as it reads: the text of every cell, its labels trimmed.
class Gelesen {
public:
    explicit Gelesen(word::Table& t) {
        const int32_t zeilen = t.Rows().Count();
        for (int32_t r = 1; r <= zeilen; ++r) {
            std::array<std::string, 4> zeile;
            for (int32_t c = 1; c <= 4; ++c) {
                try {
                    zeile[static_cast<size_t>(c - 1)] = ad::OhneZellende(t.Cell(r, c).Range().Text());
                } catch (const Laufzeitfehler&) {
                    // a cell that is not there reads as empty; where an amount belongs, it is missing
                }
            }
            text_.push_back(zeile);
        }
    }
    int32_t Zeilen() const { return static_cast<int32_t>(text_.size()); }
    std::string Text(int32_t r, int32_t c) const { return Beschnitten(text_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)]); }
    // The first row whose cell in column c reads `text` (or begins with it); 0 when none does.
    int32_t Zeile(int32_t c, const std::string& text, bool anfang = false) const {
        for (int32_t r = 1; r <= Zeilen(); ++r)
            if (anfang ? Text(r, c).starts_with(text) : Text(r, c) == text) return r;
        return 0;
    }
    // The amount of cell (r, c) in cents; a cell that shows none does not add up.
    double Betrag(int32_t r, int32_t c) const {
        if (auto b = GezeigterBetrag(Text(r, c))) return static_cast<double>(*b);
        GehtNichtAuf("Die Zeile „" + Name(r) + "“ der Summentabelle zeigt in Spalte " + std::to_string(c) +
                     " keinen Betrag: „" + Text(r, c) + "“.");
    }
    // A row as the user reads it: the first label it holds.
    std::string Name(int32_t r) const {
        for (int32_t c : {2, 1})
            if (std::string t = Text(r, c); !t.empty()) return t;
        return "Zeile " + std::to_string(r);
    }

private:
    std::vector<std::array<std::string, 4>> text_;
};

// `wo`: "Die Zeile „Zwischensumme“ zeigt" and the like.
void Prüfen(bool stimmt, const std::string& wo, double gezeigt, const std::string& erwartet, double wert) {
    if (!stimmt) GehtNichtAuf(wo + " " + Gezeigt(gezeigt) + ", " + erwartet + " ergeben aber " + Gezeigt(wert) + ".");
}
std::string Zeile(const std::string& name) { return "Die Zeile „" + name + "“ zeigt"; }

// The VAT percent of a VAT row's label "Mehrwertsteuer 16 %" (16,5 under German settings).
double Satz(const std::string& label) {
    std::string zahl = label.substr(std::string("Mehrwertsteuer ").size());
    if (zahl.size() > 2 && zahl.compare(zahl.size() - 2, 2, " %") == 0) zahl.resize(zahl.size() - 2);
    const std::string& dezimal = Gebietsschema::Aktuell().Dezimal;
    if (const size_t p = zahl.find(dezimal); p != std::string::npos) zahl.replace(p, dezimal.size(), ".");
    return Val(zahl);
}

}  // namespace

std::optional<int64_t> GezeigterBetrag(const std::string& text) {
    std::string s = Beschnitten(text);
    if (!s.ends_with(Euro)) return std::nullopt;
    s = Beschnitten(s.substr(0, s.size() - Euro.size()));
    const Gebietsschema& g = Gebietsschema::Aktuell();
    bool negativ = false;
    if (!s.empty() && s[0] == '-') {
        negativ = true;
        s.erase(0, 1);
    }
    const size_t komma = s.rfind(g.Dezimal);
    if (komma == std::string::npos || s.size() - komma - g.Dezimal.size() != 2) return std::nullopt;
    const std::string ganz = s.substr(0, komma);
    const std::string cent = s.substr(komma + g.Dezimal.size());
    int64_t wert = 0;
    size_t ziffernImBlock = 0;
    bool getrennt = false;
    for (size_t i = 0; i < ganz.size();) {
        if (!g.Tausender.empty() && ganz.compare(i, g.Tausender.size(), g.Tausender) == 0) {
            // Thousands separators stand between blocks of three digits.
            if (i == 0 || (getrennt && ziffernImBlock != 3) || (!getrennt && ziffernImBlock > 3)) return std::nullopt;
            getrennt = true;
            ziffernImBlock = 0;
            i += g.Tausender.size();
            continue;
        }
        if (ganz[i] < '0' || ganz[i] > '9' || wert > 9'000'000'000'000'000LL / 100) return std::nullopt;
        wert = wert * 10 + (ganz[i] - '0');
        ++ziffernImBlock;
        ++i;
    }
    if (ganz.empty() || (getrennt && ziffernImBlock != 3)) return std::nullopt;
    for (char c : cent)
        if (c < '0' || c > '9') return std::nullopt;
    wert = wert * 100 + (cent[0] - '0') * 10 + (cent[1] - '0');
    return negativ ? -wert : wert;
}

void RechnungPrüfen(word::Document& doc, word::Table& summentabelle, dao::Recordset* rechnung) {
    const Gelesen t{summentabelle};

    // This invoice's own totals: its net (the instalment's, when it is one), VAT and gross.
    if (t.Zeilen() < 1 || t.Text(1, 2) != ad::SummenKennung)
        GehtNichtAuf("Die Summentabelle beginnt nicht mit der Zeile „Summe“.");
    const double nettoGesamt = t.Betrag(1, 4);
    const bool abschlag = t.Zeilen() >= 2 && t.Text(2, 2).starts_with("Abschlagszahlung von");
    const double netto = abschlag ? t.Betrag(2, 4) : nettoGesamt;
    const double faktor = abschlag && nettoGesamt != 0 ? std::fabs(netto / nettoGesamt) : 1;

    double mwst = 0, basis = 0;
    int32_t n = 0;
    for (int32_t r = 1; r <= t.Zeilen(); ++r) {
        const std::string label = t.Text(r, 2);
        if (!label.starts_with("Mehrwertsteuer ")) continue;
        ++n;
        const double satz = Satz(label), b = t.Betrag(r, 3), v = t.Betrag(r, 4);
        if (!Stimmt(v, satz * b / 100, 1 + std::fabs(satz) / 100))
            GehtNichtAuf("Die Zeile „" + label + "“ zeigt " + Gezeigt(v) + " Mehrwertsteuer auf " + Gezeigt(b) + ".");
        mwst += v;
        basis += b;
    }
    const int32_t rZeile = std::max(t.Zeile(2, "Rechnungsbetrag"), t.Zeile(2, "Zwischensumme"));
    if (rZeile == 0) GehtNichtAuf("Die Summentabelle hat keine Zeile „Rechnungsbetrag“.");
    const double brutto = t.Betrag(rZeile, 4);
    // An instalment's VAT rows are rounded after scaling, its VAT total before.
    Prüfen(Stimmt(brutto, netto + mwst, 2 + (abschlag ? n * (1 + faktor) : 0)), Zeile(t.Name(rZeile)), brutto,
           abschlag ? "Abschlag und Mehrwertsteuer" : "Summe und Mehrwertsteuer", netto + mwst);

    // The total places show this invoice's totals.
    for (const word::Comment& k : doc.Comments().Alle()) {
        const std::string name = ad::KommentarText(k);
        double erwartet = 0, halbeCent = 1;
        if (name == ad::PlatzGesamt || name == ad::PlatzBrutto) {
            erwartet = brutto;
        } else if (name == ad::PlatzNetto) {
            erwartet = netto;
        } else if (name == ad::PlatzMwSt) {
            erwartet = brutto - netto;
            halbeCent = 3;
        } else if (name == ad::PlatzAuslagen) {
            erwartet = netto - basis;
            halbeCent = 2 + n;
        } else {
            continue;
        }
        // In the anchor's own story: a place may stand in a text box.
        word::Range danachBereich = k.Reference();
        danachBereich.Collapse(word::wdCollapseEnd);
        danachBereich.MoveEnd(word::wdCharacter, 40);
        const std::string danach = danachBereich.Text();
        const size_t euro = danach.find(Euro);
        const auto wert = euro == std::string::npos ? std::nullopt : GezeigterBetrag(danach.substr(0, euro + Euro.size()));
        if (!wert) GehtNichtAuf("Nach dem Platz „" + name + "“ steht kein Betrag.");
        if (!Stimmt(static_cast<double>(*wert), erwartet, halbeCent))
            GehtNichtAuf("Der Platz „" + name + "“ zeigt " + Gezeigt(static_cast<double>(*wert)) +
                         ", die Summentabelle " + Gezeigt(erwartet) + ".");
    }

    // A final invoice: each earlier invoice's net and VAT give its gross, and what remains is this
    // invoice's totals less the earlier ones, column by column.
    const int32_t kopf = t.Zeile(2, "Entgeld");
    std::optional<std::array<double, 3>> rest;
    if (kopf > 0) {
        if (kopf + 1 > t.Zeilen()) GehtNichtAuf("Unter der Zeile „Entgeld“ stehen keine Beträge.");
        const double eNetto = t.Betrag(kopf + 1, 2), eMwSt = t.Betrag(kopf + 1, 3), eBrutto = t.Betrag(kopf + 1, 4);
        Prüfen(Stimmt(eNetto + eMwSt, eBrutto, 3), "Die Zeile unter „Entgeld“ zeigt", eBrutto, "Entgeld und Umsatzsteuer", eNetto + eMwSt);
        Prüfen(Stimmt(eMwSt, brutto - netto, 3), "Die Zeile unter „Entgeld“ zeigt als Umsatzsteuer", eMwSt, "Zwischensumme und Entgeld", brutto - netto);
        std::array<double, 3> abzug{0, 0, 0};
        int32_t m = 0;
        for (int32_t r = kopf + 2; r <= t.Zeilen(); ++r) {
            if (!t.Text(r, 1).starts_with("Rechnung Nr.")) continue;
            ++m;
            const double dNetto = t.Betrag(r, 2), dMwSt = t.Betrag(r, 3), dBrutto = t.Betrag(r, 4);
            Prüfen(Stimmt(dNetto + dMwSt, dBrutto, 3), Zeile(t.Text(r, 1)), dBrutto, "Netto und Mehrwertsteuer", dNetto + dMwSt);
            abzug[0] += dNetto;
            abzug[1] += dMwSt;
            abzug[2] += dBrutto;
        }
        const int32_t r = t.Zeile(1, "verbl. Restbetrag");
        if (r == 0) GehtNichtAuf("Die Summentabelle hat keine Zeile „verbl. Restbetrag“.");
        const std::array<double, 3> eigen{netto, eMwSt, brutto};
        static const char* const spalte[3] = {" im Entgeld", " als Umsatzsteuer", " als Summe"};
        rest = std::array<double, 3>{};
        for (int32_t c = 0; c < 3; ++c) {
            const double wert = t.Betrag(r, c + 2), erwartet = eigen[static_cast<size_t>(c)] - abzug[static_cast<size_t>(c)];
            Prüfen(Stimmt(wert, erwartet, 2 + m), Zeile("verbl. Restbetrag") + spalte[c], wert,
                   "die Rechnung abzüglich der Anzahlungen", erwartet);
            (*rest)[static_cast<size_t>(c)] = wert;
        }
    }

    // The invoice row holds, in whole cents, what the document shows: what remains after a final
    // invoice's deduction, else this invoice's totals; all negated for an invoice of kind 7.
    if (!rechnung) return;
    const double vorzeichen = CDbl(rechnung->Fields("Rechnungsart").Value()) == 7 ? -1 : 1;
    auto feld = [&](const char* name) {
        const Variant wert = rechnung->Fields(name).Value();
        if (wert.IstNull()) GehtNichtAuf(std::string("Das Feld „") + name + "“ der Rechnungszeile ist leer.");
        return CDbl(wert) * vorzeichen;
    };
    const double zNetto = feld(Rechnungsfeld::Netto), zBrutto = feld(Rechnungsfeld::Brutto), zFrei = feld(Rechnungsfeld::Frei);
    struct Vergleich {
        const char* feld;
        double zeile, dokument, halbeCent;
    };
    const std::array<Vergleich, 3> vergleiche =
        rest ? std::array<Vergleich, 3>{{{Rechnungsfeld::Netto, zNetto, (*rest)[0], 1},
                                         {Rechnungsfeld::Brutto, zBrutto, (*rest)[2], 1},
                                         {Rechnungsfeld::Frei, zFrei, (*rest)[2] - (*rest)[1] - (*rest)[0], 4}}}
             : std::array<Vergleich, 3>{{{Rechnungsfeld::Netto, zNetto, basis, 1.0 + n},
                                         {Rechnungsfeld::Brutto, zBrutto, brutto, 1},
                                         {Rechnungsfeld::Frei, zFrei, netto - basis, 2.0 + n}}};
    for (const Vergleich& v : vergleiche)
        if (!Stimmt(v.zeile, v.dokument, v.halbeCent))
            GehtNichtAuf(std::string("Das Feld „") + v.feld + "“ der Rechnungszeile hält " + Gezeigt(v.zeile * vorzeichen) +
                         ", das Dokument zeigt " + Gezeigt(v.dokument * vorzeichen) + ".");
}

}  // namespace flavo
