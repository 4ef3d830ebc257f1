// The invoice sum table, the total places of the template, the deduction of earlier instalment
// invoices on a final invoice and the totals of the host's invoice row.
#include "document/G_modSumme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/Rechnungsprobe.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Arithmetik.h"
#include "runtime/Falle.h"
#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "runtime/Objekt.h"
#include "shared/Funktionen.h"

namespace flavo {

namespace ad = Abrechnungsdokument;

namespace {

const std::string Modul = "GebührenTabelle";

// A euro amount as the whole cents the invoice row keeps, rounded once, as the sum table writes
// it (halves away from zero on the 15-digit value): sums of amounts with more than two decimals
// would otherwise reach the row as 502022.0000000001.
double Cent(double euro) { return Val(Format(euro * 100, "0")); }

// A database value joined to text: Null joins as nothing.
std::string Verkettet(const Variant& wert) { return wert.IstNull() ? std::string() : CStr(wert); }

// One VAT rate of the invoice with the net sum of the amounts that carry it.
struct Steuergruppe {
    float Satz = 0;
    double Summe = 0;
};

// A comment of the document: where its scope starts, and its text.
struct Anker {
    int32_t start = 0;
    std::string text;
};

// The first comment (in document order) whose scope starts at or after `start`.
std::vector<Anker>::const_iterator Ab(const std::vector<Anker>& anker, int32_t start) {
    return std::lower_bound(anker.begin(), anker.end(), start,
                            [](const Anker& a, int32_t wert) { return a.start < wert; });
}

// The first comment whose scope starts in [start, ende); none when there is none.
const Anker* ErsterIn(const std::vector<Anker>& anker, int32_t start, int32_t ende) {
    auto it = Ab(anker, start);
    return it != anker.end() && it->start < ende ? &*it : nullptr;
}

// An amount as the sum table and the total places show it: the locale's plain number text,
// formatted to 11 characters with two decimals.
std::string Betragstext(double wert) { return WertFormatieren(ZahlText(wert), 11, 2); }

// Writes into the cells of the sum table, one trapped statement per call. Each call resolves the
// cell anew, so a cell that cannot be reached fails that statement only. Texts, amounts, rows
// and paragraphs make the invoice and are critical, with `was` saying what their failure means;
// the bold type is not.
class Zellen {
public:
    Zellen(Falle& f, word::Table& tab) : f_(f), tab_(tab) {}

    void Text(int32_t zeile, const std::string& was, int32_t r, int32_t c, const std::string& text) {
        f_.Kritisch(zeile, was, [&] { tab_.Cell(r, c).Range().InsertAfter(text); });
    }
    // The amount and its " €" are two insertions: outside a fee form's OK an amount that cannot
    // be computed leaves the cell with " €" alone.
    void Betrag(int32_t zeile, const std::string& was, int32_t r, int32_t c, const std::function<double()>& wert) {
        f_.Kritisch(zeile, was, [&] { tab_.Cell(r, c).Range().InsertAfter(Betragstext(wert())); });
        f_.Kritisch(zeile, was, [&] { tab_.Cell(r, c).Range().InsertAfter(" €"); });
    }
    void Fett(int32_t zeile, int32_t r, int32_t c, bool an) {
        f_(zeile, [&] { tab_.Cell(r, c).Range().SetBold(an); });
    }
    void Absatz(int32_t zeile, const std::string& was, int32_t r, int32_t c) {
        f_.Kritisch(zeile, was, [&] { tab_.Cell(r, c).Range().InsertParagraphAfter(); });
    }
    void NeueZeile(int32_t zeile, const std::string& was) {
        f_.Kritisch(zeile, was, [&] { tab_.Rows().Add(); });
    }

private:
    Falle& f_;
    word::Table& tab_;
};

// A value of an earlier invoice that its deduction needs. A value the deduction cannot use (Null,
// text, a field that cannot be read) names its field, so the user knows what to fill in.
Variant Feldwert(dao::Recordset& rs, const char* name, const char* tabelle) {
    const std::string feld = std::string("Das Feld „") + name + "“ der Tabelle " + tabelle;
    Variant wert;
    try {
        wert = rs.Fields(name).Value();
    } catch (const Laufzeitfehler& e) {
        throw Laufzeitfehler(e.Nummer(), feld + " kann nicht gelesen werden: " + e.Beschreibung());
    }
    if (wert.IstNull()) throw Laufzeitfehler(fehler::NullVerwendung, feld + " ist leer");
    return wert;
}
double Betragsfeld(dao::Recordset& rs, const char* name) {
    const Variant wert = Feldwert(rs, name, "Rechnung");
    if (wert.Typ() == VarTyp::String || wert.Typ() == VarTyp::Empty || wert.Typ() == VarTyp::Object)
        throw Laufzeitfehler(fehler::Typen,
                             std::string("Das Feld „") + name +
                                 "“ der Tabelle Rechnung enthält keinen Betrag: " + CStr(wert));
    return CDbl(wert);
}
std::string Datumsfeld(dao::Recordset& rs) {
    const Variant wert = Feldwert(rs, "Datum", "Termine");
    if (wert.Typ() != VarTyp::Date)
        throw Laufzeitfehler(fehler::Typen, "Das Feld „Datum“ der Tabelle Termine enthält kein Datum: " + CStr(wert));
    return CStr(wert);
}

// An earlier invoice as far as it could be named: "Die Rechnung Nr. 511 vom 01.03.2026 ...".
std::string NichtLesbar(const std::string& nummer, const std::string& datum) {
    return "Die Rechnung" + (nummer.empty() ? std::string() : " Nr. " + nummer) +
           (datum.empty() ? std::string() : " vom " + datum) + " konnte nicht vollständig gelesen werden";
}

// Fills every total place of the document whose comment text is one of `plätze`, in one pass
// over the comments: the total goes directly after the comment's anchor, replacing a total an
// earlier run left there (found by its " €" within the 15 characters after the anchor).
void PlätzeFüllen(Falle& f, int32_t zeile, const std::string& was,
                  const std::vector<std::pair<std::string, double>>& plätze) {
    auto& s = Sitzung();
    std::vector<word::Comment> kommentare;
    f.Kritisch(zeile, was, [&] { kommentare = Objekt(s.Doc).Comments().Alle(); });
    for (auto& kommentar : kommentare) {
        for (const auto& platz : plätze) {
            const std::string& name = platz.first;
            const double wert = platz.second;
            if (!f.KritischWenn(zeile, was, [&] { return ad::IstMarke(ad::KommentarText(kommentar), name); })) continue;
            // Without the anchor selected the selection would still be wherever the last step
            // left it, and the total would overwrite that text: such a place is left alone.
            bool angewählt = f.Kritisch(zeile + 1, was, [&] {
                word::Range anker = kommentar.Reference();
                anker.Collapse(word::wdCollapseEnd);
                anker.Select();
            });
            if (angewählt) {
                std::string fenster;
                int32_t p = 0;
                f.Kritisch(zeile + 2, was, [&] { Objekt(s.WordApp).Selection().MoveEnd(word::wdCharacter, 15); });
                f.Kritisch(zeile + 3, was, [&] { fenster = Objekt(s.WordApp).Selection().Text(); });
                f.Kritisch(zeile + 4, was, [&] { Objekt(s.WordApp).Selection().Collapse(word::wdCollapseStart); });
                f.Kritisch(zeile + 5, was, [&] { p = InStr(fenster, " €"); });
                if (f.KritischWenn(zeile + 6, was, [&] { return p > 0; }))
                    f.Kritisch(zeile + 6, was, [&] { Objekt(s.WordApp).Selection().MoveEnd(word::wdCharacter, p + 2); });
                f.Kritisch(zeile + 7, was,
                           [&] { Objekt(s.WordApp).Selection().SetText(Betragstext(wert) + " €" + " "); });
            }
            break;
        }
    }
}

}  // namespace

void SummeBilden(bool MitZahlungsziel) {
    auto& s = Sitzung();
    const Rechnungsvorgaben& v = s.Vorgaben;
    Falle f{Modul, "SummeBilden"};
    Falle still{Modul, "SummeBilden", Falle::Art::Still};
    // What the failure of a step the invoice depends on means to the user. While a fee form's
    // OK runs, such a failure makes it put the document and the invoice row back as they were;
    // the bold type, the borders and widths and the cursor are passed over as always.
    const std::string Berechnung = "Die Summen der Rechnung konnten nicht berechnet werden";
    const std::string Tabelle = "Die Summentabelle konnte nicht geschrieben werden";
    const std::string Plätze = "Die Summen konnten nicht in das Dokument eingesetzt werden";
    const std::string Frühere = "Die früheren Rechnungen des Auftrags konnten nicht gelesen werden";
    const std::string Abzug = "Der Abzug der früheren Rechnungen konnte nicht geschrieben werden";
    const std::string Zeile = "Die Rechnungszeile in der Datenbank konnte nicht geschrieben werden";
    // The kind of the invoice decides the deduction and the sign of the row's totals.
    const std::string Art = "Die Rechnungsart der Rechnungszeile konnte nicht gelesen werden";
    const std::string Probe = "Die Rechnung im Dokument geht nicht auf";

    std::vector<Steuergruppe> gruppen;
    int16_t n = 0;
    double NettoGesamt = 0;
    double NettoSteuerpflichtig = 0;
    double MwStGesamt = 0;
    double Abschlagsfaktor = 0;
    double NettoAbschlag = 0;
    int32_t ersteSteuerzeile = 0;
    int32_t zeilenzahl = 0;

    // The comments of the document and where their scope starts, taken once before anything
    // changes: asking every amount cell for its comments would walk all comments of the
    // document row by row. A cell's first comment is the first one whose scope starts in it.
    std::vector<Anker> anker;
    std::vector<word::Comment> alleKommentare;
    still(100, [&] { alleKommentare = Objekt(s.Doc).Comments().Alle(); });
    for (const auto& k : alleKommentare)
        still(100, [&] { anker.push_back({k.Scope().Start(), ad::KommentarText(k)}); });
    std::stable_sort(anker.begin(), anker.end(), [](const Anker& a, const Anker& b) { return a.start < b.start; });

    // Sum pass over every table but the sum table; failures are skipped without a trace.
    std::vector<word::Table> tabellen;
    still(110, [&] { tabellen = Objekt(s.Doc).Tables().Alle(); });
    for (auto& tabelle : tabellen) {
        bool summentabelle = false;
        still(120, [&] { summentabelle = ad::IstSummentabelle(tabelle); });
        if (summentabelle) continue;
        int32_t zeilen = 0;
        still(130, [&] { zeilen = tabelle.Rows().Count(); });
        for (int32_t i = 1; i <= zeilen; ++i) {
            std::optional<std::string> text;
            still(140, [&] { text = ad::BetragText(tabelle, i); });
            if (!text) continue;
            // The VAT-rate comment of the amount cell replaces the job's rate.
            double satz = v.Mehrwertsteuersatz;
            still(150, [&] {
                word::Range zelle = tabelle.Cell(i, ad::Betragsspalte).Range();
                if (const Anker* a = ErsterIn(anker, zelle.Start(), zelle.End())) satz = CVal(a->text);
            });
            if (satz > 0) {
                still(160, [&] {
                    float einfach = CSng(Variant(satz));
                    size_t k = 0;
                    while (k < gruppen.size() && gruppen[k].Satz != einfach) ++k;
                    if (k == gruppen.size()) {
                        n = IntSumme(n, 1);
                        gruppen.push_back({einfach, 0});
                    }
                    gruppen[k].Summe += CVal(*text);
                });
            }
            still(170, [&] { NettoGesamt += CVal(*text); });
        }
    }

    // Removal of the old sum tables: every table with a comment "RE_Summe" in any cell. The walk
    // goes over the list taken before the first deletion, so a sum table right after a deleted
    // one is not skipped; it goes from the last table back, so the comment positions taken
    // above still hold for the tables not yet looked at. Where each one stood is kept (a live
    // range, collapsed by the deletion) for the placement of the new one.
    std::vector<word::Range> frühere;
    for (auto it = tabellen.rbegin(); it != tabellen.rend(); ++it) {
        still(180, [&] {
            word::Range bereich = it->Range();
            const int32_t ende = bereich.End();
            for (auto a = Ab(anker, bereich.Start()); a != anker.end() && a->start < ende; ++a) {
                if (ad::IstMarke(a->text, ad::MarkeSumme)) {
                    it->Delete();
                    frühere.push_back(bereich);
                    break;
                }
            }
        });
    }

    // VAT per group, rounded half up to the cent; totals; instalment case.
    f.Kritisch(200, Berechnung, [&] { MwStGesamt = 0; });
    for (const auto& g : gruppen)
        f.Kritisch(210, Berechnung,
                   [&] { MwStGesamt = MwStGesamt + std::floor(static_cast<double>(g.Satz) * g.Summe + 0.5) / 100; });
    f.Kritisch(220, Berechnung, [&] { NettoSteuerpflichtig = 0; });
    for (const auto& g : gruppen)
        f.Kritisch(230, Berechnung, [&] { NettoSteuerpflichtig = NettoSteuerpflichtig + g.Summe; });

    if (f.KritischWenn(240, Berechnung, [&] { return v.AbschlagAbsolut == 0 && v.AbschlagProzent == 100; })) {
        f.Kritisch(250, Berechnung, [&] { Abschlagsfaktor = 1; });
        f.Kritisch(260, Berechnung, [&] { NettoAbschlag = NettoGesamt; });
        f.Kritisch(270, Berechnung, [&] { ersteSteuerzeile = 2; });
        f.Kritisch(280, Berechnung, [&] { zeilenzahl = LngSumme(3, n); });
    } else if (f.KritischWenn(290, Berechnung, [&] { return v.AbschlagProzent < 100; })) {
        f.Kritisch(300, Berechnung, [&] { Abschlagsfaktor = v.AbschlagProzent / 100.0; });
        f.Kritisch(310, Berechnung, [&] { NettoAbschlag = NettoGesamt * v.AbschlagProzent / 100; });
        f.Kritisch(320, Berechnung, [&] { MwStGesamt = MwStGesamt * v.AbschlagProzent / 100; });
        f.Kritisch(330, Berechnung, [&] { NettoSteuerpflichtig = NettoSteuerpflichtig * v.AbschlagProzent / 100; });
        f.Kritisch(340, Berechnung, [&] { ersteSteuerzeile = 3; });
        f.Kritisch(350, Berechnung, [&] { zeilenzahl = LngSumme(4, n); });
    } else {
        // A net total of 0 divides by zero: logged, and the factor stays 0, so the invoice bills
        // the instalment without VAT, as it shows.
        f(360, [&] { Abschlagsfaktor = Teilen(v.AbschlagAbsolut, NettoGesamt); });
        f.Kritisch(370, Berechnung, [&] { NettoAbschlag = v.AbschlagAbsolut; });
        f.Kritisch(380, Berechnung, [&] { MwStGesamt = MwStGesamt * Abschlagsfaktor; });
        f.Kritisch(390, Berechnung, [&] { NettoSteuerpflichtig = NettoSteuerpflichtig * Abschlagsfaktor; });
        f.Kritisch(400, Berechnung, [&] { ersteSteuerzeile = 3; });
        f.Kritisch(410, Berechnung, [&] { zeilenzahl = LngSumme(4, n); });
    }

    // Placement: one word before the first "wynStart" comment, else at the end of the document,
    // always in a paragraph of its own. When the old sum table stood just there, its place is
    // taken again without new paragraphs, so repeated runs do not push the totals down. A place
    // that cannot be found ends in the Tables.Add below.
    word::Range ort;
    f(415, [&] { ort = ad::FrühererSummenplatz(Objekt(s.Doc), frühere); });
    if (ort.IstNothing()) {
        f(420, [&] { ort = ad::Einfügestelle(Objekt(s.Doc), ad::Platzierung::Summentabelle, f, 430, ""); });
        f(440, [&] { ort.Collapse(word::wdCollapseEnd); });
        f(450, [&] { ort.InsertParagraphAfter(); });
        f(460, [&] { ort.Collapse(word::wdCollapseEnd); });
    }

    word::Table tab;
    f.Kritisch(560, Tabelle, [&] { tab = Objekt(s.Doc).Tables().Add(ort, zeilenzahl, 4); });
    f.Kritisch(570, Tabelle, [&] { tab.Cell(1, 1).Select(); });
    f.Kritisch(580, Tabelle,
               [&] { tab.Cell(1, 1).Range().Comments().Add(Objekt(s.WordApp).Selection().Range(), ad::MarkeSumme); });

    // Row 1, the VAT rows and the last row, in the order the cells are written.
    Zellen z{f, tab};
    const int32_t R = zeilenzahl;
    auto steuerzeile = [&](size_t k) { return ersteSteuerzeile + static_cast<int32_t>(k); };
    z.Text(600, Tabelle, 1, 2, ad::SummenKennung);
    z.Fett(610, 1, 2, false);
    for (size_t k = 0; k < gruppen.size(); ++k) {
        z.Text(620, Tabelle, steuerzeile(k), 2, "Mehrwertsteuer " + ZahlText(gruppen[k].Satz) + " %");
        z.Fett(630, steuerzeile(k), 2, false);
    }
    z.Text(640, Tabelle, R, 2, "Rechnungsbetrag");
    z.Fett(650, R, 2, true);
    z.Betrag(660, Tabelle, 1, 4, [&] { return NettoGesamt; });
    z.Fett(670, 1, 4, false);
    for (size_t k = 0; k < gruppen.size(); ++k) {
        z.Betrag(680, Tabelle, steuerzeile(k), 3, [&] { return Abschlagsfaktor * gruppen[k].Summe; });
        z.Fett(690, steuerzeile(k), 3, false);
    }
    for (size_t k = 0; k < gruppen.size(); ++k) {
        z.Betrag(700, Tabelle, steuerzeile(k), 4, [&] {
            return std::floor(static_cast<double>(gruppen[k].Satz) * gruppen[k].Summe * Abschlagsfaktor + 0.5) / 100;
        });
        z.Fett(710, steuerzeile(k), 4, false);
    }
    z.Betrag(720, Tabelle, R, 4, [&] { return MwStGesamt + NettoAbschlag; });
    z.Fett(730, R, 4, true);

    PlätzeFüllen(f, 740, Plätze, {{ad::PlatzGesamt, MwStGesamt + NettoAbschlag}});

    // The instalment row.
    if (f.KritischWenn(760, Tabelle, [&] { return v.AbschlagAbsolut > 0 || v.AbschlagProzent != 100; })) {
        z.Absatz(770, Tabelle, 2, 2);
        z.Text(780, Tabelle, 2, 2, "Abschlagszahlung von ");
        if (f.KritischWenn(790, Tabelle, [&] { return v.AbschlagProzent != 100; }))
            z.Text(790, Tabelle, 2, 2, std::to_string(v.AbschlagProzent) + "%");
        z.Fett(800, 2, 2, true);
        z.Absatz(810, Tabelle, 2, 4);
        z.Betrag(820, Tabelle, 2, 4, [&] { return NettoAbschlag; });
        z.Fett(830, 2, 4, false);
    }

    PlätzeFüllen(f, 840, Plätze,
                 {{ad::PlatzNetto, NettoAbschlag},
                  {ad::PlatzMwSt, MwStGesamt},
                  {ad::PlatzBrutto, NettoAbschlag + MwStGesamt}});
    PlätzeFüllen(f, 860, Plätze, {{ad::PlatzAuslagen, NettoAbschlag - NettoSteuerpflichtig}});

    // Final invoice: the job's instalment invoices are listed below the sum table and deducted.
    double RestNetto = 0, RestMwSt = 0, RestBrutto = 0, BruttoRegelsatz = 0;
    f.Kritisch(900, Abzug, [&] { RestNetto = NettoAbschlag; });
    f.Kritisch(910, Abzug, [&] { RestMwSt = MwStGesamt; });
    f.Kritisch(920, Abzug, [&] { RestBrutto = NettoAbschlag + MwStGesamt; });
    bool schlussblock = false;
    int32_t m = 0;
    ComPtr<dao::Recordset> rs;
    if (s.Rechnung) {
        if (f.KritischWenn(930, Art, [&] { return CDbl(s.Rechnung->Fields("Rechnungsart").Value()) == 4; })) {
            f.Kritisch(940, Frühere, [&] {
                rs = Objekt(s.NeueAbfrage)
                         .OpenRecordset("SELECT * FROM Rechnung WHERE ID_Auftragsnummer = ? AND Rechnungsart = 5",
                                        dao::Parameter{s.Rechnung->Fields("ID_Auftragsnummer").Value()},
                                        dao::dbOpenDynaset);
            });
            // A query that failed, or whose emptiness cannot be told, counts as no earlier invoice.
            schlussblock = rs && f.KritischWert(950, Frühere, [&] { return !(rs->BOF() && rs->EOF_()); }, false);
        }
        if (schlussblock) {
            f.Kritisch(960, Abzug, [&] { BruttoRegelsatz = (IntSumme(v.Mehrwertsteuersatz, 100)) * NettoAbschlag / 100; });
            f.Kritisch(970, Abzug, [&] { tab.Cell(R, 2).Range().Delete(); });
            z.Text(980, Abzug, R, 2, "Zwischensumme");
            z.Fett(990, R, 2, true);
            z.NeueZeile(1000, Abzug);
            z.NeueZeile(1010, Abzug);
            z.NeueZeile(1020, Abzug);
            z.Text(1030, Abzug, R + 3, 2, "Entgeld");
            z.Fett(1040, R + 3, 2, false);
            z.Text(1050, Abzug, R + 3, 3, "Umsatzsteuer");
            z.Text(1060, Abzug, R + 3, 4, ad::SummenKennung);
            z.Fett(1070, R + 3, 4, false);
            z.NeueZeile(1080, Abzug);
            z.Betrag(1090, Abzug, R + 4, 2, [&] { return BruttoRegelsatz - MwStGesamt; });
            z.Fett(1100, R + 4, 2, false);
            z.Betrag(1110, Abzug, R + 4, 3, [&] { return MwStGesamt; });
            z.Betrag(1120, Abzug, R + 4, 4, [&] { return BruttoRegelsatz; });
            z.Fett(1130, R + 4, 4, false);
            z.NeueZeile(1140, Abzug);
            z.Text(1150, Abzug, R + 5, 1, "abzgl. Anzahlungen");

            auto feld = [&](const char* name) { return Betragsfeld(*rs, name); };
            // The loop ends when the end of the invoices cannot be told or the next one cannot be
            // reached: listing the same invoice again and again would never end.
            while (!f.KritischWert(1160, Frühere, [&] { return rs->EOF_(); }, true)) {
                ++m;
                const int32_t r = R + 5 + m;
                z.NeueZeile(1170, Abzug);
                ComPtr<dao::Recordset> termin;
                f.Kritisch(1180, Frühere, [&] {
                    termin = Objekt(s.NeueAbfrage)
                                 .OpenRecordset("SELECT * FROM Termine WHERE ID_Rechnungsnummer = ? AND ID_Terminart = 8",
                                                dao::Parameter{rs->Fields("ID_Rechnungsnummer").Value()},
                                                dao::dbOpenDynaset);
                });
                // An invoice that cannot be read whole cannot be deducted: the message names it
                // as far as it reads, and the field that does not.
                std::string nummer, datum;
                f(1190, [&] { nummer = Verkettet(rs->Fields("Rechnungsnummer").Value()); });
                f.Kritisch(1200, NichtLesbar(nummer, ""), [&] { datum = Datumsfeld(Objekt(termin)); });
                const std::string früher = NichtLesbar(nummer, datum);
                z.Text(1210, Abzug, r, 1, "Rechnung Nr. " + nummer + (datum.empty() ? "" : " vom " + datum));
                z.Fett(1220, r, 1, false);
                z.Betrag(1230, früher, r, 2,
                         [&] { return (feld("NettoRechnung") + feld("MehrwertsteuerFreierbetrag")) / 100; });
                z.Fett(1240, r, 2, false);
                z.Betrag(1250, früher, r, 3, [&] {
                    return (feld("Brutto") - feld("NettoRechnung") - feld("MehrwertsteuerFreierbetrag")) / 100;
                });
                z.Fett(1260, r, 3, false);
                z.Betrag(1270, früher, r, 4, [&] { return feld("Brutto") / 100; });
                z.Fett(1280, r, 4, false);
                f.Kritisch(1290, früher, [&] {
                    RestNetto = RestNetto - (feld("NettoRechnung") + feld("MehrwertsteuerFreierbetrag")) / 100;
                });
                f.Kritisch(1300, früher, [&] {
                    RestMwSt =
                        RestMwSt - (feld("Brutto") - feld("NettoRechnung") - feld("MehrwertsteuerFreierbetrag")) / 100;
                });
                f.Kritisch(1310, früher, [&] { RestBrutto = RestBrutto - feld("Brutto") / 100; });
                if (!f.Kritisch(1320, Frühere, [&] { rs->MoveNext(); })) break;
            }

            const int32_t letzte = R + 6 + m;
            z.NeueZeile(1330, Abzug);
            z.Text(1340, Abzug, letzte, 1, "verbl. Restbetrag");
            z.Fett(1350, letzte, 1, true);
            z.Betrag(1360, Abzug, letzte, 2, [&] { return RestNetto; });
            z.Fett(1370, letzte, 2, true);
            z.Betrag(1380, Abzug, letzte, 3, [&] { return RestMwSt; });
            z.Fett(1390, letzte, 3, true);
            z.Betrag(1400, Abzug, letzte, 4, [&] { return RestBrutto; });
            z.Fett(1410, letzte, 4, true);
            f.Kritisch(1420, Abzug, [&] { NettoSteuerpflichtig = RestNetto; });
            f.Kritisch(1430, Abzug, [&] { MwStGesamt = RestMwSt; });
            f.Kritisch(1440, Abzug, [&] { NettoAbschlag = RestBrutto - RestMwSt; });
        }
    }

    // No borders, everything right-aligned, fixed column widths.
    auto cm = [&](float zentimeter) { return Objekt(s.WordApp).CentimetersToPoints(zentimeter); };
    f(1500, [&] { tab.Select(); });
    for (int32_t rand = word::wdBorderTop; rand >= word::wdBorderVertical; --rand)
        f(1510, [&] { Objekt(s.WordApp).Selection().Borders().Item(rand).SetLineStyle(word::wdLineStyleNone); });
    f(1520, [&] { Objekt(s.WordApp).Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphRight); });
    f(1530, [&] { tab.Columns().Item(3).SetWidth(cm(3.0f), word::wdAdjustNone); });
    f(1540, [&] { tab.Columns().Item(4).SetWidth(cm(2.5f), word::wdAdjustNone); });
    f(1550, [&] { tab.Columns().Item(1).SetWidth(cm(4.0f), word::wdAdjustNone); });
    f(1560, [&] { tab.Columns().Item(2).SetWidth(cm(8.0f), word::wdAdjustNone); });
    if (schlussblock) {
        for (int32_t r = R + 6; r <= R + 5 + m; ++r) {
            f(1570, [&] { tab.Cell(r, 1).SetWidth(cm(9.0f), word::wdAdjustNone); });
            f(1580, [&] { tab.Cell(r, 2).SetWidth(cm(3.0f), word::wdAdjustNone); });
        }
    }

    // The totals of the host's invoice row, in cents; rate in percent times ten.
    if (s.Rechnung) {
        dao::Recordset& rechnung = *s.Rechnung;
        f.Kritisch(1600, Zeile, [&] { rechnung.Edit(); });
        if (f.KritischWenn(1610, Art, [&] { return CDbl(rechnung.Fields("Rechnungsart").Value()) == 7; })) {
            f.Kritisch(1620, Zeile,
                       [&] { rechnung.Fields(Rechnungsfeld::Netto) = Variant(Cent(NettoSteuerpflichtig * -1)); });
            f.Kritisch(1630, Zeile,
                       [&] { rechnung.Fields(Rechnungsfeld::Brutto) = Variant(Cent((NettoAbschlag + MwStGesamt) * -1)); });
            f.Kritisch(1640, Zeile, [&] {
                rechnung.Fields(Rechnungsfeld::Frei) = Variant(Cent((NettoAbschlag - NettoSteuerpflichtig) * -1));
            });
        } else {
            f.Kritisch(1650, Zeile, [&] { rechnung.Fields(Rechnungsfeld::Netto) = Variant(Cent(NettoSteuerpflichtig)); });
            f.Kritisch(1660, Zeile,
                       [&] { rechnung.Fields(Rechnungsfeld::Brutto) = Variant(Cent(NettoAbschlag + MwStGesamt)); });
            f.Kritisch(1670, Zeile, [&] {
                rechnung.Fields(Rechnungsfeld::Frei) = Variant(Cent(NettoAbschlag - NettoSteuerpflichtig));
            });
        }
        f.Kritisch(1680, Zeile,
                   [&] { rechnung.Fields(Rechnungsfeld::Satz) = Variant(IntProdukt(v.Mehrwertsteuersatz, 10)); });
        f.Kritisch(1690, Zeile, [&] { rechnung.Update(dao::dbUpdateRegular, false); });
    }

    // Before the invoice counts it is read back from the document as it shows it: a total that
    // does not add up is a failed step, whatever the steps before reported.
    f.Kritisch(1695, Probe, [&] { RechnungPrüfen(Objekt(s.Doc), tab, s.Rechnung.get()); });

    // The payment-term box, then the cursor at the start of the document.
    f(1700, [&] { ZahlungsZiel(s.Doc, MitZahlungsziel); });
    f(1710, [&] {
        word::Range anfang = Objekt(s.Doc).Content();
        anfang.Collapse(word::wdCollapseStart);
        anfang.Select();
    });
}

}  // namespace flavo
