#pragma once
// What the four fee forms share, written once: the form with its grid and four buttons, the
// start-up (Form_Load), the grid's edit and key handlers, insert, delete, cancel, the OK
// sequence (where the new table goes, the end sequence), the share rule and the share line.
//
// A form derives from Gebührenformular, gives its differences as data (Formularmerkmale) and
// fills in the hooks below: its own preparations, read-back, first line, grid set-up, fee rule
// (ÜbernehmenWerte), new-line defaults (NeuWerte) and table writer. Every handler traps its
// failures under the form's name and the handler's name ("Form_Load", "CommandEnde_Click",
// "GridGebühren2_CellIsDirty", ...); a hook called from a handler gets that handler's trap, so
// what fails in it is logged under the handler and the handler goes on.
//
//   class frmKat2 : public fees::Gebührenformular {
//   public:
//       frmKat2() : Gebührenformular(Merkmale()) { Gitter.Move(360, 600, 8295, 4215); ... }
//   protected:
//       void NeuWerte() override;
//       void ÜbernehmenWerte() override;
//       bool TabelleSchreiben(Falle& f, word::Range& platz, word::Table& neu) override;
//       ...
//   };
//   fees::FormularRegistrieren<frmKat2>(1);
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/sitzung/SitzungsDaten.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Steuerelemente.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"
#include "runtime/Zeichenketten.h"

namespace flavo::fees {

// A cell format after an edit by the user: column, width and decimals of WertFormatieren.
struct Zellformat {
    int16_t Spalte = 0;
    int16_t Stellen = 0;
    int16_t Nachkomma = 0;
};

// How a form writes its share line (the forms differ in reading and printing the amounts).
enum class Anteilsart {
    Keine,              // the form has no share
    Zerlegung,          // parcel subdivision: a reference value, "0.00" in 8 characters
    Gebäude,            // building survey: shares above 0 only, WertFormatieren(A, 8, 2)
    Grenzfeststellung,  // boundary determination: a share of 0 counts as 1000, WertFormatieren(A, 8, 0)
};

// The data in which the fee forms differ.
struct Formularmerkmale {
    std::string Name;          // "frmKat1": the module text of the log
    std::string Gittername;    // "GridGebühren1": the grid control, prefix of its handlers' names
    std::string Tabellenname;  // "Flavo_HX_02_1": the table's marker
    int16_t Spalten = 5;       // grid columns
    int16_t Gebührenspalte = 5;    // the fee column, not editable
    int16_t LetzteTabSpalte = 4;   // Tab and Right in this column move on to the next line
    int16_t Anteilsspalte = 0;     // 0: no share
    std::vector<Zellformat> Formate;  // columns reformatted after an edit; other columns stay as typed
    bool NachTabEditMode = false;  // after Tab or Right has moved on: EditMode := 1
    bool NachTabSpalte1 = false;   // ... and Col := 1
    bool AbsatzAmEnde = true;      // OK with a new table appends an empty paragraph at the end of the document
    Anteilsart Anteil = Anteilsart::Keine;
    // Rows of the fee table besides the header and one per line (frmKat1: its reduction row).
    int16_t Zusatzzeilen = 0;
};

// What the failure of a step that writes the fee table means to the user. The table writers mark
// those steps critical with it: when one fails, OK puts the document back and leaves the form open.
inline const std::string Tabellenfehler = "Die Gebührentabelle konnte nicht in das Dokument geschrieben werden";

// What stands before the share in a share line ("Betrag :  €   460,17 Ihr Anteil  333/1000").
inline const std::string Anteilstext = " Ihr Anteil ";

// The share rule: a share is a whole number of thousandths of the fee; 333 and 666 stand for
// exact thirds. Any other share a gives fee / 1000 * a (divided first).
double Anteilsregel(double gebühr, int16_t anteil);
// With a reference value other than 1000 there are no special cases: fee / bezug * anteil
// (raises 11 for a reference value of 0). A reference value of 1000 is the rule above.
double Anteilsregel(double gebühr, int16_t anteil, double bezug);

// The revision number the forms show after "V ".
std::string Revision();

class Gebührenformular : public ui::Form {
    Formularmerkmale m_;  // first: the controls are named from it

public:
    explicit Gebührenformular(Formularmerkmale merkmale);
    ~Gebührenformular() override;

    const Formularmerkmale& Merkmale() const { return m_; }

    // The event handlers (wired to the controls; public so a test can call them directly).
    void Gitter_CellIsDirty(int16_t& flag);
    void Gitter_KeyDown(int16_t& KeyCode, int16_t& Shift);
    void Commandneu_Click();
    void CommandLöschen_Click();
    void CommandAbbruch_Click();
    void CommandEnde_Click();

    // The most lines the form takes: as many as its fee table can hold. Inserting and importing
    // stop there.
    int32_t Zeilengrenze() const;
    // Tells the user that the form is full ("... höchstens n Zeilen ...") and why, with `zusatz`.
    static void ZeilengrenzeMelden(int32_t grenze, const std::string& zusatz);

    // The fee table found in the document when the form loaded, or none.
    const std::optional<word::Table>& WordTabelle() const { return wordTabelle_; }

    // The controls every fee form has. The form places them (Move) in its constructor.
    ui::Label Label1;
    ui::Label lblVersion;
    ui::Grid Gitter;
    ui::CommandButton CommandNeu;
    ui::CommandButton CommandLöschen;
    ui::CommandButton CommandAbbruch;
    ui::CommandButton CommandEnde;

protected:
    // --- Hooks. ---
    // Fills the current row with the defaults of a new line. Traps its own failures.
    virtual void NeuWerte() = 0;
    // Recomputes the current row by the fee rule. Traps its own failures.
    virtual void ÜbernehmenWerte() = 0;
    // Form_Load step 4: the form's own preparations (after the button pictures; frmKat1 sets
    // its reference value and reduction box and its own button pictures here).
    virtual void Vorbereiten(Falle& f) { (void)f; }
    // Form_Load step 7 with a found table: rebuilds the grid from it.
    virtual void TabelleLesen(Falle& f, word::Table& tabelle) {
        (void)f;
        (void)tabelle;
    }
    // Form_Load step 7 without a table, after Rows := 1, Cols := Spalten, Row := 1: the form's
    // first-line steps. Default: NeuWerte.
    virtual void ErsteZeile(Falle& f);
    // Form_Load step 8: headers, row heights, widths, alignment, the read-only fee column, the
    // current cell, in the form's own order.
    virtual void GitterEinrichten(Falle& f) { (void)f; }
    // After a row was inserted or appended (the current row is the new one), before NeuWerte.
    virtual void ZeileEingefügt() {}
    // After grid row `zeile` was deleted.
    virtual void ZeileGelöscht(int32_t zeile) { (void)zeile; }
    // After the selected lines were deleted.
    virtual void NachLöschen() {}
    // Before OK, insert and delete act, whatever way their button was pressed (mouse, access key,
    // Return): what the user is still entering goes into the grid. Default: the grid's pending
    // edit is committed (EndEdit), which recomputes its line.
    virtual void EingabeAbschließen();
    // OK step 2. Default: EingabeAbschließen.
    virtual void OkBeginn(Falle& f);
    // OK step 4: adds the table at `platz` (Tables.Add), fills and formats it, with the share
    // lines (AnteilszeileSchreiben). Returns false when the handler has ended here (the form
    // has unloaded itself); `neu` is the new table otherwise.
    virtual bool TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) = 0;
    // OK step 6. Default: BookmarkSetzen(new table, table name), then SummeBilden(Zahlungsziel).
    virtual void Endsequenz(Falle& f, std::optional<word::Table>& neu);
    // Around an OK that was taken back: the form keeps what it holds of the document before the
    // OK changes it (OkBegonnen) and takes it up again once the document is back (OkZurückgenommen).
    virtual void OkBegonnen() {}
    virtual void OkZurückgenommen() {}
    // The reference value of the shares as its text (frmKat1: the box's text). Default "1000".
    virtual std::string Bezugswert() const { return "1000"; }

    // --- Helpers for the forms. ---
    // OK step 3: the place of the new table (in place of WordTabelle, before the last "wynStart",
    // or at the end of the document). Statement numbers from `zeile` on.
    word::Range TabellenPlatz(Falle& f, int32_t zeile);
    // The share line of grid row `r` in Word cell (r + 1, 1), when the row's share asks for one,
    // in the form's Anteilsart. Statement numbers from `zeile` on.
    void AnteilszeileSchreiben(Falle& f, int32_t zeile, word::Table& tabelle, int32_t r);
    // The language's Left next to the form's own Left (its position in twips), so a form's
    // code can cut text without naming the namespace.
    using ui::Form::Left;
    static std::string Left(const std::string& s, int32_t n) { return flavo::Left(s, n); }
    // The document and the application of the job.
    word::Document& Doc() const;
    word::Application& WordApp() const;

    void Form_Load() override;

private:
    std::optional<word::Table> wordTabelle_;
};

// Registers form class F for Show's index: one instance of F for the component, created on first
// use and made afresh when it was unloaded; showing an open form only brings it forward.
template <class F>
F& Standardinstanz(bool neu = false) {
    static std::unique_ptr<F> form;
    if (!form || (neu && !form->Loaded())) form = std::make_unique<F>();
    return *form;
}
template <class F>
void FormularRegistrieren(int16_t index) {
    RegistriereFormular(index, [] { Standardinstanz<F>(true).Show(0); });
}

}  // namespace flavo::fees
