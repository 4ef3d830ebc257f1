#include "fees/rahmen/Gebuehrenformular.h"

#include "document/Abrechnungsdokument.h"
#include "document/G_modSumme.h"
#include "document/Rechnungsabschluss.h"
#include "document/WB_WordAuto.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/System.h"
#include "runtime/Arithmetik.h"
#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "runtime/Objekt.h"
#include "shared/Funktionen.h"
#include "shared/G_Funktionen.h"

#ifndef FLAVO_REVISION
#define FLAVO_REVISION 0
#endif

namespace flavo::fees {

namespace {
constexpr int32_t Zeilenhöhe = 300;
constexpr int32_t NurOkMitWarnung = 48;  // the OK button and the exclamation icon
// Einfügen and Tab past the last line refuse a line beyond the limit with the same words.
const std::string KeineZeile = "Es wurde keine Zeile eingefügt.";
constexpr int32_t MdiKindMitRand = ui::WS_EX_MDICHILD | ui::WS_EX_WINDOWEDGE;  // 0x140
}  // namespace

double Anteilsregel(double gebühr, int16_t anteil) {
    if (anteil == 333) return gebühr / 3;
    if (anteil == 666) return gebühr * 2 / 3;
    return gebühr / 1000 * anteil;
}

double Anteilsregel(double gebühr, int16_t anteil, double bezug) {
    if (bezug == 1000) return Anteilsregel(gebühr, anteil);
    return Teilen(gebühr, bezug) * anteil;
}

std::string Revision() { return std::to_string(FLAVO_REVISION); }

Gebührenformular::Gebührenformular(Formularmerkmale merkmale)
    : ui::Form(merkmale.Name),
      m_(std::move(merkmale)),
      Label1(this, "Label1"),
      lblVersion(this, "lblVersion"),
      Gitter(this, m_.Gittername),
      CommandNeu(this, "CommandNeu"),
      CommandLöschen(this, "CommandLöschen"),
      CommandAbbruch(this, "CommandAbbruch"),
      CommandEnde(this, "CommandEnde") {
    BackColor(ui::Formfarbe);
    CommandNeu.Caption("&Einfügen");
    CommandLöschen.Caption("&Löschen");
    CommandAbbruch.Caption("&Abbruch");
    CommandEnde.Caption("&OK");
    Gitter.CellIsDirty = [this](int16_t& flag) { Gitter_CellIsDirty(flag); };
    Gitter.KeyDown = [this](int16_t& KeyCode, int16_t& Shift) { Gitter_KeyDown(KeyCode, Shift); };
    CommandNeu.Click = [this] { Commandneu_Click(); };
    CommandLöschen.Click = [this] { CommandLöschen_Click(); };
    CommandAbbruch.Click = [this] { CommandAbbruch_Click(); };
    CommandEnde.Click = [this] { CommandEnde_Click(); };
}

Gebührenformular::~Gebührenformular() = default;

word::Document& Gebührenformular::Doc() const {
    if (!Sitzung().Doc) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    return *Sitzung().Doc;
}

word::Application& Gebührenformular::WordApp() const {
    if (!Sitzung().WordApp) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    return *Sitzung().WordApp;
}

void Gebührenformular::Form_Load() {
    Falle f{m_.Name, "Form_Load"};
    wordTabelle_.reset();
    f(100, [&] { Icon(ui::LoadResPicture(9, ui::vbResIcon)); });
    f(110, [&] { lblVersion.Caption("V " + Revision()); });
    f(120, [&] { CommandEnde.Picture(ui::ImageListButton().ListImages("OK").Picture()); });
    f(130, [&] { CommandAbbruch.Picture(ui::ImageListButton().ListImages("Abbruch").Picture()); });
    f(140, [&] { CommandLöschen.Picture(ui::ImageListButton().ListImages("Löschen").Picture()); });
    f(150, [&] { CommandNeu.Picture(ui::ImageListButton().ListImages("Dokument").Picture()); });
    f(160, [&] { Vorbereiten(f); });
    f(170, [&] { wordTabelle_ = TabelleErmitteln(m_.Tabellenname, false); });
    f(180, [&] { ui::Screen::MousePointer(ui::vbHourglass); });
    if (wordTabelle_) {
        f(190, [&] { TabelleLesen(f, *wordTabelle_); });
    } else {
        f(200, [&] { Gitter.Rows(1); });
        f(210, [&] { Gitter.Cols(m_.Spalten); });
        f(220, [&] { Gitter.Row(1); });
        f(230, [&] { ErsteZeile(f); });
    }
    f(240, [&] { GitterEinrichten(f); });
    f(245, [&] { ui::SpaltenköpfeEinpassen(Gitter); });
    f(250, [&] { ui::Screen::MousePointer(ui::vbDefault); });
    f(260, [&] { ui::SetParent(hWnd(), Sitzung().hWndMDI); });
    f(270, [&] { ui::SetWindowLongA(hWnd(), ui::GWL_EXSTYLE, MdiKindMitRand); });
    // The form opens with its lines taking the keys, whichever control comes first in its focus
    // chain (the window shows it afterwards, and gives the keys to the control named here).
    f(280, [&] { Gitter.setFocus(Qt::OtherFocusReason); });
}

void Gebührenformular::ErsteZeile(Falle& f) {
    (void)f;
    NeuWerte();
}

void Gebührenformular::Gitter_CellIsDirty(int16_t& flag) {
    Falle f{m_.Name, m_.Gittername + "_CellIsDirty"};
    f(100, [&] {
        const int32_t spalte = Gitter.Col();
        for (const Zellformat& z : m_.Formate)
            if (z.Spalte == spalte) {
                Gitter.Text(WertFormatieren(Gitter.Text(), z.Stellen, z.Nachkomma));
                break;
            }
    });
    f(110, [&] { ÜbernehmenWerte(); });
    f(120, [&] { flag = 0; });
}

void Gebührenformular::Gitter_KeyDown(int16_t& KeyCode, int16_t& Shift) {
    Falle f{m_.Name, m_.Gittername + "_KeyDown"};
    if (!f.Wenn(100, [&] {
            return Gitter.Col() == m_.LetzteTabSpalte && Shift == 0 &&
                   (KeyCode == ui::vbKeyRight || KeyCode == ui::vbKeyTab);
        }))
        return;
    if (f.Wenn(110, [&] { return Gitter.Row() == Gitter.Rows(); })) {
        if (f.Wenn(115, [&] { return Gitter.Rows() >= Zeilengrenze(); })) {
            f(116, [&] { ZeilengrenzeMelden(Zeilengrenze(), KeineZeile); });
            f(200, [&] { KeyCode = 0; });
            return;
        }
        f(120, [&] { Gitter.InsertRow(Gitter.Row()); });
        f(130, [&] { Gitter.RowHeight(Gitter.Row(), Zeilenhöhe); });
        f(140, [&] { NeuWerte(); });
        f(150, [&] { ZeileEingefügt(); });
        f(160, [&] { ÜbernehmenWerte(); });
    } else {
        f(170, [&] { Gitter.Row(Gitter.Row() + 1); });
    }
    // Moving the cursor ends an edit: the new line is ready for typing only when the editor opens
    // in the column the cursor ends up in.
    if (m_.NachTabSpalte1) f(190, [&] { Gitter.Col(1); });
    if (m_.NachTabEditMode) f(180, [&] { Gitter.EditMode(1); });
    f(200, [&] { KeyCode = 0; });
}

int32_t Gebührenformular::Zeilengrenze() const { return word::GroessteZeilenzahl - 1 - m_.Zusatzzeilen; }

void Gebührenformular::ZeilengrenzeMelden(int32_t grenze, const std::string& zusatz) {
    MsgBox("Die Gebührentabelle im Dokument kann höchstens " + Format(grenze, "#,##0") + " Zeilen aufnehmen. " + zusatz,
           NurOkMitWarnung);
}

void Gebührenformular::Commandneu_Click() {
    Falle f{m_.Name, "Commandneu_Click"};
    f(90, [&] { EingabeAbschließen(); });
    if (f.Wenn(92, [&] { return Gitter.Rows() >= Zeilengrenze(); })) {
        f(94, [&] { ZeilengrenzeMelden(Zeilengrenze(), KeineZeile); });
        return;
    }
    f(100, [&] { Gitter.InsertRow(Gitter.Row()); });
    f(110, [&] { Gitter.RowHeight(Gitter.Row(), Zeilenhöhe); });
    f(120, [&] { ZeileEingefügt(); });
    f(130, [&] { NeuWerte(); });
}

void Gebührenformular::CommandLöschen_Click() {
    Falle f{m_.Name, "CommandLöschen_Click"};
    if (f.Wenn(100, [&] { return Gitter.Rows() < 2; })) return;
    f(105, [&] { EingabeAbschließen(); });
    int32_t antwort = 0;
    f(110, [&] { antwort = MsgBox("Zeile löschen?", 36, "", "", 0, 0, "", -2, 0, nullptr); });
    if (f.Wenn(120, [&] { return antwort != 6; })) return;
    // As many deletions as rows were selected when the user asked: a grid that goes on
    // reporting a selection (one that selects the next row, or a row that cannot be deleted)
    // must not hold the handler in its loop.
    int32_t ausgewählt = 0;
    f(130, [&] { ausgewählt = Gitter.SelectedCount(); });
    while (ausgewählt > 0 && f.Wenn(140, [&] { return Gitter.SelectedCount() > 0; })) {
        --ausgewählt;
        int32_t zeile = 0;
        if (f(150, [&] {
                zeile = Gitter.SelectedRow(1);
                Gitter.DeleteRow(zeile);
            }))
            f(160, [&] { ZeileGelöscht(zeile); });
    }
    if (f.Wenn(170, [&] { return Gitter.Rows() > 9; })) f(180, [&] { Gitter.Top(2); });
    f(190, [&] { NachLöschen(); });
}

void Gebührenformular::CommandAbbruch_Click() { Unload(); }

void Gebührenformular::EingabeAbschließen() { Gitter.EndEdit(); }

void Gebührenformular::OkBeginn(Falle& f) {
    (void)f;
    EingabeAbschließen();
}

word::Range Gebührenformular::TabellenPlatz(Falle& f, int32_t zeile) {
    word::Range platz;
    if (wordTabelle_) {
        f.Kritisch(zeile, Tabellenfehler, [&] { platz = wordTabelle_->Range(); });
        f.Kritisch(zeile + 1, Tabellenfehler, [&] { wordTabelle_->Delete(); });
        f.Kritisch(zeile + 2, Tabellenfehler, [&] { platz.Collapse(word::wdCollapseEnd); });
        wordTabelle_.reset();
    } else {
        f.Kritisch(zeile + 3, Tabellenfehler, [&] {
            platz = Abrechnungsdokument::Einfügestelle(Doc(), Abrechnungsdokument::Platzierung::Gebührentabelle, f,
                                                       zeile + 4, Tabellenfehler);
        });
    }
    return platz;
}

void Gebührenformular::Endsequenz(Falle& f, std::optional<word::Table>& neu) {
    f.Kritisch(400, Tabellenfehler, [&] { BookmarkSetzen(Objekt(neu), m_.Tabellenname); });
    f(410, [&] { SummeBilden(Sitzung().Vorgaben.Zahlungsziel); });
}

void Gebührenformular::CommandEnde_Click() {
    Falle f{m_.Name, "CommandEnde_Click"};
    f(100, [&] { ui::Screen::MousePointer(ui::vbHourglass); });
    f(110, [&] { OkBeginn(f); });
    // Only an OK that writes a new table adds the empty paragraph at the end; one that replaces
    // the form's own table leaves the end as it is, so confirming again does not grow the document.
    const bool ersetzt = wordTabelle_.has_value();
    const std::optional<word::Table> alteTabelle = wordTabelle_;
    // The document's changes and the invoice row's totals are one unit: when a step the invoice
    // depends on fails, both go back, and the form stays open with its lines for another try.
    // Without a way back the OK does not start.
    Rechnungsabschluss abschluss;
    if (!abschluss.Bereit()) {
        f(340, [&] { ui::Screen::MousePointer(ui::vbDefault); });
        f(350, [&] { MsgBox(abschluss.Hindernis(), NurOkMitWarnung); });
        return;
    }
    OkBegonnen();
    bool weiter = true;
    Abbruch grund;
    const bool gelungen = AlsEinheit(grund, [&] {
        word::Range platz = TabellenPlatz(f, 120);
        std::optional<word::Table> neu;
        f.Kritisch(200, Tabellenfehler, [&] { weiter = TabelleSchreiben(f, platz, neu); });
        if (!weiter) return;
        if (m_.AbsatzAmEnde && !ersetzt) {
            f(300, [&] {
                word::Range ende = Doc().Content();
                ende.Collapse(word::wdCollapseEnd);
                ende.InsertParagraphAfter();
            });
        }
        f(310, [&] { Endsequenz(f, neu); });
    });
    if (!gelungen) {
        const std::string meldung = abschluss.Zurücknehmen(grund);
        wordTabelle_ = alteTabelle;
        OkZurückgenommen();
        f(340, [&] { ui::Screen::MousePointer(ui::vbDefault); });
        f(350, [&] { MsgBox(meldung, NurOkMitWarnung); });
        return;
    }
    abschluss.Abschließen();
    if (!weiter) return;
    f(320, [&] { Unload(); });
    f(330, [&] { ui::Screen::MousePointer(ui::vbDefault); });
}

void Gebührenformular::AnteilszeileSchreiben(Falle& f, int32_t zeile, word::Table& tabelle, int32_t r) {
    if (m_.Anteil == Anteilsart::Keine || m_.Anteilsspalte < 1) return;
    std::string s;
    if (!f.Kritisch(zeile, Tabellenfehler, [&] { s = Gitter.CellText(r, m_.Anteilsspalte); })) return;

    auto einfügestelle = [&] {
        f.Kritisch(zeile + 2, Tabellenfehler, [&] {
            tabelle.Cell(r + 1, 1).Select();
            word::Selection sel = WordApp().Selection();
            sel.Collapse(word::wdCollapseEnd);
            sel.MoveEnd(word::wdCharacter, -1);
        });
    };
    auto betragEinfügen = [&](const std::string& betrag) {
        WordApp().Selection().InsertAfter(vbZeile + "Betrag :  € " + betrag + Anteilstext);
    };
    auto schluss = [&](const std::string& rest) {
        f.Kritisch(zeile + 4, Tabellenfehler, [&] { WordApp().Selection().InsertAfter(s + rest); });
        f(zeile + 5, [&] {
            word::Font schrift = WordApp().Selection().Font();
            schrift.SetSize(schrift.Size() - 2);
        });
    };

    switch (m_.Anteil) {
        case Anteilsart::Zerlegung: {
            const std::string bezugText = Bezugswert();
            bool schreiben = false;
            f.Kritisch(zeile + 1, Tabellenfehler, [&] {
                schreiben = s != "" && WertFormatieren(bezugText, 1, 0) != WertFormatieren(s, 1, 0);
            });
            if (!schreiben) return;
            einfügestelle();
            const double b = Val(bezugText);
            f(zeile + 3, [&] {
                const double gebühr = CVal(Gitter.CellText(r, m_.Gebührenspalte));
                // The share is read by its value as the fee rule reads it, so a share shown with a
                // thousands separator ("2.500") counts as 2500, not as 2.5.
                const double v = CVal(s);
                double a;
                if (b == 1000) {
                    if (v == 333)
                        a = gebühr * 3;
                    else if (v == 666)
                        a = gebühr * 3 / 2;
                    else
                        a = Teilen(gebühr * 1000, v);
                } else {
                    a = Teilen(gebühr * b, v);
                }
                betragEinfügen(FormatText(Format(a, "0.00"), "@@@@@@@@"));
            });
            schluss("/" + ZahlText(b));
            break;
        }
        case Anteilsart::Gebäude: {
            if (s == "1000") return;
            einfügestelle();
            f(zeile + 3, [&] {
                // By value, as the fee rule reads it: a share of "1.500" is 1500 thousandths.
                const double v = CVal(s);
                const int16_t n = CInt(Variant(v));
                if (n == 333 || n == 666 || n > 0) {
                    const double gebühr = CVal(Gitter.CellText(r, m_.Gebührenspalte));
                    double a;
                    if (n == 333)
                        a = gebühr * 3;
                    else if (n == 666)
                        a = gebühr * 3 / 2;
                    else
                        a = Teilen(gebühr * 1000, v);
                    betragEinfügen(WertFormatieren(ZahlText(a), 8, 2));
                }
            });
            schluss("/1000");
            break;
        }
        case Anteilsart::Grenzfeststellung: {
            if (s == "1000") return;
            einfügestelle();
            // The share as the fee rule read it (a share typed "1.000" is the whole fee, not one
            // thousandth of it). A fee text the locale cannot read (a line never computed) is
            // logged and states a full fee of 0: the line itself is still written, so the share
            // comes back from it.
            double a = 0;
            f(zeile + 3, [&] {
                const int16_t n = CInt(Variant(CVal(s)));
                const double gebühr = CDbl(Variant(Gitter.CellText(r, m_.Gebührenspalte)));
                if (n == 333)
                    a = gebühr * 3;
                else if (n == 666)
                    a = gebühr * 3 / 2;
                else if (n == 0)
                    a = gebühr * 1000 / 1000;
                else
                    a = gebühr * 1000 / n;
            });
            f(zeile + 3, [&] { betragEinfügen(WertFormatieren(ZahlText(a), 8, 0)); });
            schluss("/1000");
            break;
        }
        case Anteilsart::Keine:
            break;
    }
}

}  // namespace flavo::fees
