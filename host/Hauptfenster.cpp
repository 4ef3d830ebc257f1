/*
 * Hosts one job in a main window: parcel value fields and the MDI area on the left, the read-only
 * document view on the right, and the Datei and Gebühren menus. A Gebühren entry collects the
 * field texts and hands them, with the MDI handle, to the job's Zeigen. The event filter notices
 * fee forms being hidden or removed from the MDI area and defers one FormGeschlossen per burst.
 * FormGeschlossen refreshes the view, sets the modified mark and writes the job's values back into
 * the fields. Save and close compare the document state with gespeichert_, and the invoice row
 * totals with zeileGespeichert_, both taken when the document was opened or last saved.
 */
#include "Hauptfenster.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Dokumentansicht.h"
#include "platform/ui/Form.h"
#include "platform/ui/System.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::host {

namespace {
// A function-local static shared by every window and empty until SetzeFrageBeobachter sets it;
// closeEvent reads it anew on each close.
std::function<void(QMessageBox&)>& FrageBeobachter() {
    static std::function<void(QMessageBox&)> b;
    return b;
}
}  // namespace

void Hauptfenster::SetzeFrageBeobachter(std::function<void(QMessageBox&)> beobachter) {
    FrageBeobachter() = std::move(beobachter);
}

const char* const Hauptfenster::Kategorien[4] = {
    "Flurstückszerlegung (78.1)",
    "Gebäudeaufnahme (78.2)",
    "Vermessung (78.4)",
    "Grenzfeststellung (78.6)",
};

// The index must lie in 0 .. 3. taste holds the position at which '&' is inserted: index 1 inserts
// at 2, so "Gebäudeaufnahme" becomes "Ge&bäudeaufnahme" with access key b, because
// Grenzfeststellung already takes G.
QString Hauptfenster::MenüText(int16_t index) {
    // The access key of each category: a letter no other entry of the menu starts with.
    static const int taste[4] = {0, 2, 0, 0};
    QString text = QString::fromUtf8(Kategorien[index]);
    return text.insert(taste[index], '&');
}

// Only the file name goes into the title; Sichern calls this again because SpeichernUnter may have
// moved the job to another path.
void Hauptfenster::TitelSetzen() {
    // "[*]" is where Qt puts the modified mark.
    setWindowTitle(QString::fromUtf8("%1[*] – Flavo-Host")
                       .arg(QString::fromStdString(auftrag_.Dokumentpfad().filename().string())));
}

Hauptfenster::Hauptfenster(Auftrag& auftrag) : auftrag_(auftrag) {
    TitelSetzen();

    auto* links = new QWidget;
    auto* spalte = new QVBoxLayout(links);
    spalte->setContentsMargins(0, 0, 0, 0);
    auto* werte = new QGroupBox(QString::fromUtf8("Flurstückswerte des Auftrags"));
    // Three values to a row, so the MDI area keeps the room.
    auto* formular = new QGridLayout(werte);
    // i counts the fields to place them three to a row, each taking a label column and an edit
    // column: the fifth field (i = 4) goes to row 1, label in column 2, edit in column 3.
    int i = 0;
    for (const auto& feld : Flurstücksfelder) {
        auto* edit = new QLineEdit(QString::fromStdString(Feldtext(feld, feld.Beispiel)));
        edit->setObjectName(QString::fromUtf8(feld.Name));
        auto* beschriftung = new QLabel(QString::fromUtf8(feld.Beschriftung));
        beschriftung->setBuddy(edit);
        formular->addWidget(beschriftung, i / 3, (i % 3) * 2);
        formular->addWidget(edit, i / 3, (i % 3) * 2 + 1);
        // Fields are keyed by their name; Kategorie sends the values under these names and
        // FormGeschlossen writes back only the names found here.
        felder_[feld.Name] = edit;
        ++i;
    }
    spalte->addWidget(werte);
    mdi_ = new QMdiArea;
    mdi_->setObjectName("MdiBereich");
    mdi_->setMinimumSize(700, 420);
    spalte->addWidget(mdi_, 1);

    ansicht_ = new Dokumentansicht;
    ansicht_->setMinimumWidth(380);
    ansicht_->CursorGesetzt = [this](const QString& text) { Melden(text); };

    auto* teiler = new QSplitter(Qt::Horizontal);
    teiler->addWidget(links);
    teiler->addWidget(ansicht_);
    teiler->setStretchFactor(0, 3);
    teiler->setStretchFactor(1, 2);
    setCentralWidget(teiler);

    QMenu* datei = menuBar()->addMenu(QString::fromUtf8("&Datei"));
    QAction* speichern = datei->addAction(QString::fromUtf8("&Speichern"), this, [this] { Speichern(); });
    speichern->setShortcut(QKeySequence::Save);
    datei->addAction(QString::fromUtf8("Speichern &unter…"), this, [this] { SpeichernUnterFragen(); });
    datei->addSeparator();
    QAction* beenden = datei->addAction(QString::fromUtf8("&Beenden"), this, [this] { close(); });
    beenden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* gebühren = menuBar()->addMenu(QString::fromUtf8("&Gebühren"));
    // i is captured by value, so each entry calls Kategorie with its own index and not the loop's
    // last value.
    for (int16_t i = 0; i < 4; ++i) gebühren->addAction(MenüText(i), this, [this, i] { Kategorie(i); });

    // The forms become sub-windows of the area; watch them come and go.
    mdi_->viewport()->installEventFilter(this);
    // Taken once, after the filter is installed, and handed to every Zeigen call as the window the
    // forms open in.
    hWnd_ = ui::FensterHandle(mdi_);

    ansicht_->Anzeigen(auftrag_.Dokument());
    // Both baselines are taken right after the first build, so an untouched document counts as
    // unmodified and a later failed save can tell whether the invoice row moved since opening.
    gespeichert_ = ansicht_->Stand();
    zeileGespeichert_ = auftrag_.Rechnungssummen();
    Melden(QString::fromUtf8("Auftrag %1, Benutzer %2, Rechnung %3")
               .arg(QString::fromStdString(auftrag_.Dokumentpfad().string()))
               .arg(auftrag_.Benutzer())
               .arg(auftrag_.Rechnungsnummer() ? QString::number(*auftrag_.Rechnungsnummer()) : QString("-")));
    resize(1400, 860);
}

Hauptfenster::~Hauptfenster() {
    mdi_->viewport()->removeEventFilter(this);
    // Each form still open is unloaded before the window and its MDI area go; the filter is
    // removed first so the hides and removals this causes schedule no FormGeschlossen on a dying
    // window.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        sub->removeEventFilter(this);
        if (auto* form = dynamic_cast<ui::Form*>(sub->widget())) form->Unload();
        // Anything still in the sub-window after Unload is detached, so deleting the sub-window
        // along with the MDI area does not delete a widget the component still holds.
        if (QWidget* rest = sub->widget()) {  // a form that refused to unload
            sub->setWidget(nullptr);
            rest->setParent(nullptr);
        }
    }
}

QLineEdit* Hauptfenster::Feld(const std::string& name) const {
    auto it = felder_.find(name);
    return it == felder_.end() ? nullptr : it->second;
}

void Hauptfenster::Melden(const QString& text) { statusBar()->showMessage(text); }

void Hauptfenster::Kategorie(int16_t index) {
    std::map<std::string, std::string> werte;
    // A snapshot of every field's current text, taken at the moment the menu entry is chosen.
    for (const auto& [name, edit] : felder_) werte[name] = edit->text().toStdString();
    try {
        // Zeigen returns the values the component refused, one text each; an empty list means all
        // were taken. A Laufzeitfehler ends up in a critical box, and the status line is set in
        // either case.
        const auto fehler = auftrag_.Zeigen(index, werte, hWnd_);
        if (!fehler.empty()) {
            QString text = QString::fromUtf8("Die Komponente hat Werte nicht angenommen:");
            for (const auto& f : fehler) text += "\n" + QString::fromStdString(f);
            QMessageBox::warning(this, QString::fromUtf8("Flavo-Host"), text);
        }
    } catch (const Laufzeitfehler& e) {
        QMessageBox::critical(this, QString::fromUtf8("Flavo-Host"),
                              QString::fromUtf8("Show ist fehlgeschlagen: %1").arg(QString::fromStdString(e.Beschreibung())));
    }
    // Show has shown nothing for an index without a category.
    if (index >= 0 && index < 4)
        Melden(QString::fromUtf8("Gebühren: %1").arg(QString::fromUtf8(Kategorien[index])));
    else
        Melden(QString::fromUtf8("Gebühren: keine Kategorie %1").arg(index));
}

// Runs on the zero timer that eventFilter starts. The flag is cleared first, so a form closing
// while this runs schedules a fresh call.
void Hauptfenster::FormGeschlossen() {
    nachsehen_ = false;
    // The view has just read the document's state; no second walk over the document for the mark.
    ansicht_->Auffrischen(auftrag_.Dokument());
    // Auffrischen leaves Stand equal to the document's Dokumentstand whether or not it rebuilt, so
    // this comparison matches what StandPrüfen would compute.
    setWindowModified(ansicht_->Stand() != gespeichert_);
    try {
        // Values whose name has no field are skipped; a failure reading them leaves the fields as
        // they were and shows the reason in the status line.
        for (const auto& [name, wert] : auftrag_.Werte())
            if (QLineEdit* edit = Feld(name)) edit->setText(QString::fromStdString(wert));
    } catch (const Laufzeitfehler& e) {
        Melden(QString::fromStdString(e.Beschreibung()));
    }
}

bool Hauptfenster::Speichern() {
    return Sichern([this] { return auftrag_.Speichern(); }, QString::fromUtf8("Speichern ist fehlgeschlagen"));
}

bool Hauptfenster::SpeichernUnter(const std::filesystem::path& ziel) {
    return Sichern([&] { return auftrag_.SpeichernUnter(ziel); },
                   QString::fromUtf8("Speichern unter %1 ist fehlgeschlagen").arg(QString::fromStdString(ziel.string())));
}

// Shared by Speichern and SpeichernUnter: the lambda does the saving and returns a note, which is
// empty when there is nothing to add.
bool Hauptfenster::Sichern(const std::function<std::string()>& speichern, const QString& misslungen) {
    try {
        const std::string hinweis = speichern();
        // The baselines move only after the save returned; on a Laufzeitfehler they and the
        // modified mark stay as they were, so the document still counts as changed.
        gespeichert_ = Dokumentstand(auftrag_.Dokument());
        zeileGespeichert_ = auftrag_.Rechnungssummen();
        setWindowModified(false);
        TitelSetzen();
        // Rights the file could not keep were taken away, not widened: the user learns which.
        QString text = QString::fromUtf8("Gespeichert: %1").arg(QString::fromStdString(auftrag_.Dokumentpfad().string()));
        if (!hinweis.empty()) text += QString::fromUtf8(". ") + QString::fromStdString(hinweis);
        Melden(text);
        return true;
    } catch (const Laufzeitfehler& e) {
        QMessageBox::critical(this, QString::fromUtf8("Flavo-Host"),
                              QString::fromUtf8("%1: %2\n\n%3")
                                  .arg(misslungen, QString::fromStdString(e.Beschreibung()), Rechnungszeilenhinweis()));
        return false;
    }
}

void Hauptfenster::SpeichernUnterFragen() {
    const QString ziel = QFileDialog::getSaveFileName(this, QString::fromUtf8("Speichern unter"),
                                                      QString::fromStdString(auftrag_.Dokumentpfad().string()),
                                                      QString::fromUtf8("Word-Dokument (*.docx)"));
    if (!ziel.isEmpty()) SpeichernUnter(ziel.toStdString());
}

// The cases are checked in order: no invoice number, an unreadable row, totals that differ from
// those at the last save, otherwise unchanged.
QString Hauptfenster::Rechnungszeilenhinweis() const {
    // OK in a fee form writes the invoice row at once; only the document waits for Save.
    const Auftrag::Rechnungsstand jetzt = auftrag_.Rechnungssummen();
    if (!auftrag_.Rechnungsnummer()) return QString::fromUtf8("Das Dokument hat keine Rechnungszeile in der Datenbank.");
    if (!jetzt.Fehler.empty())
        return QString::fromUtf8("Die Rechnungszeile in der Datenbank lässt sich nicht lesen (%1); ob sie die Summen "
                                 "des Dokuments enthält, ist nicht bekannt.")
            .arg(QString::fromStdString(jetzt.Fehler));
    if (jetzt != zeileGespeichert_)
        return QString::fromUtf8(
            "Die Rechnungszeile in der Datenbank enthält die neuen Summen bereits; sie wurde beim OK des "
            "Gebührenformulars geschrieben. Verwerfen lässt nur das Dokument wie zuletzt gespeichert.");
    return QString::fromUtf8("Die Rechnungszeile in der Datenbank ist seit dem letzten Speichern unverändert.");
}

// Walks the whole document again, unlike FormGeschlossen, because edits need not come from a form
// that closed.
void Hauptfenster::StandPrüfen() { setWindowModified(Dokumentstand(auftrag_.Dokument()) != gespeichert_); }

// An unmodified document closes without asking. Otherwise Save closes only when saving succeeded,
// Discard closes, and Cancel, Escape or a failed save keep the window open.
void Hauptfenster::closeEvent(QCloseEvent* ereignis) {
    StandPrüfen();
    if (!isWindowModified()) {
        ereignis->accept();
        return;
    }
    QMessageBox frage(QMessageBox::Warning, QString::fromUtf8("Flavo-Host"),
                      QString::fromUtf8("Das Dokument „%1“ wurde geändert. Sollen die Änderungen gespeichert werden?")
                          .arg(QString::fromStdString(auftrag_.Dokumentpfad().filename().string())),
                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    frage.setInformativeText(Rechnungszeilenhinweis());
    frage.button(QMessageBox::Save)->setText(QString::fromUtf8("Speichern"));
    frage.button(QMessageBox::Discard)->setText(QString::fromUtf8("Verwerfen"));
    frage.button(QMessageBox::Cancel)->setText(QString::fromUtf8("Abbrechen"));
    frage.setDefaultButton(QMessageBox::Save);
    frage.setEscapeButton(QMessageBox::Cancel);
    // The single-shot fires only once exec has started processing events, so the observer answers
    // the box from inside its modal loop; with &frage as context the call is dropped if the box is
    // already gone.
    if (FrageBeobachter()) {
        auto beobachter = FrageBeobachter();
        QTimer::singleShot(0, &frage, [&frage, beobachter] { beobachter(frage); });
    }
    frage.exec();
    const QAbstractButton* gedrückt = frage.clickedButton();
    if (gedrückt == frage.button(QMessageBox::Save) && Speichern())
        ereignis->accept();
    else if (gedrückt == frage.button(QMessageBox::Discard))
        ereignis->accept();
    else
        ereignis->ignore();
}

// Sub-windows are picked up as they are added to the viewport. Both their removal and a Hide of
// any of them lead to FormGeschlossen, deferred through the zero timer so that the form's own
// close has finished first.
bool Hauptfenster::eventFilter(QObject* objekt, QEvent* ereignis) {
    const auto nachsehen = [this] {
        // Several events of one close (Hide, then ChildRemoved) schedule only one call while
        // nachsehen_ is set.
        if (nachsehen_) return;
        nachsehen_ = true;
        QTimer::singleShot(0, this, [this] { FormGeschlossen(); });
    };
    if (objekt == mdi_->viewport()) {
        if (ereignis->type() == QEvent::ChildAdded) {
            auto* kind = static_cast<QChildEvent*>(ereignis)->child();
            if (qobject_cast<QMdiSubWindow*>(kind)) kind->installEventFilter(this);
        } else if (ereignis->type() == QEvent::ChildRemoved) {
            nachsehen();
        }
    } else if (qobject_cast<QMdiSubWindow*>(objekt) && ereignis->type() == QEvent::Hide) {
        nachsehen();
    }
    // Events are only observed, never consumed: every one goes on to the base filter.
    return QMainWindow::eventFilter(objekt, ereignis);
}

}  // namespace flavo::host
