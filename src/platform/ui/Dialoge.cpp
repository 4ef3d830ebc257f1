/*
 * Implements the message dialog object and the file-open dialog on Qt widgets, with their test
 * hooks kept in function-local statics. NeuerMeldungsDialog checks the availability flag and
 * creates a MeldungsDialog. Its Anzeigen turns the button-and-icon code into Qt standard buttons,
 * runs the box modally and turns the clicked button back into a numeric code; a registered
 * observer gets the box from inside its modal loop. CommonDialog::ShowOpen either asks the
 * registered answer hook with a copy of itself, or shows a QFileDialog whose filter QtFilter
 * converts.
 */
#include "platform/ui/Dialoge.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/ui/Form.h"
#include "platform/ui/System.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::ui {

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; empty means a person answers.
std::function<void(QMessageBox&)>& MeldungsBeobachter() {
    static std::function<void(QMessageBox&)> b;
    return b;
}
// Starts true; while false, NeuerMeldungsDialog raises 429.
bool& Verfügbar() {
    static bool v = true;
    return v;
}

// ImVordergrund and Zentriert only store flags that the next Anzeigen reads; any nonzero value,
// such as -1, counts as true.
class MeldungsDialog : public ComObjekt, public IMeldungsDialog {
public:
    int32_t Anzeigen(const std::string& Meldung, int32_t Schaltflächen, const std::string& Titel, const std::string&,
                     int32_t, int16_t, const std::string&, int32_t, int32_t, IUnknown*) override;
    void ImVordergrund(int16_t wert) override { vordergrund_ = wert != 0; }
    void Zentriert(int16_t wert) override { zentriert_ = wert != 0; }

protected:
    // This override answers only the IMeldungsDialog IID and gives nullptr for any other.
    void* Schnittstelle(const GUID& iid) override {
        if (iid == IMeldungsDialog::IID) return static_cast<IMeldungsDialog*>(this);
        return nullptr;
    }

private:
    bool vordergrund_ = false;
    bool zentriert_ = false;
};

// One button of the box: its Qt standard button and the code Anzeigen returns when it is clicked.
// The order of these in the vector is the order the default-button index counts in.
struct Knopf {
    QMessageBox::StandardButton knopf;
    int32_t ergebnis;
};

int32_t MeldungsDialog::Anzeigen(const std::string& Meldung, int32_t Schaltflächen, const std::string& Titel,
                                 const std::string&, int32_t, int16_t, const std::string&, int32_t, int32_t,
                                 IUnknown*) {
    AnwendungSicherstellen();
    // Its destructor runs when Anzeigen returns or throws, and gives the keys back to the form
    // control that had them.
    const Tastenrückgabe rückgabe;
    std::vector<Knopf> knöpfe;
    // The low four bits choose the set, e.g. 0x23 & 0x0F = 3 gives Yes/No/Cancel; 6 to 15 raise
    // error 5 before any box is made.
    switch (Schaltflächen & 0x0F) {
        case 0: knöpfe = {{QMessageBox::Ok, 1}}; break;
        case 1: knöpfe = {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}}; break;
        case 2: knöpfe = {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}}; break;
        case 3: knöpfe = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}}; break;
        case 4: knöpfe = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}}; break;
        case 5: knöpfe = {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}}; break;
        default: throw Laufzeitfehler(5);
    }
    QMessageBox box;
    // Bits 4 to 6 choose the icon, e.g. 0x23 & 0x70 = 32 gives Question; a combination such as 80
    // matches no case and shows no icon.
    switch (Schaltflächen & 0x70) {
        case 16: box.setIcon(QMessageBox::Critical); break;
        case 32: box.setIcon(QMessageBox::Question); break;
        case 48: box.setIcon(QMessageBox::Warning); break;
        case 64: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(QString::fromStdString(Titel.empty() ? std::string("Flavo") : Titel));
    QString text = QString::fromStdString(Meldung);
    // CRLF is replaced first, so that it becomes one line break and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // a CR of its own would be drawn
    text.replace(u'\r', u'\n');
    box.setText(text);
    // Plain text, so that a message containing markup is shown literally instead of being taken as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    QMessageBox::StandardButtons alle;
    for (const Knopf& k : knöpfe) alle |= k.knopf;
    box.setStandardButtons(alle);
    // German captions, as the original's dialog showed them.
    const std::pair<QMessageBox::StandardButton, const char*> texte[] = {
        {QMessageBox::Ok, "OK"},           {QMessageBox::Cancel, "Abbrechen"}, {QMessageBox::Abort, "&Abbrechen"},
        {QMessageBox::Retry, "&Wiederholen"}, {QMessageBox::Ignore, "&Ignorieren"}, {QMessageBox::Yes, "&Ja"},
        {QMessageBox::No, "&Nein"}};
    // box.button gives null for a button the set lacks, so only buttons present are retitled; "&"
    // marks the mnemonic letter.
    for (const auto& [k, t] : texte)
        if (QAbstractButton* b = box.button(k)) b->setText(QString::fromUtf8(t));
    // Bits 8 and 9 give the index of the default button: 0x100 gives 1, the second button. An
    // index beyond the set falls back to the first button, e.g. 0x200 on OK/Cancel gives 2, which
    // is not below 2, so OK.
    const size_t standard = static_cast<size_t>((Schaltflächen & 0x300) >> 8);
    box.setDefaultButton(knöpfe[standard < knöpfe.size() ? standard : 0].knopf);
    // Escape and the close button answer as the original's did: Cancel where there is one, OK
    // on an OK box; a Yes/No question closed that way counts as No.
    if (alle & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (knöpfe.size() == 1)
        box.setEscapeButton(QMessageBox::Ok);
    else if (alle & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    if (vordergrund_) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // adjustSize comes first, so that box.rect() has the size the box will show with; without a
    // primary screen the box stays where Qt puts it.
    if (zentriert_)
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            box.adjustSize();
            box.move(s->availableGeometry().center() - box.rect().center());
        }
    // The hook is copied, and the zero timer fires only once exec has started the modal loop; with
    // the box as context, the call is dropped if the box is gone.
    if (MeldungsBeobachter()) {
        auto beobachter = MeldungsBeobachter();
        QTimer::singleShot(0, &box, [&box, beobachter] { beobachter(box); });
    }
    box.exec();
    // clickedButton is null when the box closed without any button, e.g. Abort/Retry/Ignore closed
    // by its close button, since that set has no escape button.
    QAbstractButton* gedrückt = box.clickedButton();
    for (const Knopf& k : knöpfe)
        if (gedrückt && box.button(k.knopf) == gedrückt) return k.ergebnis;
    // The fallback when no button matched: Cancel gives 2, else No gives 7, else the first
    // button's code, e.g. 3 for Abort/Retry/Ignore.
    if (alle & QMessageBox::Cancel) return 2;
    if (alle & QMessageBox::No) return 7;
    return knöpfe.front().ergebnis;
}

// The answer hook for ShowOpen; when it is empty, the desktop file dialog is shown.
std::function<bool(CommonDialog&)>& DateiAntwort() {
    static std::function<bool(CommonDialog&)> a;
    return a;
}

// "text|pattern|text|pattern" → "text (pattern);;text (pattern)"
QString QtFilter(const std::string& filter) {
    // Entries are taken in pairs, and a trailing text without a pattern is dropped. "Alle|*.*"
    // becomes "Alle (*.*)". "Excel (*.xls;*.xlsx)|*.xls;*.xlsx" becomes "Excel (*.xls *.xlsx)",
    // because Qt separates patterns with spaces. An empty filter gives an empty string.
    QStringList teile = QString::fromStdString(filter).split(u'|');
    QStringList ergebnis;
    for (qsizetype i = 0; i + 1 < teile.size(); i += 2) {
        QString text = teile[i];
        const QString roh = teile[i + 1];
        QString muster = roh;
        muster.replace(u';', u' ');
        // The text may show the patterns as the filter writes them, "(*.xls;*.xlsx)".
        text.replace(u'(' + roh + u')', u'(' + muster + u')');
        if (!text.contains(u'(' + muster + u')')) text += QStringLiteral(" (") + muster + u')';
        ergebnis << text;
    }
    return ergebnis.join(QStringLiteral(";;"));
}

}  // namespace

ComPtr<IMeldungsDialog> NeuerMeldungsDialog() {
    if (!Verfügbar()) throw Laufzeitfehler(429);
    return ComPtr<IMeldungsDialog>(new MeldungsDialog());
}

void SetzeMeldungsBeobachter(std::function<void(QMessageBox&)> beobachter) { MeldungsBeobachter() = std::move(beobachter); }
void SetzeMeldungsDialogVerfügbar(bool verfügbar) { Verfügbar() = verfügbar; }

void CommonDialog::SetzeAntwort(std::function<bool(CommonDialog&)> antwort) { DateiAntwort() = std::move(antwort); }

void CommonDialog::ShowOpen() {
    // Throws cdlCancel only when CancelError is set; otherwise the cancel simply returns and
    // FileName keeps its value.
    const auto abgebrochen = [this] {
        if (CancelError) throw Laufzeitfehler(cdlCancel, "Abbrechen gewählt");
    };
    if (DateiAntwort()) {
        // The hook works on a copy, and only its FileName is taken back, so any other field the
        // hook changes is dropped.
        CommonDialog kopie = *this;
        if (!DateiAntwort()(kopie)) return abgebrochen();
        FileName = kopie.FileName;
        return;
    }
    AnwendungSicherstellen();
    const Tastenrückgabe rückgabe;
    QString ordner = QString::fromStdString(InitDir);
    // A FileName that is not empty takes the place of InitDir, so the dialog starts at the last
    // chosen file.
    if (!FileName.empty()) ordner = QString::fromStdString(FileName);
    const QString gewählt = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(DialogTitle),
                                                         ordner, QtFilter(Filter));
    // An empty result from getOpenFileName means the user cancelled.
    if (gewählt.isEmpty()) return abgebrochen();
    FileName = gewählt.toStdString();
}

}  // namespace flavo::ui
