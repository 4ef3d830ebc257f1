#pragma once
// The one boundary through which every event handler of a form or control is called. A failure
// that a handler lets through (a handler without a trap of its own) is logged under the form's
// name and the handler's name ("cmdEnde_Click") through the runtime's registered logger, and the
// event ends there: nothing reaches Qt's event loop.
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace flavo::ui {

class Form;

// The form a widget belongs to (the widget itself, or its nearest Form ancestor); nullptr if none.
Form* FormVon(const QWidget* w);

// Calls `handler` inside the boundary. `modul` and `prozedur` are what the log shows.
void EreignisAufrufen(const std::string& modul, const std::string& prozedur, const std::function<void()>& handler);

// The same for an event of a control or form: module = the form's name, procedure =
// the control's name, "_", the event's name ("GridGebühren2_CellIsDirty", "Form_Load").
void EreignisAufrufen(const QWidget* quelle, std::string_view ereignis, const std::function<void()>& handler);

}  // namespace flavo::ui
