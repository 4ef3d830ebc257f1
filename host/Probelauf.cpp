/*
 * Drives the main window the way a clerk would, to check the fee forms from start to end. For each
 * of the four categories it triggers the menu entry, waits for the form's grid, types the prepared
 * lines with simulated clicks and keys, checks that every row has a fee, and closes with
 * CommandEnde. It then reopens the first form and compares its row count, cancels it, saves with
 * Ctrl+S, and optionally converts the document to PDF. A 200 ms timer answers modal dialogs
 * meanwhile. Every deviation, including new log entries, is collected in Probelaufergebnis.Fehler
 * instead of stopping the run.
 */
#include "Probelauf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <fstream>
#include <functional>
#include <sstream>

#include "Hauptfenster.h"
#include "shared/Fehlerprotokoll.h"

namespace fs = std::filesystem;

namespace flavo::host {

namespace {

// What the clerk types into one line: grid column (1-based) and text.
struct Eingabe {
    int Spalte;
    const char* Text;
};
using Zeile = std::vector<Eingabe>;

// The lines of each category, in the order of the menu: amounts, shares, the item of the
// boundary survey.
struct Formulareingabe {
    int Gebührenspalte;  // the column that shows the computed fee
    std::vector<Zeile> Zeilen;
};
// kategorie must lie in 0 .. 3, in the same order as Hauptfenster::Kategorien; the table is built
// once on first use.
const Formulareingabe& Eingaben(int kategorie) {
    static const Formulareingabe eingaben[4] = {
        // Parcel subdivision: area, value per m², share of 1000.
        {5, {{{2, "450"}, {3, "120"}, {4, "1000"}}, {{2, "380"}, {3, "95"}, {4, "500"}}, {{2, "620"}, {3, "80"}, {4, "333"}}}},
        // Building survey: building costs, parts, share, description.
        {5, {{{2, "250000"}, {3, "1"}, {4, "1000"}, {6, "Wohnhaus"}}, {{2, "38000"}, {3, "1"}, {4, "500"}, {6, "Garage"}}}},
        // Boundary survey: the schedule item, parcels, new boundary length, axis.
        {8, {{{2, "4.1.2"}, {3, "3"}, {4, "250"}, {5, "100"}}, {{2, "4.1.3"}, {3, "2"}, {4, "120"}, {5, "60"}}}},
        // Boundary determination: points, reduction, value per m², share.
        {6, {{{2, "4"}, {4, "120"}, {5, "1000"}}, {{2, "6"}, {3, "20"}, {4, "95"}, {5, "500"}}}},
    };
    return eingaben[kategorie];
}

// Processes events for at least ms milliseconds, sleeping 5 ms between rounds, so deferred work
// such as the host's zero-timer FormGeschlossen gets to run. The do-while makes one pass even when
// ms is 0.
void Ereignisse(int ms = 30) {
    QDeadlineTimer bis(ms);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    } while (!bis.hasExpired());
}

// Returns true at once, without processing events, when the condition already holds; otherwise it
// polls every 10 ms and returns false once ms (10 s by default) have passed.
bool Warten(const std::function<bool()>& bedingung, int ms = 10000) {
    QDeadlineTimer bis(ms);
    while (!bedingung()) {
        if (bis.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// The key goes where the keyboard's would go: to the widget that has the focus.
QWidget* Fokus(QWidget* sonst) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : sonst;
}

// A point of (0, 0) counts as none and clicks the widget's centre; each click is followed by 30 ms
// of event processing.
void Klicken(QWidget* w, QPoint wo = {}) {
    QTest::mouseClick(w, Qt::LeftButton, {}, wo.isNull() ? w->rect().center() : wo);
    Ereignisse();
}

// One run over one window: the result collects errors, screenshots and file paths, and kategorie_
// prefixes every error with the current step.
class Lauf {
public:
    Lauf(Hauptfenster& fenster, const fs::path& ausgabe) : fenster_(fenster), ausgabe_(ausgabe) {}

    Probelaufergebnis Ausführen();

private:
    void Fehler(const std::string& text) { ergebnis_.Fehler.push_back(text); }
    QWidget* FormularÖffnen(int kategorie);
    bool ZeileEingeben(QWidget* form, QTableWidget* gitter, int zeile, const Zeile& eingaben);
    bool Schließen(QWidget* form, const char* knopf);
    void Bildschirmfoto(const std::string& name);
    void Pdf();
    // Answers the dialogs that open on their own while the run waits in them.
    void DialogeBeantworten();

    Hauptfenster& fenster_;
    fs::path ausgabe_;
    Probelaufergebnis ergebnis_;
    std::string kategorie_;
};

// Among the menus' actions the one whose text equals MenüText(kategorie) is looked for; the last
// match wins.
QWidget* Lauf::FormularÖffnen(int kategorie) {
    kategorie_ = Hauptfenster::Kategorien[kategorie];
    QAction* aktion = nullptr;
    for (QAction* menü : fenster_.menuBar()->actions())
        if (menü->menu())
            for (QAction* a : menü->menu()->actions())
                if (a->text() == Hauptfenster::MenüText(kategorie)) aktion = a;
    if (!aktion) {
        Fehler(kategorie_ + ": kein Eintrag im Menü Gebühren");
        return nullptr;
    }
    aktion->trigger();
    QWidget* form = nullptr;
    // The form counts as open once a visible sub-window holds a widget that contains a
    // QTableWidget; if several do, the last one in subWindowList is taken.
    Warten([&] {
        for (QMdiSubWindow* sub : fenster_.MdiBereich()->subWindowList())
            if (sub->isVisible() && sub->widget() && sub->widget()->findChild<QTableWidget*>()) form = sub->widget();
        return form != nullptr;
    });
    if (!form) Fehler(kategorie_ + ": das Formular ist nicht erschienen");
    Ereignisse(100);
    return form;
}

// zeile is 1-based. It returns false only when a needed row could not be created, which ends that
// category's lines; cells left empty are recorded as errors but still return true.
bool Lauf::ZeileEingeben(QWidget* form, QTableWidget* gitter, int zeile, const Zeile& eingaben) {
    if (zeile > gitter->rowCount()) {
        // A further line: the clerk stands in the last line and presses the insert button.
        gitter->scrollToBottom();
        // Clicking the last row's first cell puts the current row there, so CommandNeu adds a row
        // after it; anything but exactly one new row counts as a failure.
        Klicken(gitter->viewport(), gitter->visualRect(gitter->model()->index(gitter->rowCount() - 1, 0)).center());
        auto* neu = form->findChild<QAbstractButton*>("CommandNeu");
        if (!neu) {
            Fehler(kategorie_ + ": keine Schaltfläche für eine neue Zeile");
            return false;
        }
        const int vorher = gitter->rowCount();
        Klicken(neu);
        if (gitter->rowCount() != vorher + 1) {
            Fehler(kategorie_ + ": die neue Zeile " + std::to_string(zeile) + " ist nicht entstanden");
            return false;
        }
    }
    for (const Eingabe& e : eingaben) {
        const QModelIndex zelle = gitter->model()->index(zeile - 1, e.Spalte - 1);
        gitter->scrollTo(zelle);
        Klicken(gitter->viewport(), gitter->visualRect(zelle).center());
        // F2 opens the cell's editor and Ctrl+A selects its content, so the typed text replaces
        // any value already there. Focus is asked for again each time because the editor takes it
        // from the grid.
        QTest::keyClick(Fokus(gitter), Qt::Key_F2);
        Ereignisse();
        QWidget* editor = Fokus(gitter);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromUtf8(e.Text));
        QTest::keyClick(Fokus(gitter), Qt::Key_Return);
        Ereignisse();
    }
    // Leave the line's last cell, so what was typed there is taken like any other.
    Klicken(gitter->viewport(), gitter->visualRect(gitter->model()->index(zeile - 1, 0)).center());
    // Read back through the model after the editor was closed, so a value the form cleared or
    // rejected shows up as an empty cell.
    for (const Eingabe& e : eingaben) {
        const QString steht = gitter->model()->index(zeile - 1, e.Spalte - 1).data().toString().trimmed();
        if (steht.isEmpty())
            Fehler(kategorie_ + ": Zeile " + std::to_string(zeile) + ", Spalte " + std::to_string(e.Spalte) +
                   ": \"" + e.Text + "\" getippt, die Zelle ist leer");
    }
    return true;
}

bool Lauf::Schließen(QWidget* form, const char* knopf) {
    auto* k = form->findChild<QAbstractButton*>(knopf);
    if (!k) {
        Fehler(kategorie_ + ": keine Schaltfläche " + knopf);
        return false;
    }
    // QPointer turns null if the sub-window is deleted, so the wait ends whether the form is
    // hidden or destroyed.
    QPointer<QWidget> außen = form->parentWidget();
    Klicken(k);
    if (!Warten([&] { return !außen || !außen->isVisible(); })) {
        Fehler(kategorie_ + ": " + knopf + " hat das Formular nicht geschlossen");
        return false;
    }
    Ereignisse(200);  // the host shows the changed document
    return true;
}

// Grabs the whole main window, including the document view, not just the form.
void Lauf::Bildschirmfoto(const std::string& name) {
    const fs::path datei = ausgabe_ / name;
    if (fenster_.grab().save(QString::fromStdString(datei.string())))
        ergebnis_.Bildschirmfotos.push_back(datei);
    else
        Fehler("Bildschirmfoto " + datei.string() + " nicht geschrieben");
}

// Without soffice on the path no PDF is made and no error is recorded. The conversion may take up
// to 180000 ms (three minutes); the PDF is expected in ausgabe_ under the document's name with
// .pdf.
void Lauf::Pdf() {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) return;  // LibreOffice is not installed: no PDF
    // A profile of its own, so a LibreOffice already running elsewhere does not take the job.
    QTemporaryDir profil;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {"-env:UserInstallation=file://" + profil.path(), "--headless", "--convert-to", "pdf",
                      "--outdir", QString::fromStdString(ausgabe_.string()),
                      QString::fromStdString(ergebnis_.Dokument.string())});
    const bool fertig = p.waitForFinished(180000);
    const fs::path pdf = ausgabe_ / ergebnis_.Dokument.filename().replace_extension(".pdf");
    // A timeout, a nonzero exit code or a missing file all count as failure; the merged output
    // goes into the error text.
    if (!fertig || p.exitCode() != 0 || !fs::exists(pdf)) {
        p.kill();
        Fehler("LibreOffice hat kein PDF geschrieben: " + p.readAll().toStdString());
        return;
    }
    ergebnis_.Pdf = pdf;
}

// Called by the 200 ms timer while the run waits inside nested event loops. Every message box is
// recorded as an error and closed by its escape button, else its default button, else reject.
void Lauf::DialogeBeantworten() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    if (auto* meldung = qobject_cast<QMessageBox*>(dialog)) {
        Fehler(kategorie_ + ": Meldung \"" + meldung->text().toStdString() + "\"");
        QAbstractButton* k = meldung->escapeButton();
        if (!k) k = meldung->defaultButton();
        if (k)
            Klicken(k);
        else
            meldung->reject();
        return;
    }
    // The table choice: the clerk takes the first table offered and confirms.
    auto* ok = dialog->findChild<QAbstractButton*>("cmdEnde");
    if (!ok) {
        Fehler(kategorie_ + ": unerwarteter Dialog \"" + dialog->windowTitle().toStdString() + "\"");
        dialog->close();
        return;
    }
    // The first enabled and visible choice is taken; if none is, cmdEnde is clicked without a
    // choice.
    for (QRadioButton* wahl : dialog->findChildren<QRadioButton*>("optTabelle"))
        if (wahl->isEnabled() && wahl->isVisible()) {
            Klicken(wahl);
            break;
        }
    Klicken(ok);
}

Probelaufergebnis Lauf::Ausführen() {
    fs::create_directories(ausgabe_);
    ergebnis_.Dokument = fenster_.Job().Dokumentpfad();
    ergebnis_.Protokoll = ProtokollDatei();
    std::error_code fehler;
    // The log's size before the run, 0 if it does not exist yet or cannot be read, so that only
    // what this run adds is checked at the end.
    const auto protokollAnfang = fs::exists(ergebnis_.Protokoll) ? fs::file_size(ergebnis_.Protokoll, fehler) : 0;

    QTimer wache;
    QObject::connect(&wache, &QTimer::timeout, [this] { DialogeBeantworten(); });
    wache.start(200);

    fenster_.activateWindow();
    Ereignisse(200);
    for (int kategorie = 0; kategorie < 4; ++kategorie) {
        QWidget* form = FormularÖffnen(kategorie);
        if (!form) continue;
        auto* gitter = form->findChild<QTableWidget*>();
        const Formulareingabe& eingabe = Eingaben(kategorie);
        int zeile = 0;
        for (const Zeile& z : eingabe.Zeilen)
            if (!ZeileEingeben(form, gitter, ++zeile, z)) break;
        // Every row of the grid is checked, including any the form already had before the typing.
        for (int r = 1; r <= gitter->rowCount(); ++r)
            if (gitter->model()->index(r - 1, eingabe.Gebührenspalte - 1).data().toString().trimmed().isEmpty())
                Fehler(kategorie_ + ": Zeile " + std::to_string(r) + " hat keine Gebühr");
        if (kategorie == 0) Bildschirmfoto("host-formular.png");
        Schließen(form, "CommandEnde");
    }

    // The first form again: it reads its table back from the document.
    if (QWidget* form = FormularÖffnen(0)) {
        auto* gitter = form->findChild<QTableWidget*>();
        // The reopened form must show as many rows as were typed for the first category, three
        // here.
        const auto erwartet = static_cast<int>(Eingaben(0).Zeilen.size());
        if (gitter->rowCount() != erwartet)
            Fehler(kategorie_ + ": wieder geöffnet zeigt das Formular " + std::to_string(gitter->rowCount()) +
                   " Zeilen statt " + std::to_string(erwartet));
        Bildschirmfoto("host-formular-wiedergabe.png");
        Schließen(form, "CommandAbbruch");
    }
    kategorie_ = "Speichern";

    // After four forms closed with CommandEnde the document must count as modified; Ctrl+S must
    // then clear the mark through the window's Save shortcut.
    if (!fenster_.Geändert()) Fehler("das Dokument gilt nach vier Formularen als unverändert");
    QTest::keyClick(&fenster_, Qt::Key_S, Qt::ControlModifier);
    Ereignisse(200);
    if (fenster_.Geändert()) Fehler("Strg+S hat das Dokument nicht gespeichert");
    // Stopped before the conversion, so nothing answers dialogs while the external process runs.
    wache.stop();

    Pdf();

    if (fs::exists(ergebnis_.Protokoll)) {
        std::ifstream log(ergebnis_.Protokoll, std::ios::binary);
        // Everything after the starting size counts as new; any new byte at all is recorded as an
        // error together with its text.
        log.seekg(static_cast<std::streamoff>(protokollAnfang));
        std::stringstream neu;
        neu << log.rdbuf();
        if (!neu.str().empty()) Fehler("Brex.log hat neue Einträge:\n" + neu.str());
    }
    return ergebnis_;
}

}  // namespace

// Each call builds a fresh Lauf, so no result or error carries over from an earlier run.
Probelaufergebnis Probelauf(Hauptfenster& fenster, const fs::path& ausgabe) { return Lauf(fenster, ausgabe).Ausführen(); }

}  // namespace flavo::host
