// The parcel data import of the parcel-subdivision form: one grid line per row of the active
// worksheet of a cadastre-register workbook (parcel, area, land value, share), then every line
// priced anew.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <chrono>

#include "fees/kat1/frmKat1.h"
#include "platform/excel/Excel.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/Grid.h"
#include "platform/ui/System.h"
#include "runtime/Falle.h"
#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "shared/G_Funktionen.h"

namespace flavo::fees {

namespace {

constexpr int32_t Zeilenhöhe = 300;
constexpr std::chrono::milliseconds Meldungstakt{20};

// The file-open dialog of the hidden icon form: one for the component, so it keeps the file
// name from one import to the next (a cancelled dialog leaves the last one in place).
ui::CommonDialog& CommonDialogEinstellungen() {
    static ui::CommonDialog dialog;
    return dialog;
}

// Shows the dialog; false when the user cancelled it. Its CancelError makes a cancel raise
// cdlCancel, told apart here; any other failure goes on to the caller's trap.
bool DateiGewählt(ui::CommonDialog& dialog) {
    try {
        dialog.ShowOpen();
        return true;
    } catch (const Laufzeitfehler& e) {
        if (e.Nummer() != ui::cdlCancel) throw;
        return false;
    }
}

// The workbook of the running import: set while the import runs, closed and cleared at its end.
ComPtr<excel::Workbook>& ExcelMappe() {
    static ComPtr<excel::Workbook> mappe;
    return mappe;
}

excel::Workbook& Mappe() {
    if (!ExcelMappe()) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    return *ExcelMappe();
}

// Empty, or equal to the empty text; a number is never empty.
bool Leer(const Variant& v) { return v.IstEmpty() || (v.IstText() && v.Text().empty()); }

void Meldung(const std::string& text) { MsgBox(text, 0, "", "", 0, 0, "", -2, 0, nullptr); }

// While the import lets window messages run, the form takes no input and refuses to close, so
// no command can close or rebuild it, or start a second import, in the middle of one. The grid
// fills as one batch and is not repainted until the import ends: laying out and painting a grid
// that grows by a line per row costs more the longer it gets, which would make a long import
// slow beyond measure.
class Importsperre : public QObject {
public:
    Importsperre(QWidget& form, ui::Grid& gitter) : form_(&form), gitter_(&gitter), warAktiv_(form.isEnabled()) {
        form.installEventFilter(this);
        form.setEnabled(false);
        gitter.StapelBeginnen();
    }
    ~Importsperre() override {
        if (gitter_) gitter_->StapelBeenden();
        if (!form_) return;
        form_->removeEventFilter(this);
        form_->setEnabled(warAktiv_);
    }
    Importsperre(const Importsperre&) = delete;
    Importsperre& operator=(const Importsperre&) = delete;

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if (objekt == form_ && ereignis->type() == QEvent::Close) {
            ereignis->ignore();
            return true;
        }
        return QObject::eventFilter(objekt, ereignis);
    }

private:
    QPointer<QWidget> form_;
    QPointer<ui::Grid> gitter_;
    bool warAktiv_;
};

}  // namespace

void frmKat1::cmdImport_Click() {
    ui::CommonDialog& dialog = CommonDialogEinstellungen();
    ComPtr<excel::Application> excel = excel::Application::Global();

    // Opening the workbook and its sheet: a failure is told to the user, never logged.
    Falle still{Merkmale().Name, "cmdImport_Click", Falle::Art::Still};
    still(100, [&] { dialog.Filter = "Excel Daten (*.xls;*.xlsx)|*.xls;*.xlsx|Alle Dateien (*.*)|*.*"; });
    still(110, [&] { dialog.DialogTitle = "Datei mit ALB Daten auswählen"; });
    still(120, [&] { dialog.InitDir = KomponentenOrdner().string(); });
    still(125, [&] { dialog.CancelError = true; });
    bool gewählt = true;
    still(130, [&] { gewählt = DateiGewählt(dialog); });
    // A cancel ends the import: the dialog still holds the last file's name, and importing that
    // again would add lines the user did not ask for.
    if (!gewählt) return;
    still(140, [&] { ExcelMappe() = excel->Workbooks().Open(dialog.FileName); });
    if (still.Fehler() > 0) {
        Meldung("File '" + dialog.FileName + "' konnte nicht geöffnet werden");
        // A workbook that did open is not left open behind a failed dialog step.
        if (ExcelMappe()) still(150, [&] { Mappe().Close(); });
        ExcelMappe().reset();
        return;
    }

    ComPtr<excel::Worksheet> blatt;
    if (!still(160, [&] { blatt = excel->Worksheets(Mappe().ActiveSheet()->Name()); }) || !blatt) {
        Meldung("Tabellenblatt konnte nicht geöffnet werden");
        still(170, [&] { Mappe().Close(); });
        ExcelMappe().reset();
        return;
    }
    auto zelle = [&](int16_t zeile, int32_t spalte) { return blatt->Cells(zeile, spalte).Value(); };

    Falle f{Merkmale().Name, "cmdImport_Click"};
    const int32_t grenze = Zeilengrenze();
    int32_t übrig = 0;
    {
        Importsperre sperre(*this, Gitter);
        // The row counter is 16-bit, as in the sheet rows it can name (2 to 32767).
        int16_t i = 2;
        bool weiter = true;
        // The first row lets the messages run at once, those already waiting included.
        auto letzteMeldungen = std::chrono::steady_clock::now() - Meldungstakt;
        // A full form takes no more rows: the rest of the sheet, up to its first empty row, is
        // counted for the user instead.
        while (weiter) {
            if (f.Wenn(190, [&] { return Gitter.Rows() >= grenze; })) {
                f(195, [&] {
                    int32_t z = i;
                    do ++übrig;
                    while (!Leer(blatt->Cells(++z, 1).Value()));
                });
                break;
            }
            f(200, [&] { Gitter.InsertRow(Gitter.Row()); });
            f(210, [&] { Gitter.RowHeight(Gitter.Row(), Zeilenhöhe); });
            f(220, [&] { ZeileEingefügt(); });
            f(230, [&] { Gitter.Col(1); });
            f(240, [&] { Gitter.Text(zelle(i, 1)); });
            f(250, [&] { Gitter.Col(2); });
            f(260, [&] { Gitter.Text(zelle(i, 2)); });
            f(270, [&] { Gitter.Col(3); });
            f(280, [&] { Gitter.Text(zelle(i, 3)); });
            f(290, [&] { Gitter.Col(4); });
            if (f.Wenn(300, [&] { return Leer(zelle(i, 4)); }))
                f(310, [&] { Gitter.Text(Variant("1000")); });
            else
                f(320, [&] { Gitter.Text(zelle(i, 4)); });
            // After row 32767 the counter overflows: the failure is logged and ends the import,
            // where going on would read row 32767 again and again without end.
            if (!f(330, [&] { i = CInt(Variant(static_cast<int32_t>(i) + 1)); })) break;
            // Window messages run between the rows, but not after every row: asking the event
            // loop costs more than a row, and every few milliseconds keeps the window alive.
            f(340, [&] {
                const auto jetzt = std::chrono::steady_clock::now();
                if (jetzt - letzteMeldungen >= Meldungstakt) {
                    letzteMeldungen = jetzt;
                    ui::DoEvents();
                }
            });
            // A failing test ends the repetition.
            weiter = false;
            f(350, [&] { weiter = !Leer(zelle(i, 1)); });
        }
        f(400, [&] { blatt.reset(); });
        f(410, [&] { Mappe().Close(); });
        ExcelMappe().reset();
        f(420, [&] { cmdRefresh_Click(); });
    }
    if (übrig > 0)
        f(430, [&] {
            ZeilengrenzeMelden(grenze, Format(übrig, "#,##0") + (übrig == 1 ? " Zeile" : " Zeilen") +
                                           " der Datei wurde" + (übrig == 1 ? "" : "n") + " nicht übernommen.");
        });
}

}  // namespace flavo::fees
