/*
 * Ensures a Qt application exists, gives widgets integer handles and resolves them back, reparents
 * forms into a host's MDI area, stores a form's extended style, drives the screen's mouse pointer
 * and opens help topics. A handle is kept twice: as a property on the widget, so asking again
 * returns the same number, and in a static map of guarded pointers, so a handle outlives nothing
 * it names. SetParent and SetWindowLongA both resolve their handles through FensterAusHandle.
 */
#include "platform/ui/System.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QUrl>
#include <map>

#include "platform/ui/Form.h"

namespace flavo::ui {

void AnwendungSicherstellen() {
    if (QCoreApplication::instance()) return;
    // Static, because QApplication keeps references to argc and argv, which must stay valid as
    // long as it lives.
    static int argc = 1;
    static char name[] = "flavo";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

namespace {
// Handles in the manner of the original's: small multiples of 4 above 0x10000, never 0.
std::map<int32_t, QPointer<QWidget>>& Handles() {
    static std::map<int32_t, QPointer<QWidget>> h;
    return h;
}
const char* const HandleEigenschaft = "flavoHandle";
}  // namespace

int32_t FensterHandle(QWidget* w) {
    if (!w) return 0;
    QVariant v = w->property(HandleEigenschaft);
    if (v.isValid()) return v.toInt();
    // The first new widget gets 0x10004, the next 0x10008; a widget that already has the property
    // returns its stored number above.
    static int32_t nächstes = 0x10000;
    nächstes += 4;
    w->setProperty(HandleEigenschaft, nächstes);
    Handles()[nächstes] = w;
    return nächstes;
}

QWidget* FensterAusHandle(int32_t handle) {
    if (handle == 0) return nullptr;
    auto& h = Handles();
    if (auto it = h.find(handle); it != h.end()) {
        if (it->second) return it->second.data();
        // A guarded pointer whose widget was deleted is dropped, and the lookup falls through to
        // the native ids.
        h.erase(it);
    }
    // A native window id, as a host without this layer's handles hands it over.
    if (qApp)
        for (QWidget* w : QApplication::allWidgets())
            if (w->internalWinId() != 0 && static_cast<int32_t>(w->internalWinId()) == handle) return w;
    return nullptr;
}

int32_t SetParent(int32_t hWndChild, int32_t hWndNewParent) {
    QWidget* kind = FensterAusHandle(hWndChild);
    QWidget* eltern = FensterAusHandle(hWndNewParent);
    if (!kind || !eltern) return 0;
    QWidget* bisher = kind->parentWidget();
    // A form inside a sub-window reports the MDI area as its previous parent, not the sub-window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(bisher)) bisher = sub->mdiArea();
    const int32_t vorher = bisher ? FensterHandle(bisher) : 0;

    QMdiArea* bereich = qobject_cast<QMdiArea*>(eltern);
    if (!bereich) bereich = eltern->findChild<QMdiArea*>();
    auto* form = dynamic_cast<Form*>(kind);
    if (bereich && form) {
        // Leaving a previous sub-window first, so that addSubWindow does not nest the form.
        if (qobject_cast<QMdiSubWindow*>(form->parentWidget())) form->AusMdiLösen();
        const bool sichtbar = form->isVisible();
        const QPoint pos = form->pos();
        const QSize innen = form->size();
        QMdiSubWindow* sub = bereich->addSubWindow(form);
        // Closing the sub-window must not delete it, nor the form inside it.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        // Deleting the host's area (or the sub-window) would delete the form with it.
        QObject::connect(bereich, &QObject::destroyed, form, [form](QObject* weg) { form->MdiVerloren(weg); });
        QObject::connect(sub, &QObject::destroyed, form, [form](QObject* weg) { form->MdiVerloren(weg); });
        sub->setWindowIcon(form->windowIcon());
        // The sub-window's frame around the form's client area as it was designed.
        QMargins rand = sub->contentsMargins();
        if (sub->layout()) rand += sub->layout()->contentsMargins();
        // The client size is kept: a 400×300 form with margins 4, 24, 4, 4 gets a 408×328
        // sub-window.
        sub->resize(innen.width() + rand.left() + rand.right(), innen.height() + rand.top() + rand.bottom());
        sub->move(pos);
        if (sichtbar) sub->show();
        return vorher;
    }
    const bool sichtbar = kind->isVisible();
    const QPoint pos = kind->pos();
    // Qt::Widget makes it a child, not a top-level window; setParent hides the widget, hence the
    // show again.
    kind->setParent(eltern, Qt::Widget);
    kind->move(pos);
    if (sichtbar) kind->show();
    return vorher;
}

int32_t SetWindowLongA(int32_t hWnd, int32_t nIndex, int32_t dwNewLong) {
    auto* form = dynamic_cast<Form*>(FensterAusHandle(hWnd));
    if (!form || nIndex != GWL_EXSTYLE) return 0;
    const int32_t vorher = form->exStil_;
    form->exStil_ = dwNewLong;
    form->update();
    return vorher;
}

void DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
int16_t mauszeiger = 0;
}

int16_t Screen::MousePointer() { return mauszeiger; }

void Screen::MousePointer(int16_t zeiger) {
    AnwendungSicherstellen();
    // Only one override cursor of this code stands on the application's stack: a later pointer
    // changes it and 0 removes it. Any code other than 11 shows the arrow.
    const bool vorher = mauszeiger != 0;
    mauszeiger = zeiger;
    if (zeiger == 0) {
        if (vorher) QApplication::restoreOverrideCursor();
        return;
    }
    QCursor c(zeiger == 11 ? Qt::WaitCursor : Qt::ArrowCursor);
    if (vorher)
        QApplication::changeOverrideCursor(c);
    else
        QApplication::setOverrideCursor(c);
}

namespace {
std::function<void(const std::string&, const std::string&)>& HilfeBeobachter() {
    static std::function<void(const std::string&, const std::string&)> b;
    return b;
}
}  // namespace

void SetzeHilfeBeobachter(std::function<void(const std::string& datei, const std::string& thema)> beobachter) {
    HilfeBeobachter() = std::move(beobachter);
}

int32_t HtmlHelpA(int32_t hwndCaller, const std::string& datei, uint32_t befehl, const std::string& thema) {
    (void)hwndCaller;
    (void)befehl;
    // An observer set by SetzeHilfeBeobachter replaces the desktop call entirely.
    if (HilfeBeobachter()) {
        HilfeBeobachter()(datei, thema);
        return 0;
    }
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(datei));
    if (!thema.empty()) url.setFragment(QString::fromStdString(thema));
    QDesktopServices::openUrl(url);
    return 0;
}

}  // namespace flavo::ui
