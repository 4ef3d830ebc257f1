/*
 * Wraps one OK of a fee form so the document and the invoice row can be put back together. The
 * constructor sets a checkpoint in Sitzung().Doc, then copies the four total fields of
 * Sitzung().Rechnung. If either step fails, Hindernis is set and no checkpoint is left open.
 * Afterwards, Abschließen drops the checkpoint, and Zurücknehmen returns to it and rewrites any
 * totals that changed. The destructor drops a checkpoint that is still open, keeping the changes.
 */
#include "document/Rechnungsabschluss.h"

#include "component/sitzung/SitzungsDaten.h"
#include "document/G_modSumme.h"
#include "document/Rechnungsprobe.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"
#include "runtime/Zeichenketten.h"

namespace flavo {

namespace {
// Same order as the fields written back, so index i of summen_ pairs with field i in both loops.
constexpr const auto& Summenfelder = Rechnungsfeld::Alle;
const std::string Modul = "GebührenTabelle";

std::string MitFehler(const AktuellerFehler& e) { return e.Beschreibung + " (Fehler " + std::to_string(e.Nummer) + ")"; }
}  // namespace

Rechnungsabschluss::Rechnungsabschluss() {
    auto& s = Sitzung();
    Falle f{Modul, "Rechnungsabschluss"};
    const std::string nicht = " Das OK wurde nicht begonnen; das Dokument und die Rechnungszeile sind unverändert.";
    if (s.Doc) {
        // The trap's result is false when the step raised an error; LetzterFehler then describes
        // that error for the message.
        offen_ = f(100, [&] { s.Doc->SicherungspunktSetzen(); });
        if (!offen_)
            hindernis_ = "Der Stand des Dokuments vor dem OK lässt sich nicht sichern: " + MitFehler(f.LetzterFehler()) +
                         "." + nicht;
    }
    // Skipped once the checkpoint failed, since the OK will not start in that case.
    if (s.Rechnung && hindernis_.empty()) {
        const bool gelesen = f(110, [&] {
            std::vector<Variant> werte;
            for (const char* feld : Summenfelder) werte.push_back(s.Rechnung->Fields(feld).Value());
            summen_ = std::move(werte);
        });
        if (!gelesen) {
            hindernis_ = "Die Summen der Rechnungszeile lassen sich nicht lesen, also nach einem misslungenen OK auch "
                         "nicht zurückschreiben: " +
                         MitFehler(f.LetzterFehler()) + "." + nicht;
            // Drops the checkpoint just set, so a unit that is not ready leaves none open behind
            // it.
            if (offen_) Abschließen();
        }
    }
}

Rechnungsabschluss::~Rechnungsabschluss() {
    if (offen_) Abschließen();
}

void Rechnungsabschluss::Abschließen() {
    auto& s = Sitzung();
    // Cleared before discarding, so a discard that fails is not tried again by the destructor.
    offen_ = false;
    if (s.Doc) Falle{Modul, "Rechnungsabschluss"}(200, [&] { s.Doc->SicherungspunktVerwerfen(); });
}

std::string Rechnungsabschluss::Zurücknehmen(const Abbruch& grund) {
    auto& s = Sitzung();
    Falle f{Modul, "Rechnungsabschluss"};
    std::string rest;
    // Without a document there is nothing to put back.
    bool dokumentZurück = true;
    // A unit already closed or never checkpointed counts as not put back, as does a failed return
    // to the checkpoint. Without a document the flag stays true.
    if (s.Doc && (!offen_ || !f(300, [&] { s.Doc->ZumSicherungspunkt(); }))) {
        dokumentZurück = false;
        rest += "Das Dokument konnte nicht auf den Stand vor dem OK zurückgesetzt werden; es enthält womöglich einen "
                "Teil des OK und gilt als geändert.";
    }
    // From here on, the destructor leaves the document alone.
    offen_ = false;
    if (s.Rechnung && summen_) {
        dao::Recordset& rs = *s.Rechnung;
        // An Update that failed leaves the set in edit mode; one that wrote is undone by writing
        // the old totals back.
        bool zurück = f(310, [&] {
            if (rs.EditMode() != 0) rs.CancelUpdate();
            bool geschrieben = false;
            for (size_t i = 0; i < Summenfelder.size(); ++i)
                geschrieben = geschrieben || !(rs.Fields(Summenfelder[i]).Value() == (*summen_)[i]);
            // All four fields still match the saved totals, so the OK never wrote them and the row
            // is not edited.
            if (!geschrieben) return;
            rs.Edit();
            for (size_t i = 0; i < Summenfelder.size(); ++i) rs.Fields(Summenfelder[i]) = (*summen_)[i];
            rs.Update(dao::dbUpdateRegular, false);
        });
        if (!zurück) {
            // Even after a failed write-back, no pending edit is left on the set.
            f(320, [&] {
                if (rs.EditMode() != 0) rs.CancelUpdate();
            });
            rest += std::string(rest.empty() ? "" : " ") +
                    "Die Rechnungszeile in der Datenbank konnte nicht auf ihre alten Summen zurückgesetzt werden; "
                    "sie enthält womöglich schon die neuen.";
        }
    }

    // Every message opens with what failed, taken from the Abbruch, before any advice.
    std::string meldung = grund.Was + ": " + grund.Beschreibung + " (Fehler " + std::to_string(grund.Nummer) + ").";
    if (!rest.empty()) {
        meldung += vbCrLf + vbCrLf + rest;
        // A document that could not be reset outweighs the row, so the advice to reopen it comes
        // first.
        if (!dokumentZurück)
            return meldung + " Schließen Sie das Dokument ohne zu speichern und öffnen Sie es neu, bevor Sie das "
                             "Formular noch einmal bestätigen.";
        return meldung + " Bitte prüfen Sie die Rechnungszeile, bevor Sie noch einmal OK wählen.";
    }
    meldung += vbCrLf + vbCrLf +
               "Es wurde nichts geändert: das Dokument und die Rechnungszeile sind wie vor dem OK, die Zeilen des "
               "Formulars bleiben erhalten. ";
    // What to do: another OK only where one can succeed.
    if (grund.Nummer == dao::fehler::DatenGeändert && s.Rechnung) {
        // The row was changed by someone else since it was read: its next Update can only
        // succeed once it is read again.
        if (f(330, [&] { s.Rechnung->Requery(); }))
            return meldung + "Die Rechnungszeile wurde inzwischen von einem anderen Benutzer geändert und ist jetzt neu "
                             "gelesen; wählen Sie noch einmal OK, um die Summen in sie zu schreiben.";
        return meldung + "Die Rechnungszeile wurde inzwischen von einem anderen Benutzer geändert und lässt sich nicht "
                         "neu lesen (" + MitFehler(f.LetzterFehler()) + "). Schließen Sie das Formular mit Abbruch "
                         "und öffnen Sie es neu.";
    }
    if (grund.Nummer == dao::fehler::DateiNichtGefunden)
        return meldung + "Die Datenbankdatei ist nicht mehr dort, wo sie geöffnet wurde. Stellen Sie sie wieder her und "
                         "wählen Sie dann noch einmal OK.";
    // The same amounts would fail the check again, so no retry is suggested here.
    if (grund.Nummer == RechnungGehtNichtAuf)
        return meldung + "Ein weiteres OK rechnet ebenso; bitte prüfen Sie die Beträge der Tabellen im Dokument.";
    return meldung + "Bitte beheben Sie die Ursache und wählen Sie noch einmal OK.";
}

}  // namespace flavo
