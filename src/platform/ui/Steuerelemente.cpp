/*
 * Wraps Qt widgets as form controls that keep their geometry in twips, raise their events through
 * Auslösen and fit themselves to their captions. Each control class inherits its Qt widget and
 * Steuerelement. After a change of caption, font or size, its Einpassen grows the control, and
 * BehälterAnpassen then grows the frames and the form around it. Several property setters reject
 * values outside their range with error 380. Option buttons with one parent form a group with a
 * single tab stop, and MaskEdBox keys pass through MaskenFilter, which overwrites mask positions
 * instead of inserting.
 */
#include "platform/ui/Steuerelemente.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <qdrawutil.h>

#include "platform/ui/Ereignis.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/Verteiler.h"

namespace flavo::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Used by the setters below for values outside a property's allowed set; it always throws 380.
[[noreturn]] void UngültigerWert() { throw Laufzeitfehler(380, "Ungültiger Eigenschaftswert"); }
}  // namespace

// ---- Steuerelement

Steuerelement::Steuerelement(QWidget* widget, const std::string& name, int16_t index) : widget_(widget), index_(index) {
    // This runs inside a base constructor. Each control class names its Qt widget base before
    // Steuerelement, so the widget passed in as this is already built when its object name is set
    // here.
    VerteilerEinrichten();
    widget_->setObjectName(Q(name));
}

std::string Steuerelement::Name() const { return widget_->objectName().toStdString(); }

// The getters multiply pixels by 15, so 10 px reads as 150 twips. The setters divide and round, so
// 100 twips become 6.67 and then 7 px, and a value can come back changed (105 twips).
float Steuerelement::Left() const { return Twips(widget_->x()); }
void Steuerelement::Left(float twips) { widget_->move(Pixel(twips), widget_->y()); }
float Steuerelement::Top() const { return Twips(widget_->y()); }
void Steuerelement::Top(float twips) { widget_->move(widget_->x(), Pixel(twips)); }
float Steuerelement::Width() const { return Twips(widget_->width()); }
void Steuerelement::Width(float twips) {
    // A negative width is clamped to 0 pixels. Einpassen may then grow the control again to fit
    // its caption.
    widget_->resize(std::max(0, Pixel(twips)), widget_->height());
    Einpassen();
}
float Steuerelement::Height() const { return Twips(widget_->height()); }
void Steuerelement::Height(float twips) {
    widget_->resize(widget_->width(), std::max(0, Pixel(twips)));
    Einpassen();
}

void Steuerelement::Move(float left, float top, float width, float height) {
    // Sets all four values in one step and fits the control once, so no intermediate size is ever
    // fitted.
    widget_->setGeometry(Pixel(left), Pixel(top), std::max(0, Pixel(width)), std::max(0, Pixel(height)));
    Einpassen();
}

// Reads the control's own hidden flag. A control on a form not yet shown still reports true.
bool Steuerelement::Visible() const { return !widget_->isHidden(); }
void Steuerelement::Visible(bool an) { widget_->setVisible(an); }
bool Steuerelement::Enabled() const { return !widget_->testAttribute(Qt::WA_Disabled); }
void Steuerelement::Enabled(bool an) { widget_->setEnabled(an); }

// This check uses isVisible, which is false until the form is on screen, so SetFocus on an unshown
// form raises 5 even when Visible reads true.
void Steuerelement::SetFocus() {
    // The original refused the focus to a hidden or disabled control (error 5).
    if (!widget_->isVisible() || !widget_->isEnabled())
        throw Laufzeitfehler(5, "Unzulässiger Prozeduraufruf oder ungültiges Argument");
    widget_->setFocus(Qt::OtherFocusReason);
}

// Stores the number and rebuilds the form's whole tab chain from it. A control not yet on a form
// keeps the number, which only counts at the next TabIndex call made inside the form.
void Steuerelement::TabIndex(int16_t n) {
    tabIndex_ = n;
    Form* form = FormVon(widget_);
    if (!form) return;
    std::vector<Steuerelement*> kette;
    // Collects every control on the form that can take the focus; frames are set to NoFocus and so
    // drop out.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (auto* s = dynamic_cast<Steuerelement*>(w); s && w->focusPolicy() != Qt::NoFocus) kette.push_back(s);
    // Equal numbers are not renumbered, and the stable sort keeps them in findChildren order.
    // Numbers 2, 0, 1 give the chain 0, 1, 2.
    std::stable_sort(kette.begin(), kette.end(),
                     [](const Steuerelement* a, const Steuerelement* b) { return a->tabIndex_ < b->tabIndex_; });
    // Chains each control to the next one in sorted order.
    for (size_t i = 1; i < kette.size(); ++i) QWidget::setTabOrder(kette[i - 1]->widget_, kette[i]->widget_);
}

void Steuerelement::Auslösen(const char* ereignis, const std::function<void()>& handler) const {
    // A control with no handler assigned raises nothing.
    if (!handler) return;
    std::function<void()> h = handler;  // the handler may replace itself
    EreignisAufrufen(widget_, ereignis, h);
}

bool Steuerelement::KeyDownVorab(const std::function<void(int16_t&, int16_t&)>& keyDown, int16_t& KeyCode,
                                 int16_t& Shift) const {
    // Without a KeyDown handler the key is never consumed.
    if (!keyDown) return false;
    Auslösen("KeyDown", [&keyDown, &KeyCode, &Shift] {
        if (keyDown) keyDown(KeyCode, Shift);
    });
    // The handler consumes the key by setting KeyCode to 0 through the reference; true tells the
    // caller to stop handling the key.
    return KeyCode == 0;
}

// An empty name keeps the font family and a size of 0 or less keeps the size, but bold is always
// set. A Steuerelement is then refitted to the new font.
void Schrift(QWidget* w, const std::string& name, double punkte, bool fett) {
    QFont f = w->font();
    if (!name.empty()) f.setFamily(Q(name));
    if (punkte > 0) f.setPointSizeF(punkte);
    f.setBold(fett);
    w->setFont(f);
    if (auto* s = dynamic_cast<Steuerelement*>(w)) s->Einpassen();
}

namespace {
// The caption broken at blanks into lines no wider than `breite` pixels; empty when a word is wider.
QString Umbrechen(const QString& text, const QFontMetrics& fm, int breite) {
    // Fills lines greedily at blanks. For a width that holds "Alle Daten" but not one more word,
    // "Alle Daten übernehmen" comes out as "Alle Daten\nübernehmen". A blank-only text also gives
    // an empty result.
    QStringList zeilen;
    QString zeile;
    for (const QString& wort : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString länger = zeile.isEmpty() ? wort : zeile + u' ' + wort;
        if (fm.horizontalAdvance(länger) <= breite) {
            zeile = länger;
            continue;
        }
        // A first word that is already too wide makes the break impossible.
        if (zeile.isEmpty()) return {};
        zeilen << zeile;
        zeile = wort;
        // A word that opens a new line and still does not fit makes the break impossible as well.
        if (fm.horizontalAdvance(zeile) > breite) return {};
    }
    if (!zeile.isEmpty()) zeilen << zeile;
    return zeilen.join(u'\n');
}

// The frames and the form around a control that grew: each grows to hold what stands in it.
void BehälterAnpassen(QWidget* w) {
    // Walks up from the control, treating each container in turn as the next child, so growth in a
    // nested frame carries outward. Containers only ever grow, never shrink.
    for (QWidget* kind = w; kind && !kind->isWindow(); kind = kind->parentWidget()) {
        QWidget* behälter = kind->parentWidget();
        const QRect g = kind->geometry();
        // A frame grows by the overhang past its content rect. A child whose right edge is at 120
        // px against an inner right edge of 110 widens the frame by 10 px.
        if (auto* rahmen = dynamic_cast<Frame*>(behälter)) {
            const QRect innen = rahmen->Innenfläche();
            const int breiter = std::max(0, g.right() - innen.right());
            const int höher = std::max(0, g.bottom() - innen.bottom());
            // A frame that needs no room stops the walk, since nothing outside it has changed.
            if (breiter == 0 && höher == 0) return;
            rahmen->resize(rahmen->width() + breiter, rahmen->height() + höher);
            continue;
        }
        if (auto* form = dynamic_cast<Form*>(behälter)) {
            // A form grows to one pixel past the child's edge: a right edge at 299 gives 300 px,
            // that is 4500 twips. Any other kind of container ends the walk.
            if (g.right() >= form->width()) form->ScaleWidth(Twips(g.right() + 1));
            if (g.bottom() >= form->height()) form->ScaleHeight(Twips(g.bottom() + 1));
        }
        return;
    }
}

// A check box's or option's caption in its width: on one line, broken into lines when its
// height was laid out for more than one, or else the control grows to it.
void KnopfEinpassen(QAbstractButton* b, const std::string& caption) {
    const QString text = QString::fromStdString(caption);
    // Every call starts again from the unbroken caption, because an earlier wrapped text with line
    // breaks differs from the caption.
    if (b->text() != text) b->setText(text);
    // A caption that fits on one line, or an empty one, leaves the control as it is.
    if (text.isEmpty() || b->sizeHint().width() <= b->width()) return;
    const QFontMetrics fm = b->fontMetrics();
    // Mnemonic marks are removed, since they take no width on screen.
    const int einzeilig = fm.horizontalAdvance(QString(text).remove(u'&'));
    // The margin is whatever sizeHint adds to the text: the indicator and its spacing.
    const int rand = b->sizeHint().width() - einzeilig;
    // As many lines as the height was laid out for, as narrow as they come out; wider only as far
    // as the caption needs to stay within them.
    const int zeilen = (2 * b->height() + fm.lineSpacing()) / (2 * fm.lineSpacing());
    if (zeilen > 1) {
        // Tries each text width from what the control offers, one pixel at a time, and takes the
        // narrowest one whose break needs no more lines than the height holds.
        for (int breite = std::max(1, b->width() - rand); breite < einzeilig; ++breite) {
            const QString umbrochen = Umbrechen(text, fm, breite);
            if (umbrochen.isEmpty() || umbrochen.count(u'\n') >= zeilen) continue;
            b->setText(umbrochen);
            // Never narrows or shortens the control, and it grows to sizeHint if the wrapped text
            // needs more.
            b->resize(std::max({b->width(), breite + rand, b->sizeHint().width()}), std::max(b->height(), b->sizeHint().height()));
            return;
        }
    }
    // Falls back to widening the control to its one-line size.
    b->resize(b->sizeHint().width(), b->height());
}

// The caption fitted, and the frames and the form around the button after it.
void KnopfBeschriften(QAbstractButton* b, const std::string& caption) {
    KnopfEinpassen(b, caption);
    BehälterAnpassen(b);
}
}  // namespace

void SpaltenköpfeEinpassen(Grid& gitter) {
    QHeaderView* kopf = gitter.horizontalHeader();
    // Allows the header margin on both sides of the caption.
    const int rand = 2 * gitter.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, kopf);
    const QFontMetrics fm(kopf->font());
    // Grid columns count from 1 and Qt columns from 0, hence c - 1. A column only ever widens
    // here.
    for (int32_t c = 1; c <= gitter.Cols(); ++c) {
        const int braucht = fm.horizontalAdvance(QString::fromStdString(gitter.ColHeader(c))) + rand;
        if (braucht > gitter.columnWidth(c - 1)) gitter.setColumnWidth(c - 1, braucht);
    }
}

void Hintergrund(QWidget* w, uint32_t rgb) {
    QPalette p = w->palette();
    // Unpacks the colour with red in the low byte. Formfarbe gives red 236, green 233 and blue
    // 216.
    p.setColor(QPalette::Window, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    w->setPalette(p);
    // Buttons fill with the button colour; the back colour of an option or a check box is behind it.
    w->setBackgroundRole(QPalette::Window);
    // Without auto-fill the widget would not paint the palette's window colour behind itself.
    w->setAutoFillBackground(true);
}

// ---- Label

Label::Label(QWidget* parent, const std::string& name, int16_t index) : QLabel(parent), Steuerelement(this, name, index) {
    // Plain text shows characters such as < literally, and wrapping lets Einpassen count on breaks
    // at blanks.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}
void Label::Caption(const std::string& text) {
    caption_ = text;
    QString t = Q(text);
    // CRLF is replaced before lone CR. The other order would turn each "\r\n" into two line
    // breaks; "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    setText(t);
    Einpassen();
}
// Wrapped at blanks in its width; a word wider than that widens the label, lines beyond its height
// make it taller. Breaks at the end draw nothing and need no room.
void Label::Einpassen() {
    // Only ever grows the label. The height is measured at the width that was already widened for
    // the widest word.
    QString t = text();
    while (t.endsWith(u'\n')) t.chop(1);
    // A caption made only of line breaks changes nothing, and the containers are not refitted
    // either.
    if (t.isEmpty()) return;
    const QRect innen = contentsRect();
    const QFontMetrics fm = fontMetrics();
    int breiteWort = 0;
    for (const QString& wort : t.split(QRegularExpression(QStringLiteral("[ \n]")), Qt::SkipEmptyParts))
        breiteWort = std::max(breiteWort, fm.horizontalAdvance(wort));
    // The widest word, at 80 px, in a content width of 60 widens the label by 20.
    const int mehrBreite = std::max(0, breiteWort - innen.width());
    // Lays the text out in a box of almost unbounded height to measure the height it really needs.
    const QRect nötig = fm.boundingRect(QRect(0, 0, innen.width() + mehrBreite, 100000), Qt::TextWordWrap | int(alignment()), t);
    const int mehrHöhe = std::max(0, nötig.height() - innen.height());
    if (mehrBreite > 0 || mehrHöhe > 0) resize(width() + mehrBreite, height() + mehrHöhe);
    BehälterAnpassen(this);
}
void Label::FontBold(bool fett) {
    QFont f = font();
    f.setBold(fett);
    setFont(f);
    Einpassen();
}
void Label::FontSize(double punkte) {
    QFont f = font();
    f.setPointSizeF(punkte);
    setFont(f);
    Einpassen();
}

// ---- CommandButton

CommandButton::CommandButton(QWidget* parent, const std::string& name, int16_t index)
    : QPushButton(parent), Steuerelement(this, name, index) {
    // With auto-default off, the focus alone does not make a button the default. The form's
    // Standardknopf decides that.
    setAutoDefault(false);
    // The clicked signal covers both the mouse and click(), including the Return handling below.
    connect(this, &QPushButton::clicked, this, [this] { Auslösen("Click", Click); });
}
std::string CommandButton::Caption() const { return text().toStdString(); }
void CommandButton::Caption(const std::string& text) {
    setText(Q(text));
    Einpassen();
}
void CommandButton::Einpassen() {
    // Widens only, and only for a button that has a caption; a picture-only button keeps its width
    // here.
    if (!text().isEmpty() && sizeHint().width() > width()) resize(sizeHint().width(), height());
    BehälterAnpassen(this);
}
bool CommandButton::Default() const {
    // The default button is stored on the form. Outside a form, Default reads false and setting it
    // does nothing.
    const Form* form = FormVon(this);
    return form && form->Standardknopf() == this;
}
void CommandButton::Default(bool an) {
    Form* form = FormVon(this);
    if (!form) return;
    // Clearing Default on a button that is not the current default leaves the form's default
    // alone.
    if (an)
        form->Standardknopf(this);
    else if (form->Standardknopf() == this)
        form->Standardknopf(nullptr);
}
void CommandButton::keyPressEvent(QKeyEvent* e) {
    // Return or Enter with no modifier other than the keypad flag clicks the focused button
    // itself.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}
void CommandButton::Picture(const QPixmap& bild) {
    setIcon(QIcon(bild));
    // Shows the picture at its logical size on high-density screens. A null picture clears the
    // icon and keeps the previous icon size.
    if (!bild.isNull()) setIconSize(bild.deviceIndependentSize().toSize());
    Einpassen();
}

// ---- CheckBox

CheckBox::CheckBox(QWidget* parent, const std::string& name, int16_t index)
    : QCheckBox(parent), Steuerelement(this, name, index) {
    // Qt emits clicked for the user and for click(), but not for setChecked, so the Value setter
    // raises no Click.
    connect(this, &QCheckBox::clicked, this, [this] { Auslösen("Click", Click); });
}
// The caption is kept apart from text(), which may hold line breaks that KnopfEinpassen inserted.
std::string CheckBox::Caption() const { return caption_; }
void CheckBox::Caption(const std::string& text) {
    caption_ = text;
    Einpassen();
}
void CheckBox::Einpassen() { KnopfBeschriften(this, caption_); }
int16_t CheckBox::Value() const { return isChecked() ? 1 : 0; }
// Only 0 and 1 are accepted; any other value, 2 included, raises 380.
void CheckBox::Value(int16_t wert) {
    if (wert != 0 && wert != 1) UngültigerWert();
    setChecked(wert == 1);
}

// ---- OptionButton

OptionButton::OptionButton(QWidget* parent, const std::string& name, int16_t index)
    : QRadioButton(parent), Steuerelement(this, name, index) {
    // Auto-exclusive buttons under the same parent form one group, so choosing one clears the
    // others.
    setAutoExclusive(true);
    connect(this, &QRadioButton::clicked, this, [this] { Auslösen("Click", Click); });
    // Toggled fires both on the button just chosen and on the one cleared, and each moves the
    // group's tab stop.
    connect(this, &QRadioButton::toggled, this, [this] { TabstoppSetzen(); });
    TabstoppSetzen();
}
std::string OptionButton::Caption() const { return caption_; }
void OptionButton::Caption(const std::string& text) {
    caption_ = text;
    Einpassen();
}
void OptionButton::Einpassen() { KnopfBeschriften(this, caption_); }
bool OptionButton::Value() const { return isChecked(); }
void OptionButton::Value(bool gewählt) {
    if (gewählt) {
        setChecked(true);
        return;
    }
    // An exclusive button cannot be cleared directly; the group may end up with none chosen.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
    // Moves the tab stop again now that this button counts as exclusive once more. The toggled
    // call above ran while it was outside the group.
    TabstoppSetzen();
}

// Returns the group's buttons that can take a choice: exclusive siblings that are visible within
// the parent and enabled. They are ordered by row, then by column, so (y 10, x 50), (y 10, x 5)
// and (y 40, x 0) give x 5, x 50, y 40.
std::vector<OptionButton*> OptionButton::Wählbare() const {
    std::vector<OptionButton*> gruppe;
    if (!parentWidget()) return gruppe;
    for (QObject* o : parentWidget()->children())
        if (auto* b = dynamic_cast<OptionButton*>(o); b && b->autoExclusive() && b->isVisibleTo(parentWidget()) && b->isEnabled())
            gruppe.push_back(b);
    std::stable_sort(gruppe.begin(), gruppe.end(), [](const OptionButton* a, const OptionButton* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return gruppe;
}

void OptionButton::TabstoppSetzen() const {
    if (!parentWidget()) return;
    const std::vector<OptionButton*> wählbar = Wählbare();
    // The chosen button is the stop; with none chosen the first eligible button is. If no button
    // is eligible, there is no stop.
    const OptionButton* stopp = wählbar.empty() ? nullptr : wählbar.front();
    for (OptionButton* b : wählbar)
        if (b->isChecked()) {
            stopp = b;
            break;
        }
    // Only the stop can be reached with Tab. Every other exclusive sibling, hidden or disabled
    // ones included, takes the focus only on a click.
    for (QObject* o : parentWidget()->children())
        if (auto* b = dynamic_cast<OptionButton*>(o); b && b->autoExclusive())
            b->setFocusPolicy(b == stopp ? Qt::StrongFocus : Qt::ClickFocus);
}

void OptionButton::changeEvent(QEvent* e) {
    QRadioButton::changeEvent(e);
    // Enabling or disabling a button changes which buttons are eligible, and so where the stop
    // lies.
    if (e->type() == QEvent::EnabledChange) TabstoppSetzen();
}

// Focus arriving at an unchosen option other than by mouse moves on to the option already chosen
// in its group.
void OptionButton::focusInEvent(QFocusEvent* e) {
    // A click chooses the option it lands on anyway.
    if (!isChecked() && e->reason() != Qt::MouseFocusReason)
        for (OptionButton* b : Wählbare())
            if (b != this && b->isChecked()) {
                b->setFocus(e->reason());
                return;
            }
    QRadioButton::focusInEvent(e);
}

void OptionButton::keyPressEvent(QKeyEvent* e) {
    int schritt = 0;
    // Only the four arrows without modifiers move within the group; any other key goes to
    // QRadioButton.
    if (!(e->modifiers() & ~Qt::KeypadModifier)) switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Left: schritt = -1; break;
            case Qt::Key_Down:
            case Qt::Key_Right: schritt = 1; break;
            default: break;
        }
    const std::vector<OptionButton*> gruppe = schritt != 0 ? Wählbare() : std::vector<OptionButton*>{};
    if (gruppe.empty()) {
        QRadioButton::keyPressEvent(e);
        return;
    }
    // From the end round to the start, as on the desktop.
    const auto hier = std::find(gruppe.begin(), gruppe.end(), this);
    // A button outside the group starts before the first when moving forward and at the first when
    // moving back, so it lands on the first or the last button.
    const auto n = static_cast<std::ptrdiff_t>(gruppe.size());
    const std::ptrdiff_t von = hier == gruppe.end() ? (schritt > 0 ? -1 : 0) : hier - gruppe.begin();
    // C++'s % can be negative, hence the added n and second %. With n = 3, index 2 forward gives
    // (3 % 3 + 3) % 3 = 0, and index 0 back gives (-1 % 3 + 3) % 3 = 2.
    OptionButton* ziel = gruppe[static_cast<size_t>(((von + schritt) % n + n) % n)];
    // Chosen first: the focus then comes to the chosen option and stays there.
    if (!ziel->isChecked()) ziel->click();
    ziel->setFocus(schritt > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// ---- Frame

// The frame as the forms were designed with it: an etched line whose top runs through the middle
// of the caption, the caption on the frame's own background, and no fill of its own inside, so
// that the controls in it stand on the colour of the form. (The desktop styles put the caption
// above the line and shade the inside.)
class Rahmenstil : public QProxyStyle {
public:
    static constexpr int Einzug = 6;  // pixels from the frame's left edge to the caption's
    static constexpr int Abstand = 2;  // pixels of background on each side of the caption

    // Only group boxes are handled here; any other control is passed to the base style.
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* o, SubControl sc, const QWidget* w) const override {
        const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(o);
        if (cc != CC_GroupBox || !g) return QProxyStyle::subControlRect(cc, o, sc, w);
        const int höhe = g->fontMetrics.height();
        switch (sc) {
            case SC_GroupBoxLabel:
                if (g->text.isEmpty()) return {};
                // The caption box starts Einzug pixels in and is as wide as the text plus Abstand
                // on each side.
                return {Einzug, 0, g->fontMetrics.size(Qt::TextShowMnemonic, g->text).width() + 2 * Abstand, höhe};
            // With a caption, the line starts half a text height down, so a font 14 px high puts
            // it at y 7, through the caption's middle.
            case SC_GroupBoxFrame: return g->rect.adjusted(0, g->text.isEmpty() ? 0 : höhe / 2, 0, 0);
            // The contents begin below the whole caption and two pixels inside the other edges.
            case SC_GroupBoxContents: return g->rect.adjusted(2, g->text.isEmpty() ? 2 : höhe, -2, -2);
            default: return {};
        }
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* o, QPainter* p, const QWidget* w) const override {
        const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(o);
        if (cc != CC_GroupBox || !g) {
            QProxyStyle::drawComplexControl(cc, o, p, w);
            return;
        }
        // Draws a sunken shaded rectangle one pixel wide with no middle line, which gives the
        // etched look.
        qDrawShadeRect(p, subControlRect(cc, o, SC_GroupBoxFrame, w), g->palette, true, 1, 0);
        if (g->text.isEmpty()) return;
        const QRect titel = subControlRect(cc, o, SC_GroupBoxLabel, w);
        // The fill paints over the line where it runs behind the caption.
        p->fillRect(titel, g->palette.window());
        drawItemText(p, titel, Qt::AlignCenter | Qt::TextShowMnemonic, g->palette, g->state & State_Enabled, g->text,
                     QPalette::WindowText);
    }
};

// The style lives in stil_ because setStyle does not take ownership of it.
Frame::Frame(QWidget* parent, const std::string& name, int16_t index)
    : QGroupBox(parent), Steuerelement(this, name, index), stil_(std::make_unique<Rahmenstil>()) {
    // With no focus, the frame stays out of the tab chain that TabIndex builds.
    setFocusPolicy(Qt::NoFocus);
    setStyle(stil_.get());
}

// Back to the application's style before the frame's own goes.
Frame::~Frame() { setStyle(nullptr); }

std::string Frame::Caption() const { return title().toStdString(); }
void Frame::Caption(const std::string& text) {
    setTitle(Q(text));
    Einpassen();
}
// Widens the frame to its caption, then refits each child into it, then refits the frame into its
// own container.
void Frame::Einpassen() {
    if (!title().isEmpty()) {
        QStyleOptionGroupBox o;
        initStyleOption(&o);
        const QRect titel = style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, this);
        if (titel.right() + 1 > width()) resize(titel.right() + 1, height());
    }
    // Moved or made smaller by code, it still holds what grew in it.
    for (QObject* o : children())
        if (auto* kind = qobject_cast<QWidget*>(o); kind && !kind->isWindow()) BehälterAnpassen(kind);
    BehälterAnpassen(this);
}

// This is the area children must stay within, and BehälterAnpassen grows the frame to keep them
// inside it.
QRect Frame::Innenfläche() const {
    QStyleOptionGroupBox o;
    initStyleOption(&o);
    return style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxContents, this);
}

// ---- MaskEdBox

namespace {
// These mask characters are input positions; any other mask character is a literal that the text
// shows unchanged.
bool IstStelle(QChar m) { return m == u'#' || m == u'9' || m == u'?' || m == u'A' || m == u'a' || m == u'&' || m == u'C'; }
// Handles #, 9 and the letter and alphanumeric codes; & and C take any printable character through
// the default branch.
bool PasstZu(QChar c, QChar m) {
    switch (m.unicode()) {
        case u'#':
        case u'9': return c.isDigit();
        case u'?': return c.isLetter();
        case u'A':
        case u'a': return c.isLetterOrNumber();
        default: return c.isPrint();
    }
}
}  // namespace

// Installed on the box as its child, it rewrites typed keys in eventFilter and keeps a focusing
// click from undoing the selection in Maus.
class MaskenFilter : public QObject {
public:
    explicit MaskenFilter(MaskEdBox* box) : QObject(box), box_(box) {}
    bool eventFilter(QObject*, QEvent* e) override;

private:
    bool Maus(QEvent* e);
    MaskEdBox* box_;
    bool klickFokus_ = false;  // the focus came with a click that has not reached the box yet
    bool festhalten_ = false;  // that click is held from the box, so it keeps its selection
};

// A click that gives the box the focus keeps the selection its GotFocus handler made, as Tab
// does; a click into a box that has the focus places the caret.
bool MaskenFilter::Maus(QEvent* e) {
    switch (e->type()) {
        case QEvent::FocusIn:
            klickFokus_ = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
            return false;
        case QEvent::FocusOut:
            klickFokus_ = festhalten_ = false;
            return false;
        case QEvent::MouseButtonPress:
            // A click is held only if it brought the focus and the box already had selected text
            // when the press arrived.
            festhalten_ = klickFokus_ && box_->hasSelectedText();
            klickFokus_ = false;
            return festhalten_;
        case QEvent::MouseMove:
            // Moves are swallowed while the click is held, so dragging cannot change the
            // selection.
            return festhalten_;
        case QEvent::MouseButtonRelease: {
            // Releasing the button ends the hold, and the release of a held click is swallowed
            // too.
            const bool gehalten = festhalten_;
            festhalten_ = false;
            return gehalten;
        }
        default: return false;
    }
}

MaskEdBox::MaskEdBox(QWidget* parent, const std::string& name, int16_t index)
    : QLineEdit(parent), Steuerelement(this, name, index) {
    // The context menu and drag and drop are switched off; the filter checks only typed and pasted
    // keys.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    installEventFilter(new MaskenFilter(this));
    // textChanged also fires for setText, so Mask, PromptChar and the Text setter raise Change as
    // well.
    connect(this, &QLineEdit::textChanged, this, [this] { Auslösen("Change", Change); });
}

void MaskEdBox::Mask(const std::string& maske) {
    maske_ = maske;
    MaskeAnwenden();
}

void MaskEdBox::PromptChar(const std::string& zeichen) {
    QString z = Q(zeichen);
    // Exactly one UTF-16 character is accepted; an empty or longer string raises 380.
    if (z.size() != 1) UngültigerWert();
    const QChar alt = prompt_;
    prompt_ = z.at(0);
    if (!maske_.empty()) {
        QString t = text();
        QString m = Q(maske_);
        // Swaps the old prompt for the new one at input positions only, so with mask "##.##" the
        // text "1_.__" becomes "1*.**" when '_' gives way to '*'.
        for (int i = 0; i < t.size() && i < m.size(); ++i)
            if (IstStelle(m.at(i)) && t.at(i) == alt) t[i] = prompt_;
        setText(t);
    }
}

// Negative lengths raise 380, and 0 means 32767. The limit is not stored: with a mask it is
// ignored, and clearing the mask later resets it to 32767.
void MaskEdBox::MaxLength(int16_t n) {
    if (n < 0) UngültigerWert();
    if (maske_.empty()) setMaxLength(n == 0 ? 32767 : n);
}

void MaskEdBox::MaskeAnwenden() {
    if (maske_.empty()) {
        setMaxLength(32767);
        return;
    }
    QString m = Q(maske_);
    QString leer;
    // Builds the empty template, so mask "##/##" with prompt '_' gives "__/__".
    for (QChar c : m) leer += IstStelle(c) ? prompt_ : c;
    // Limiting the length to the mask's length keeps text and mask position by position.
    setMaxLength(static_cast<int>(m.size()));
    // Setting a mask discards the text that stood before.
    setText(leer);
}

std::string MaskEdBox::Text() const { return text().toStdString(); }

void MaskEdBox::Text(const std::string& text) {
    if (maske_.empty()) {
        setText(Q(text));
        return;
    }
    // The text must fit the mask: each position a matching character or the prompt character.
    const QString m = Q(maske_);
    const QString t = Q(text);
    QString neu;
    // j walks the given text while i walks the mask.
    int j = 0;
    for (int i = 0; i < m.size(); ++i) {
        const QChar mc = m.at(i);
        if (!IstStelle(mc)) {
            neu += mc;
            // A literal is taken from the mask and skipped in the text only where the text holds
            // it. With mask "##.##", both "1234" and "12.34" give "12.34".
            if (j < t.size() && t.at(j) == mc) ++j;
            continue;
        }
        // A short text is padded with prompts: "12" gives "12.__".
        if (j >= t.size()) {
            neu += prompt_;
            continue;
        }
        const QChar c = t.at(j++);
        if (c == prompt_ || (c == u' ' && prompt_ == u' '))
            neu += prompt_;
        else if (PasstZu(c, mc))
            neu += c;
        else
            UngültigerWert();
    }
    // Characters left over after the mask ends raise 380, and the box keeps its old text.
    if (j < t.size()) UngültigerWert();
    setText(neu);
}

// Returns the start of the selection, or the caret position when nothing is selected.
int32_t MaskEdBox::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
void MaskEdBox::SelStart(int32_t n) {
    if (n < 0) UngültigerWert();
    // Positions past the end are clamped to the end. Setting the caret also clears any selection,
    // so SelStart must be set before SelLength.
    setCursorPosition(std::min<int32_t>(n, static_cast<int32_t>(text().size())));
}
int32_t MaskEdBox::SelLength() const { return hasSelectedText() ? static_cast<int32_t>(selectedText().size()) : 0; }
void MaskEdBox::SelLength(int32_t n) {
    if (n < 0) UngültigerWert();
    const int start = SelStart();
    // The length is cut at the end of the text; a length of 0 or less only places the caret.
    const int länge = std::min<int32_t>(n, static_cast<int32_t>(text().size()) - start);
    if (länge <= 0)
        setCursorPosition(start);
    else
        setSelection(start, länge);
}

// Typing into a mask overwrites positions; deleting puts the prompt character back.
bool MaskenFilter::eventFilter(QObject*, QEvent* e) {
    // Events other than key presses go to the mouse handling; without a mask, keys reach QLineEdit
    // unchanged.
    if (e->type() != QEvent::KeyPress) return Maus(e);
    // Each key handled below rewrites the text itself and returns true, so QLineEdit never sees
    // it.
    if (box_->Mask().empty()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const QString m = QString::fromStdString(box_->Mask());
    QString t = box_->text();
    const QChar prompt = box_->prompt_;
    int pos = box_->cursorPosition();
    const bool auswahl = box_->hasSelectedText();
    const int von = auswahl ? box_->selectionStart() : pos;
    const int bis = auswahl ? von + static_cast<int>(box_->selectedText().size()) : pos;
    // Clears only input positions to the prompt; literals in the range stay.
    auto leeren = [&](int a, int b) {
        for (int i = a; i < b && i < m.size(); ++i)
            if (IstStelle(m.at(i))) t[i] = prompt;
    };
    auto setzen = [&](int cursor) {
        box_->setText(t);
        box_->setCursorPosition(cursor);
    };
    // Backspace at position 0 with no selection is swallowed and changes nothing.
    if (k->key() == Qt::Key_Backspace) {
        if (auswahl) {
            leeren(von, bis);
            setzen(von);
        } else if (pos > 0) {
            // Steps back over literals to the previous input position. With mask "##.##" and the
            // caret at 3, position 2 is the '.', so position 1 is cleared and the caret goes to 1.
            int p = pos - 1;
            while (p > 0 && !IstStelle(m.at(p))) --p;
            leeren(p, p + 1);
            setzen(p);
        }
        return true;
    }
    if (k->key() == Qt::Key_Delete) {
        // Delete clears the position at the caret, or the selection, without moving the rest of
        // the text left.
        leeren(von, auswahl ? bis : pos + 1);
        setzen(von);
        return true;
    }
    // A paste runs the clipboard text through the same per-position checks as typing.
    QString eingabe;
    if (k->matches(QKeySequence::Paste))
        eingabe = QApplication::clipboard()->text();
    else if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !k->text().isEmpty() && k->text().at(0).isPrint())
        eingabe = k->text();
    else
        return false;
    // Typing over a selection clears all of it first.
    if (auswahl) leeren(von, bis);
    int p = von;
    // Fills input positions one by one, skipping literals. Pasting "1234" at 0 into "##.##" gives
    // "12.34" with the caret at 5.
    for (QChar c : eingabe) {
        while (p < m.size() && !IstStelle(m.at(p))) ++p;
        // Input left over at the end of the mask is dropped.
        if (p >= m.size()) break;
        if (c == u' ' || c == prompt)
            t[p] = prompt;
        else if (PasstZu(c, m.at(p)))
            t[p] = c;
        else
            break;  // a character that does not fit the position is refused
        // The first character that does not fit stops the input, and the rest is dropped. Typing
        // "a" at 0 into "##.##" leaves the text as it was.
        ++p;
    }
    while (p < m.size() && !IstStelle(m.at(p))) ++p;
    // The caret goes past any literals that follow, so the next character lands on an input
    // position.
    setzen(p);
    return true;
}

// ---- ComboBox

ComboBox::ComboBox(QWidget* parent, const std::string& name, int16_t index)
    : QComboBox(parent), Steuerelement(this, name, index) {
    // With no insert, Return does not add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // A new box is editable, which is style 0.
    Style(0);
    // activated fires only for a choice the user makes, not for setCurrentIndex, so code setting
    // ListIndex raises no Click.
    connect(this, &QComboBox::activated, this, [this](int) { Auslösen("Click", Click); });
}

void ComboBox::Style(int16_t stil) {
    // Only 0, editable text, and 2, list only, are accepted.
    if (stil != 0 && stil != 2) UngültigerWert();
    setEditable(stil == 0);
    if (stil == 0) {
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);  // the box completes by itself (keyPressEvent)
        // textEdited fires only for the user's own edits, not for setEditText.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Auslösen("Change", Change); });
    }
}

// Remembers the text on entry for Escape. Keyboard entry selects it all; a click keeps the caret
// where it landed.
void ComboBox::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    // Back from its own list or from another window the box goes on where it was.
    const Qt::FocusReason grund = e->reason();
    // Focus coming back from the popup list or from another window keeps the remembered text and
    // the current selection.
    if (!lineEdit() || grund == Qt::PopupFocusReason || grund == Qt::ActiveWindowFocusReason) return;
    beimEintritt_ = currentText();
    if (grund != Qt::MouseFocusReason) lineEdit()->selectAll();
}

void ComboBox::keyPressEvent(QKeyEvent* e) {
    const bool ohne = !(e->modifiers() & ~Qt::KeypadModifier);
    // Escape brings back the text from entry, and the item with that exact text if there is one.
    if (lineEdit() && ohne && e->key() == Qt::Key_Escape) {
        const int i = findText(beimEintritt_, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0) setCurrentIndex(i);
        setEditText(beimEintritt_);
        lineEdit()->selectAll();
        return;
    }
    QComboBox::keyPressEvent(e);
    QLineEdit* zeile = lineEdit();
    if (!zeile) return;
    // After the base class has stepped to another item, the whole text is selected, so typing
    // replaces it.
    if (ohne && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        zeile->selectAll();
        return;
    }
    // Typed at the end of the text: the first item that begins with exactly what stands there
    // (the items are exact texts), its rest selected, so the next character replaces it.
    const bool zeichen = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !e->text().isEmpty() &&
                         e->text().at(0).isPrint();
    const QString getippt = zeile->text();
    // Completes only a printable character typed at the end of the text with nothing selected once
    // the base class has handled it.
    if (!zeichen || getippt.isEmpty() || zeile->hasSelectedText() || zeile->cursorPosition() != getippt.size()) return;
    for (int i = 0; i < count(); ++i) {
        const QString eintrag = itemText(i);
        // Case-sensitive, and an item equal to the typed text is skipped. With items "Berlin" and
        // "Bern", typing "Ber" picks "Berlin" and selects "lin".
        if (eintrag.size() <= getippt.size() || !eintrag.startsWith(getippt, Qt::CaseSensitive)) continue;
        setCurrentIndex(i);
        setEditText(eintrag);
        zeile->setSelection(static_cast<int>(getippt.size()), static_cast<int>(eintrag.size() - getippt.size()));
        return;
    }
}

// Runs the KeyDown handler first; true means the handler consumed the key.
bool ComboBox::TasteVorab(int16_t& KeyCode, int16_t& Shift) { return KeyDownVorab(KeyDown, KeyCode, Shift); }

// Takes the focus and sends the key now being handled, from LaufendeTaste, to the box as a new
// event, so a key pressed elsewhere lands here.
void ComboBox::TasteAnnehmen() {
    setFocus(Qt::OtherFocusReason);
    const QKeyEvent* k = LaufendeTaste();
    if (!k) return;
    const bool schreibt = !k->text().isEmpty() && k->text().at(0).isPrint() &&
                          !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // A printable key replaces the whole text instead of adding to it.
    if (schreibt && lineEdit()) lineEdit()->selectAll();
    QKeyEvent kopie(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count());
    QApplication::sendEvent(this, &kopie);
}

void ComboBox::Clear() { clear(); }
void ComboBox::AddItem(const std::string& text) { addItem(Q(text)); }
int32_t ComboBox::ListCount() const { return count(); }
std::string ComboBox::List(int32_t i) const {
    // The index counts from 0; -1 or count() and beyond raise 381.
    if (i < 0 || i >= count()) throw Laufzeitfehler(381, "Ungültiger Index für Eigenschaftenfeld");
    return itemText(i).toStdString();
}
int32_t ComboBox::ListIndex() const {
    const int i = currentIndex();
    // An editable box reports -1 when its text differs from the current item's, so item "Bern"
    // with the typed text "Ber" gives -1.
    if (i >= 0 && (!isEditable() || itemText(i) == currentText())) return i;
    return -1;
}
void ComboBox::ListIndex(int32_t i) {
    // -1 clears the selection and also clears the text of an editable box; other values outside
    // the list raise 380.
    if (i < -1 || i >= count()) UngültigerWert();
    setCurrentIndex(i);
    if (i == -1 && isEditable()) clearEditText();
}
std::string ComboBox::Text() const { return currentText().toStdString(); }
void ComboBox::Text(const std::string& text) {
    if (isEditable()) {
        const int i = findText(Q(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // An editable box selects a matching item if there is one and takes the text in either
        // case.
        if (i >= 0) setCurrentIndex(i);
        setEditText(Q(text));
        return;
    }
    const int i = findText(Q(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A list-only box accepts only the exact text of an item; any other text raises 383.
    if (i < 0) throw Laufzeitfehler(383, "Eigenschaft 'Text' ist schreibgeschützt");
    setCurrentIndex(i);
}

}  // namespace flavo::ui
