#include "platform/ui/Verteiler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "platform/ui/Ereignis.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/Steuerelemente.h"

namespace flavo::ui {

bool TastenCode(const QKeyEvent& e, int16_t& KeyCode, int16_t& Shift) {
    Qt::KeyboardModifiers m = e.modifiers();
    Shift = 0;
    if (m & Qt::ShiftModifier) Shift |= vbShiftMask;
    if (m & Qt::ControlModifier) Shift |= vbCtrlMask;
    if (m & Qt::AltModifier) Shift |= vbAltMask;
    const int k = e.key();
    int code = 0;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        code = vbKeyA + (k - Qt::Key_A);
    else if (k >= Qt::Key_0 && k <= Qt::Key_9)
        code = (m & Qt::KeypadModifier) ? vbKeyNumpad0 + (k - Qt::Key_0) : vbKey0 + (k - Qt::Key_0);
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        code = vbKeyF1 + (k - Qt::Key_F1);
    else {
        switch (k) {
            case Qt::Key_Backtab:
                Shift |= vbShiftMask;
                code = vbKeyTab;
                break;
            case Qt::Key_Tab: code = vbKeyTab; break;
            case Qt::Key_Backspace: code = vbKeyBack; break;
            case Qt::Key_Return:
            case Qt::Key_Enter: code = vbKeyReturn; break;
            case Qt::Key_Shift: code = vbKeyShift; break;
            case Qt::Key_Control: code = vbKeyControl; break;
            case Qt::Key_Alt: code = vbKeyMenu; break;
            case Qt::Key_Escape: code = vbKeyEscape; break;
            case Qt::Key_Space: code = vbKeySpace; break;
            case Qt::Key_PageUp: code = vbKeyPageUp; break;
            case Qt::Key_PageDown: code = vbKeyPageDown; break;
            case Qt::Key_End: code = vbKeyEnd; break;
            case Qt::Key_Home: code = vbKeyHome; break;
            case Qt::Key_Left: code = vbKeyLeft; break;
            case Qt::Key_Up: code = vbKeyUp; break;
            case Qt::Key_Right: code = vbKeyRight; break;
            case Qt::Key_Down: code = vbKeyDown; break;
            case Qt::Key_Insert: code = vbKeyInsert; break;
            case Qt::Key_Delete: code = vbKeyDelete; break;
            case Qt::Key_Plus: code = 187; break;
            case Qt::Key_Comma: code = 188; break;
            case Qt::Key_Minus: code = 189; break;
            case Qt::Key_Period: code = 190; break;
            default: break;
        }
    }
    KeyCode = static_cast<int16_t>(code);
    return code != 0;
}

namespace {

// The control a widget belongs to: itself or its nearest ancestor that is a control, across the
// control's own popups (a combo box's list), up to the form.
Steuerelement* SteuerelementVon(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* s = dynamic_cast<Steuerelement*>(p)) return s;
        if (dynamic_cast<Form*>(p)) return nullptr;
    }
    return nullptr;
}

// The control of type T the widget belongs to within its window: a grid for its cell editor, a
// combo box for its text (not its open list, which is a window of its own).
template <class T>
T* InFensterVon(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* t = dynamic_cast<T*>(p)) return t;
        if (p->isWindow()) return nullptr;
    }
    return nullptr;
}

const QKeyEvent* laufend = nullptr;

}  // namespace

class Verteiler : public QObject {
public:
    explicit Verteiler(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* jetzt) { FokusGewechselt(jetzt); });
    }

    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease) {
            imFlug_ = {};
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // One key press can reach several widgets: a receiver that ignores it passes it to its
        // parents, and the grid hands the first key of an edit to the cell editor. It is routed
        // once, at the first of them.
        const Taste taste{e, k->timestamp(), k->key()};
        if (taste == imFlug_) return false;
        int16_t code = 0, shift = 0;
        bool geschluckt = false;
        if (TastenCode(*k, code, shift)) {
            QPointer<QWidget> empfänger = w;
            const QKeyEvent* äußere = laufend;
            laufend = k;
            if (Form* f = FormVon(w); f && f->KeyPreview()) geschluckt = f->VorschauTaste(code, shift);
            if (!geschluckt && empfänger) {
                if (QPointer<Grid> g = InFensterVon<Grid>(empfänger)) {
                    geschluckt = g->TasteVorab(code, shift);
                    if (!geschluckt && g && IstStrgTab(code, shift)) {
                        g->FokusWeitergeben((shift & vbShiftMask) == 0);
                        geschluckt = true;
                    }
                } else if (ComboBox* c = InFensterVon<ComboBox>(empfänger)) {
                    geschluckt = c->TasteVorab(code, shift);
                }
            }
            laufend = äußere;
            if (!empfänger) geschluckt = true;
        }
        if (geschluckt) {
            imFlug_ = {};
            return true;
        }
        imFlug_ = taste;
        return false;
    }

private:
    void FokusGewechselt(QWidget* jetzt) {
        if (!jetzt) return;  // the application lost the focus: no control event
        Steuerelement* neu = SteuerelementVon(jetzt);
        QWidget* neuesWidget = neu ? neu->Widget() : nullptr;
        if (neuesWidget == letzteSteuerung_.data()) return;
        // A message box or another window taking the focus for a while is no change of control:
        // the control gets it back when that window closes.
        if (!neu && letzteSteuerung_ && jetzt->window() != letzteSteuerung_->window()) return;
        QPointer<QWidget> alt = letzteSteuerung_;
        letzteSteuerung_ = neuesWidget;
        if (alt)
            if (auto* s = dynamic_cast<Steuerelement*>(alt.data())) s->Auslösen("LostFocus", s->LostFocus);
        if (neu && letzteSteuerung_ == neuesWidget) neu->Auslösen("GotFocus", neu->GotFocus);
    }

    struct Taste {
        const QEvent* ereignis = nullptr;
        quint64 zeit = 0;
        int key = 0;
        friend bool operator==(const Taste&, const Taste&) = default;
    };
    Taste imFlug_;  // the key press being delivered
    QPointer<QWidget> letzteSteuerung_;
};

const QKeyEvent* LaufendeTaste() { return laufend; }

void VerteilerEinrichten() {
    static QPointer<Verteiler> verteiler;
    if (!qApp) return;
    if (!verteiler) verteiler = new Verteiler(qApp);
    // Installed again it goes in front of the application-wide filters installed since, so that
    // KeyDown and the grid see their keys first: an MDI area made meanwhile takes Ctrl+Tab, which
    // leaves a grid, for switching its windows.
    qApp->installEventFilter(verteiler);
}

}  // namespace flavo::ui
