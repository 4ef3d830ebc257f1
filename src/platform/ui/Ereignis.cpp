/*
 * Routes every form and control event handler through one Falle boundary, so that failures are
 * logged under a module and procedure name. FormVon finds the owning form, and the widget overload
 * builds names such as "cmdEnde_Click" from it before calling the string overload.
 */
#include "platform/ui/Ereignis.h"

#include <QWidget>

#include "platform/ui/Form.h"
#include "runtime/Falle.h"

namespace flavo::ui {

Form* FormVon(const QWidget* w) {
    // The walk starts with the widget itself, so a Form passed in returns itself.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* f = dynamic_cast<const Form*>(p)) return const_cast<Form*>(f);
    return nullptr;
}

void EreignisAufrufen(const std::string& modul, const std::string& prozedur, const std::function<void()>& handler) {
    if (!handler) return;
    // What escapes the handler is logged here like any trapped step; the event then ends.
    Falle grenze{modul, prozedur};
    grenze(0, handler);
}

void EreignisAufrufen(const QWidget* quelle, std::string_view ereignis, const std::function<void()>& handler) {
    if (!handler) return;
    Form* form = FormVon(quelle);
    std::string modul = form ? form->Name() : std::string();
    std::string prozedur;
    // The form itself gives "Form_Load"; a control gives its object name, e.g. "cmdEnde_Click". A
    // null source gives "_Load" with an empty module.
    if (quelle && quelle == form)
        prozedur = "Form";
    else if (quelle)
        prozedur = quelle->objectName().toStdString();
    prozedur += "_";
    prozedur += ereignis;
    EreignisAufrufen(modul, prozedur, handler);
}

}  // namespace flavo::ui
