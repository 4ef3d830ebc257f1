#include "Hauptfenster.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Dokumentansicht.h"
#include "platform/ui/Form.h"
#include "platform/ui/System.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::host {

const char* const Hauptfenster::Kategorien[4] = {
    "Flurstückszerlegung (78.1)",
    "Gebäudeaufnahme (78.2)",
    "Vermessung (78.4)",
    "Grenzfeststellung (78.6)",
};

Hauptfenster::Hauptfenster(Auftrag& auftrag) : auftrag_(auftrag) {
    setWindowTitle(QString::fromUtf8("Flavo-Host – %1")
                       .arg(QString::fromStdString(auftrag_.Dokumentpfad().filename().string())));

    auto* links = new QWidget;
    auto* spalte = new QVBoxLayout(links);
    spalte->setContentsMargins(0, 0, 0, 0);
    auto* werte = new QGroupBox(QString::fromUtf8("Flurstückswerte des Auftrags"));
    // Three values to a row, so the MDI area keeps the room.
    auto* formular = new QGridLayout(werte);
    int i = 0;
    for (const auto& feld : Flurstücksfelder) {
        auto* edit = new QLineEdit(QString::fromUtf8(feld.Beispiel));
        edit->setObjectName(QString::fromUtf8(feld.Name));
        formular->addWidget(new QLabel(QString::fromUtf8(feld.Name)), i / 3, (i % 3) * 2);
        formular->addWidget(edit, i / 3, (i % 3) * 2 + 1);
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
    datei->addAction(QString::fromUtf8("&Beenden"), this, [this] { close(); });
    QMenu* gebühren = menuBar()->addMenu(QString::fromUtf8("&Gebühren"));
    for (int16_t i = 0; i < 4; ++i)
        gebühren->addAction(QString::fromUtf8(Kategorien[i]), this, [this, i] { Kategorie(i); });

    // The forms become sub-windows of the area; watch them come and go.
    mdi_->viewport()->installEventFilter(this);
    hWnd_ = ui::FensterHandle(mdi_);

    ansicht_->Anzeigen(auftrag_.Dokument());
    Melden(QString::fromUtf8("Auftrag %1, Benutzer %2, Rechnung %3")
               .arg(QString::fromStdString(auftrag_.Dokumentpfad().string()))
               .arg(auftrag_.Benutzer())
               .arg(auftrag_.Rechnungsnummer() ? QString::number(*auftrag_.Rechnungsnummer()) : QString("-")));
    resize(1400, 860);
}

Hauptfenster::~Hauptfenster() {
    mdi_->viewport()->removeEventFilter(this);
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        sub->removeEventFilter(this);
        if (auto* form = dynamic_cast<ui::Form*>(sub->widget())) form->Unload();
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
    for (const auto& [name, edit] : felder_) werte[name] = edit->text().toStdString();
    try {
        const auto fehler = auftrag_.Zeigen(index, werte, hWnd_);
        if (!fehler.empty()) {
            QString text = QString::fromUtf8("Die Komponente hat Werte nicht angenommen:");
            for (const auto& f : fehler) text += "\n" + QString::fromStdString(f);
            QMessageBox::warning(this, windowTitle(), text);
        }
    } catch (const Laufzeitfehler& e) {
        QMessageBox::critical(this, windowTitle(),
                              QString::fromUtf8("Show ist fehlgeschlagen: %1").arg(QString::fromStdString(e.Beschreibung())));
    }
    Melden(QString::fromUtf8("Gebühren: %1").arg(QString::fromUtf8(Kategorien[index])));
}

void Hauptfenster::FormGeschlossen() {
    nachsehen_ = false;
    ansicht_->Anzeigen(auftrag_.Dokument());
    try {
        for (const auto& [name, wert] : auftrag_.Werte())
            if (QLineEdit* edit = Feld(name)) edit->setText(QString::fromStdString(wert));
    } catch (const Laufzeitfehler& e) {
        Melden(QString::fromStdString(e.Beschreibung()));
    }
}

void Hauptfenster::Speichern() {
    try {
        auftrag_.Speichern();
        Melden(QString::fromUtf8("Gespeichert: %1").arg(QString::fromStdString(auftrag_.Dokumentpfad().string())));
    } catch (const Laufzeitfehler& e) {
        QMessageBox::critical(this, windowTitle(),
                              QString::fromUtf8("Speichern ist fehlgeschlagen: %1")
                                  .arg(QString::fromStdString(e.Beschreibung())));
    }
}

bool Hauptfenster::eventFilter(QObject* objekt, QEvent* ereignis) {
    const auto nachsehen = [this] {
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
    return QMainWindow::eventFilter(objekt, ereignis);
}

}  // namespace flavo::host
