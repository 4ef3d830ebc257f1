/*
 * Implements the form's life cycle. Load runs Form_Load once. Show loads first, then either shows
 * the window or runs a nested QEventLoop until ModalBeenden quits it. Unload and the close button
 * both run Form_Unload through EntladenDurchführen and then end any modal loop. Sizes are twips
 * converted by Pixel and Twips, applied to Außen(), which is the MDI sub-window once the form sits
 * in one. A focusChanged connection records the form's last focused control, which
 * TastenZurückgeben and the Tastenrückgabe guard give the keys back to.
 */
#include "platform/ui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <qdrawutil.h>

#include "platform/ui/Ereignis.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/Steuerelemente.h"
#include "platform/ui/System.h"
#include "platform/ui/Verteiler.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::ui {

namespace {
// The modal observer; when it is empty, nobody acts for the user.
std::function<void(Form&)>& ModalBeobachter() {
    static std::function<void(Form&)> b;
    return b;
}
// The low byte is red, so 0x0000FF gives red 255 and 0xFF0000 gives blue 255.
QColor Farbe(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// The forms are designed in twips for the original's narrow dialog fonts; where those are missing,
// metric-compatible or condensed faces keep the captions inside their controls.
void SchriftenEinrichten() {
    // The static flag means the substitutions are registered once per process, however many forms
    // are built.
    static bool fertig = false;
    if (fertig) return;
    fertig = true;
    const QStringList ersatz{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                             QStringLiteral("DejaVu Sans Condensed")};
    for (const char* familie : {"MS Sans Serif", "Tahoma", "Arial"})
        QFont::insertSubstitutions(QString::fromLatin1(familie), ersatz);
}
}  // namespace

Form::Form(std::string name) : QWidget(nullptr, Qt::Window) {
    AnwendungSicherstellen();
    VerteilerEinrichten();
    setObjectName(QString::fromStdString(name));
    // Closing must not delete the form, because a later Load reuses the same object and its
    // controls.
    setAttribute(Qt::WA_DeleteOnClose, false);
    SchriftenEinrichten();
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));  // the original's form font
    FensterHandle(this);
    // Records the control whenever the focus lands on one of this form's controls; when the focus
    // leaves the form, the last value is kept.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* jetzt) {
        if (QWidget* s = ActiveControl(); s && jetzt) letzteSteuerung_ = s;
    });
}

Form::~Form() {
    // A form destroyed while shown modally quits its loop; Show then finds selbst null and returns
    // without touching the form.
    if (modal_) modal_->quit();
    AusMdiLösen();
}

std::string Form::Name() const { return objectName().toStdString(); }

void Form::SetzeModalBeobachter(std::function<void(Form&)> beobachter) { ModalBeobachter() = std::move(beobachter); }

void Form::Load() {
    if (geladen_) return;
    geladen_ = true;
    EreignisAufrufen(this, "Load", [this] { Form_Load(); });
}

void Form::Show(int16_t Modal) {
    Load();
    // Form_Load may have called Unload, which clears geladen_.
    if (!geladen_) return;  // Form_Load unloaded it again
    QWidget* w = Außen();
    if (Modal == 0) {
        w->show();
        w->raise();
        w->activateWindow();
        return;
    }
    if (w->isVisible()) throw Laufzeitfehler(400, "Formular wird bereits angezeigt; kann nicht modal angezeigt werden");
    const Tastenrückgabe rückgabe;
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->raise();
    w->activateWindow();
    QEventLoop schleife;
    // The QPointer tells Show whether the form was destroyed while its loop ran.
    QPointer<Form> selbst = this;
    modal_ = &schleife;
    if (ModalBeobachter()) {
        auto beobachter = ModalBeobachter();
        // With the loop as context, the call is dropped if the loop has already gone.
        QTimer::singleShot(0, &schleife, [selbst, beobachter] {
            if (selbst) beobachter(*selbst);
        });
    }
    // A quit before exec does not stop a later exec, so the loop is entered only if the form is
    // still shown and loaded; otherwise it would never end.
    if (w->isVisible() && geladen_) schleife.exec();
    if (!selbst) return;
    modal_ = nullptr;
    Außen()->setWindowModality(Qt::NonModal);
}

void Form::Hide() {
    Außen()->hide();
    ModalBeenden();
}

bool Form::Visible() const { return Außen()->isVisible(); }

bool Form::EntladenDurchführen() {
    // imEntladen_ makes an Unload or close reached from within Form_Unload return at once; a
    // nonzero Cancel keeps the form loaded.
    imEntladen_ = true;
    int16_t cancel = 0;
    EreignisAufrufen(this, "Unload", [this, &cancel] { Form_Unload(cancel); });
    imEntladen_ = false;
    return cancel == 0;
}

void Form::Unload() {
    if (!geladen_ || imEntladen_) return;
    if (!EntladenDurchführen()) return;
    geladen_ = false;
    Außen()->hide();
    AusMdiLösen();
    ModalBeenden();
}

// Return or keypad Enter with no modifier beyond the keypad one; Shift+Return, for example, goes
// on to QWidget. The key arrives here only when no control used it.
void Form::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier) && standard_ &&
        standard_->isVisible() && standard_->isEnabled()) {
        standard_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Form::closeEvent(QCloseEvent* e) {
    // A close while unloaded, or from within Form_Unload, is accepted without running Form_Unload
    // again; a cancel ignores the close so the window stays.
    if (!geladen_ || imEntladen_) {
        e->accept();
        return;
    }
    if (!EntladenDurchführen()) {
        e->ignore();
        return;
    }
    geladen_ = false;
    e->accept();
    AusMdiLösen();
    ModalBeenden();
}

void Form::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Disabling the form sent the keys to the next control of its window, outside the form.
    if (e->type() == QEvent::EnabledChange && isEnabled()) TastenZurückgeben();
}

void Form::TastenZurückgeben() {
    QWidget* s = letzteSteuerung_;
    // Gives the keys back only when the form and that control are both shown and enabled and no
    // control of the form has them now.
    if (!s || !isVisible() || !isEnabled() || !s->isVisible() || !s->isEnabled() || ActiveControl()) return;
    // Keys that went to another window of the application meanwhile (the user's choice) stay there.
    QWidget* fokus = QApplication::focusWidget();
    if (fokus && fokus->window() != window()) return;
    // Activating the sub-window first lets the MDI area hand the focus to this form's window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (QMdiArea* bereich = sub->mdiArea()) bereich->setActiveSubWindow(sub);
    window()->activateWindow();
    s->setFocus(Qt::ActiveWindowFocusReason);
}

Tastenrückgabe::Tastenrückgabe() {
    // The form is captured only when one of its controls has the keys at construction.
    if (Form* f = FormVon(QApplication::focusWidget()); f && f->ActiveControl()) form_ = f;
}

Tastenrückgabe::~Tastenrückgabe() {
    if (form_) form_->TastenZurückgeben();
}

void Form::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A hide the window system causes, such as minimising, is spontaneous and leaves the modal
    // loop running.
    if (!e->spontaneous()) ModalBeenden();
}

void Form::ModalBeenden() {
    if (modal_) modal_->quit();
}

void Form::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    // With the WS_EX_WINDOWEDGE bit of the last SetWindowLongA style set, a 2-pixel raised panel
    // is drawn around the client area.
    if (exStil_ & WS_EX_WINDOWEDGE) {
        QPainter p(this);
        qDrawShadePanel(&p, rect(), palette(), false, 2);
    }
}

QWidget* Form::Außen() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
    return const_cast<Form*>(this);
}

void Form::AusMdiLösen() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub) return;
    // The sub-window's position is taken before the form leaves it, so the top-level window
    // appears at the same place. setWidget(nullptr) comes before the sub-window is removed and
    // deleted, so that deletion does not take the form with it.
    QPoint pos = sub->pos();
    sub->setWidget(nullptr);
    if (parentWidget()) setParent(nullptr);
    setWindowFlags(windowFlags() | Qt::Window);
    move(pos);
    if (QMdiArea* area = sub->mdiArea()) area->removeSubWindow(sub);
    sub->deleteLater();
}

void Form::MdiVerloren(const QObject* quelle) {
    // The host's window goes away with its children; the form is the component's and stays,
    // as a hidden, unloaded top-level window. Only the window it sits in now counts.
    bool darin = false;
    // The walk checks every ancestor, so the destruction of the MDI area and of the sub-window
    // both count.
    for (const QObject* p = parent(); p && !darin; p = p->parent()) darin = p == quelle;
    if (!darin) return;
    hide();
    setParent(nullptr);
    setWindowFlags(windowFlags() | Qt::Window);
    geladen_ = false;
    ModalBeenden();
}

std::string Form::Caption() const { return windowTitle().toStdString(); }
void Form::Caption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
void Form::Icon(const QIcon& icon) { setWindowIcon(icon); }

void Form::BackColor(uint32_t rgb) {
    // hinten_ keeps the raw value for the getter. autoFillBackground is needed for the palette's
    // Window colour to be painted.
    hinten_ = rgb;
    QPalette p = palette();
    p.setColor(QPalette::Window, Farbe(rgb));
    setPalette(p);
    setAutoFillBackground(true);
}

int16_t Form::WindowState() const {
    Qt::WindowStates s = Außen()->windowState();
    // Minimised is tested first, so a window minimised from maximised, which carries both flags,
    // reports vbMinimized.
    if (s & Qt::WindowMinimized) return vbMinimized;
    if (s & Qt::WindowMaximized) return vbMaximized;
    return vbNormal;
}

void Form::WindowState(int16_t state) {
    Qt::WindowState s;
    switch (state) {
        case vbNormal: s = Qt::WindowNoState; break;
        case vbMinimized: s = Qt::WindowMinimized; break;
        case vbMaximized: s = Qt::WindowMaximized; break;
        default: throw Laufzeitfehler(380, "Ungültiger Eigenschaftswert");
    }
    Außen()->setWindowState(s);
}

float Form::Top() const { return Twips(Außen()->pos().y()); }
void Form::Top(float twips) { Außen()->move(Außen()->pos().x(), Pixel(twips)); }
float Form::Left() const { return Twips(Außen()->pos().x()); }
void Form::Left(float twips) { Außen()->move(Pixel(twips), Außen()->pos().y()); }
// E.g. ScaleWidth 6450 gives Width 6540, and setting Width to 6540 gives a client width of 6450
// again.
float Form::Width() const { return ScaleWidth() + RahmenBreite; }
void Form::Width(float twips) { ScaleWidth(twips - RahmenBreite); }
float Form::Height() const { return ScaleHeight() + RahmenHöhe; }
void Form::Height(float twips) { ScaleHeight(twips - RahmenHöhe); }
float Form::ScaleWidth() const { return Twips(width()); }
float Form::ScaleHeight() const { return Twips(height()); }

void Form::ScaleWidth(float twips) {
    // Negative sizes clamp to 0. In an MDI area, the sub-window grows by the same pixel
    // difference, so its frame keeps its size.
    const int w = std::max(0, Pixel(twips));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->resize(sub->width() + (w - width()), sub->height());
    resize(w, height());
}

void Form::ScaleHeight(float twips) {
    const int h = std::max(0, Pixel(twips));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->resize(sub->width(), sub->height() + (h - height()));
    resize(width(), h);
}

namespace {
// The window's own choice of buttons: the desktop decides unless the hints are customised.
void Knopf(QWidget* w, Qt::WindowType knopf, bool an) {
    // Setting CustomizeWindowHint shows only the hints listed. On the first customisation,
    // minimise and maximise are added, so that switching one off keeps the other. setWindowFlags
    // hides a visible widget, so it is shown again.
    Qt::WindowFlags f = w->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint;
    if (!(w->windowFlags() & Qt::CustomizeWindowHint)) f |= Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    f.setFlag(knopf, an);
    const bool sichtbar = w->isVisible();
    w->setWindowFlags(f);
    if (sichtbar) w->show();
}

// The window a dialog belongs to: the one the user worked in, or the host's window with its MDI area.
QWidget* Besitzer(const QWidget* fenster) {
    // The active window is preferred; otherwise the first visible top-level window holding an MDI
    // area is used; the dialog itself never counts.
    QWidget* aktiv = QApplication::activeWindow();
    if (aktiv && aktiv != fenster && aktiv->isVisible()) return aktiv;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != fenster && w->isVisible() && w->findChild<QMdiArea*>()) return w;
    return nullptr;
}

// The owner's part a dialog is centred over, in screen coordinates.
QRect Besitzfläche(QWidget* besitzer) {
    if (auto* mdi = besitzer->findChild<QMdiArea*>(); mdi && mdi->isVisible())
        return {mdi->mapToGlobal(QPoint(0, 0)), mdi->size()};
    QRect fläche = besitzer->geometry();
    if (auto* menü = besitzer->findChild<QMenuBar*>(); menü && menü->isVisible())
        fläche.setTop(std::min(fläche.bottom(), menü->mapToGlobal(QPoint(0, menü->height())).y()));
    return fläche;
}
}  // namespace

void Form::ÜberBesitzerZentrieren() {
    QWidget* w = Außen();
    // The outer size as Width and Height give it: the desktop's frame is not known before the window shows.
    const QSize außen(Pixel(Width()), Pixel(Height()));
    QRect ziel;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->mdiArea())
        ziel = sub->mdiArea()->viewport()->rect();
    else if (QWidget* besitzer = Besitzer(this))
        ziel = Besitzfläche(besitzer);
    else if (QScreen* schirm = QGuiApplication::primaryScreen())
        ziel = schirm->availableGeometry();
    else
        return;
    // E.g. a target of 0,0 and 1000 by 800 with an outer size of 600 by 900 gives (200, -50), and
    // the clamp moves y to 0.
    QPoint p = ziel.center() - QPoint(außen.width() / 2, außen.height() / 2);
    p.setX(std::max(p.x(), ziel.left()));
    p.setY(std::max(p.y(), ziel.top()));
    w->move(p);
}

void Form::MinButton(bool an) { Knopf(this, Qt::WindowMinimizeButtonHint, an); }
void Form::MaxButton(bool an) { Knopf(this, Qt::WindowMaximizeButtonHint, an); }

int32_t Form::hWnd() const { return FensterHandle(const_cast<Form*>(this)); }

QWidget* Form::ActiveControl() const {
    QWidget* fw = QApplication::focusWidget();
    // Walks from the focus widget up to the form and takes the first Steuerelement, reporting its
    // Widget() only when that control's own form is this one.
    for (QWidget* p = fw; p && p != this; p = p->parentWidget()) {
        if (auto* s = dynamic_cast<Steuerelement*>(p)) return FormVon(p) == this ? s->Widget() : nullptr;
    }
    return nullptr;
}

bool Form::VorschauTaste(int16_t& KeyCode, int16_t Shift) {
    EreignisAufrufen(this, "KeyDown", [this, &KeyCode, &Shift] { Form_KeyDown(KeyCode, Shift); });
    // Form_KeyDown can swallow the key by setting KeyCode to 0, which makes this return true.
    return KeyCode == 0;
}

}  // namespace flavo::ui
