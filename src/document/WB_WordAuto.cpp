#include "document/WB_WordAuto.h"

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_frmTabelle.h"
#include "platform/ui/Grundlagen.h"
#include "runtime/Arithmetik.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo {

namespace {

const char* const Modul = "WB_WordAuto";

int16_t tabellenNr = 0;

word::Document& Dok() {
    if (!Sitzung().Doc) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    return *Sitzung().Doc;
}

word::Application& App() {
    if (!Sitzung().WordApp) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    return *Sitzung().WordApp;
}

// A table position as the 16-bit value TabellenNr holds.
int16_t AlsPosition(int32_t p) {
    if (p < INT16_MIN || p > INT16_MAX) throw Laufzeitfehler(fehler::Ueberlauf);
    return static_cast<int16_t>(p);
}

std::optional<word::Table> Weitersuchen(Falle& f, const std::string& Marke) {
    // 100: without a table chosen before there is nothing to continue from.
    if (tabellenNr == 0) return std::nullopt;
    int32_t anzahl = 0;
    f(110, [&] { anzahl = Dok().Tables().Count(); });
    for (int32_t i = tabellenNr; i <= anzahl; ++i) {
        word::Table tabelle;
        if (!f(120, [&] { tabelle = Dok().Tables().Item(i); })) continue;
        std::optional<std::string> besitzer;
        f(130, [&] { besitzer = Abrechnungsdokument::Besitzer(tabelle); });
        if (!besitzer) continue;
        if (Abrechnungsdokument::IstMarke(*besitzer, Marke)) return tabelle;  // 140
        // 150: the search does not run on into another component's tables; one standing at the
        // starting position itself does not stop it.
        if (Abrechnungsdokument::IstMarke(*besitzer, Abrechnungsdokument::MarkeFremdeKosten) && i > tabellenNr)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<word::Table> Auswählen(Falle& f, const std::string& Marke) {
    int16_t n = 0;
    f(200, [&] { n = Abrechnungsdokument::MarkenZählen(Dok(), Marke); });

    // The cursor table is offered when the selection stands in a table that has no comment.
    bool c = false;
    word::Table cursorTabelle;
    f(210, [&] {
        word::Tables tabellen = App().Selection().Tables();
        if (tabellen.Count() > 0) {
            word::Table t = tabellen.Item(1);
            if (t.Range().Comments().Count() == 0) {
                cursorTabelle = t;
                c = true;
            }
        }
    });
    if (n == 0 && !c) return std::nullopt;  // 220

    G_frmTabelle* frm = nullptr;
    f(230, [&] { frm = &G_frmTabelle::Instanz(); });
    if (!frm) return std::nullopt;
    f(240, [&] { frm->Load(); });
    // More than five markers: the options beyond the fifth do not exist; each failure is
    // logged and the five that exist are offered.
    for (int32_t i = 0; i <= n - 1; ++i) f(250, [&] { frm->optTabelle(i).Enabled(true); });
    for (int32_t i = n; i <= 4; ++i) f(260, [&] { frm->optTabelle(i).Enabled(false); });
    f(270, [&] { frm->optAktTabelle.Enabled(c); });
    f(280, [&] { frm->optNeu.Enabled(true); });
    f(290, [&] { frm->Show(ui::vbModal); });

    // Closed with the window's close button, the dialog was unloaded: reading its options loads
    // it again, and its Form_Load chooses a new table.
    f(300, [&] {
        if (!frm->Loaded()) frm->Load();
    });

    bool aktuell = false, neu = false;
    f(310, [&] { aktuell = frm->optAktTabelle.Value(); });
    f(320, [&] { neu = frm->optNeu.Value(); });
    if (aktuell) {
        // Chosen in an earlier use but not offered now (the cursor is outside a table, or in a
        // table with comments, perhaps another form's): no table, so nothing that is not this
        // form's is ever replaced.
        if (!c) return std::nullopt;
        int32_t k = 1;
        f(330, [&] {
            for (const word::Table& t : Dok().Tables().Alle()) {
                if (t == cursorTabelle) break;
                ++k;
            }
        });
        f(340, [&] { tabellenNr = AlsPosition(k); });
        return cursorTabelle;
    }
    if (neu) {
        tabellenNr = 0;  // 350
        return std::nullopt;
    }

    // The first of options 1 to 4 that is chosen, else the fifth (also when none is).
    int32_t w = 5;
    for (int32_t i = 0; i <= 3; ++i) {
        bool gewählt = false;
        f(360, [&] { gewählt = frm->optTabelle(i).Value(); });
        if (gewählt) {
            w = i + 1;
            break;
        }
    }
    std::vector<word::Table> tabellen;
    f(370, [&] { tabellen = Dok().Tables().Alle(); });
    int32_t m = 1;
    for (size_t p = 1; p <= tabellen.size(); ++p) {
        bool treffer = false;
        f(380, [&] { treffer = Abrechnungsdokument::GehörtZu(tabellen[p - 1], Marke); });
        if (!treffer) continue;
        if (m == w) {
            std::optional<word::Table> ergebnis;
            f(390, [&] {
                tabellenNr = AlsPosition(static_cast<int32_t>(p));
                ergebnis = tabellen[p - 1];
            });
            return ergebnis;
        }
        ++m;
    }
    return std::nullopt;
}

}  // namespace

std::optional<word::Table> TabelleErmitteln(std::string Marke, bool Fortsetzen) {
    Falle f{Modul, "TabelleErmitteln"};
    if (Fortsetzen) return Weitersuchen(f, Marke);
    return Auswählen(f, Marke);
}

void BookmarkSetzen(word::Table Tabelle, std::string Marke) {
    Falle f{Modul, "BookmarkSetzen"};
    f(100, [&] { Tabelle.Cell(1, Abrechnungsdokument::Betragsspalte).Select(); });
    word::Range r;
    f(110, [&] {
        r = Tabelle.Cell(1, Abrechnungsdokument::Betragsspalte).Range();
        r.Collapse(word::wdCollapseEnd);
    });
    // The comment goes over the selection, the whole cell (1,5); r only lends its collection.
    // Without the cell, r is Nothing and no comment is added anywhere.
    f(120, [&] {
        if (!Sitzung().Doc) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
        ComPtr<word::Application> app = Sitzung().Doc->Application();
        if (!app) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
        r.Comments().Add(app->Selection().Range(), Marke);
    });
    r = word::Range();  // 130
}

int16_t TabellenNr() { return tabellenNr; }
void SetzeTabellenNr(int16_t nr) { tabellenNr = nr; }

}  // namespace flavo
