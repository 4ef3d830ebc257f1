#pragma once
// The grid of the fee forms: rows of text cells under column headers, edited in place.
//
// Rows and columns count from 1; the column headers are column properties, not a row. `Row` is
// -1 when no row is current. Every cell holds text: a number handed to a cell becomes the user
// locale's number text (ZahlText), as the original grid turned numbers into text.
//
// Settled behaviour:
// - InsertRow(r) inserts an empty row after row r (at 1 in an empty grid, at the top for r < 1)
//   and makes it current, so inserting at the last row appends.
// - CellIsDirty fires after an edit by the user has been committed and changed the cell's text,
//   never for Text or CellText set by code. EndEdit commits a pending edit synchronously: it has
//   fired CellIsDirty when it returns. Every call that moves the current cell or changes the rows
//   commits a pending edit first.
// - KeyDown fires before the grid handles a key (also while a cell is being edited); a handler
//   that sets KeyCode to 0 keeps the key from the grid.
// - RowChanged and ColChanged fire for moves by the user (keys, mouse), before the current cell
//   moves: during the event, Row and Col still name the cell that is left. CellEntered fires
//   after such a move, with the new cell. Moves made by code (Row, Col, SelectRow, InsertRow,
//   DeleteRow) fire none of them.
// - The selected rows are the rows with a selected cell, in ascending order.
// - A batch (StapelBeginnen ... StapelBeenden, e.g. an import adding thousands of rows) changes
//   what the calls cost, never what they do: every member answers as without a batch, but moves
//   by code only note the current cell, the view neither lays itself out nor paints, cells set by
//   code send the model no signals (while no editor is open), and the end of the outermost batch
//   hands the current cell, the layout and the picture to the view in one step. Without it each added row would make the view lay out and measure all its rows again.
//   A batch is for code that fills the grid while it takes no input (the import disables its
//   form): a user's move during a batch would start from the cell current when it began.
// - Tab and Shift+Tab move between the cells, also out of an open editor, whose move opens the
//   next cell's editor - unless a CellEntered handler gave the focus to another control (a
//   chooser laid over the cell), which then keeps it. Ctrl+Tab and Ctrl+Shift+Tab leave the
//   grid for the next and previous control of the form, after KeyDown and a commit of the edit.
// - The row selectors are as wide as the largest row number needs (at least four digits). A
//   number wider than its column shows as "###": cut short it would read as another number.
//
// Failures raise Laufzeitfehler 9 for a row or column outside the grid, 380 for an invalid value.
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Steuerelemente.h"
#include "runtime/Variant.h"

namespace flavo::ui {

class Grid : public QTableWidget, public Steuerelement {
public:
    Grid(QWidget* parent, const std::string& name, int16_t index = -1);
    ~Grid() override;

    int32_t Rows() const;
    void Rows(int32_t n);  // keeps the cells of the rows that stay; new rows are empty
    int32_t Cols() const;
    void Cols(int32_t n);
    int32_t Row() const;   // -1 when no row is current
    void Row(int32_t r);
    int32_t Col() const;   // -1 when no column is current
    void Col(int32_t c);

    std::string Text() const;  // the current cell
    void Text(const Variant& wert);
    std::string CellText(int32_t row, int32_t col) const;
    void CellText(int32_t row, int32_t col, const Variant& wert);

    std::string ColHeader(int32_t col) const;
    void ColHeader(int32_t col, const std::string& text);
    int32_t ColWidth(int32_t col) const;  // twips
    void ColWidth(int32_t col, int32_t twips);
    int16_t ColAlignment(int32_t col) const;  // 0 left, 1 right, 2 centre
    void ColAlignment(int32_t col, int16_t ausrichtung);
    bool ColEditable(int32_t col) const;
    void ColEditable(int32_t col, bool an);
    int32_t RowHeight(int32_t row) const;  // twips
    void RowHeight(int32_t row, int32_t twips);
    // Edges of a column / row in twips relative to the grid's own top-left corner.
    int32_t ColLeft(int32_t col) const;
    int32_t RowTop(int32_t row) const;

    void InsertRow(int32_t row);
    void DeleteRow(int32_t row);
    int32_t SelectedCount() const;
    int32_t SelectedRow(int32_t i) const;  // i from 1 to SelectedCount
    void SelectRow(int32_t row);           // selects the row and makes it current
    void EndEdit();
    int16_t EditMode() const;   // 1 while a cell is edited
    void EditMode(int16_t m);   // 1 opens the current cell for editing, 0 commits and closes

    // Batches nest; only the end of the outermost one shows the result.
    void StapelBeginnen();
    void StapelBeenden();
    bool ImStapel() const { return stapel_ > 0; }

    // Events.
    std::function<void(int16_t& flag)> CellIsDirty;
    std::function<void(int16_t& KeyCode, int16_t& Shift)> KeyDown;
    std::function<void(int32_t row)> RowChanged;
    std::function<void(int32_t col)> ColChanged;
    std::function<void(int32_t row, int32_t col)> CellEntered;

    // KeyDown with the given key; true when the handler swallowed it. Called by the key routing.
    bool TasteVorab(int16_t& KeyCode, int16_t& Shift);
    // Commits a pending edit and gives the focus to the next (or previous) control of the form,
    // as Ctrl+Tab (Ctrl+Shift+Tab) does.
    void FokusWeitergeben(bool vorwärts);
    // The text cell (row, col) draws in its current width.
    std::string Anzeigetext(int32_t row, int32_t col) const;

    void doItemsLayout() override;  // put off during a batch

protected:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    class Auswahl;
    class Delegat;
    friend class Auswahl;
    friend class Delegat;
    QTableWidgetItem* Zelle(int32_t row, int32_t col) const;  // 9 outside the grid
    void PrüfeZeile(int32_t row) const;
    void PrüfeSpalte(int32_t col) const;
    void Bewegen(int32_t row, int32_t col);  // by code: no events
    // From the selection model: a move by the user is about to happen.
    void VorBewegung(const QModelIndex& neu);
    void NachBewegung(const QModelIndex& neu);
    QWidget* OffenerEditor() const;
    void ZellenEinrichten();  // an item for every cell, with its column's alignment and editability
    // During a batch: hands the noted current cell to the view before a call that works with the
    // view's own current cell or selection, and notes the view's afterwards.
    void Abgleichen() const;
    void Übernehmen();
    void Setzen(int32_t row, int32_t col);  // the view's current cell, by code
    // Held while code sets a cell: during a batch without an open editor the model's signals are
    // blocked, since the view paints nothing until the batch ends and nothing else listens to
    // the model, while each change signal costs more than the text itself.
    QSignalBlocker StilleÄnderung() const;

    Auswahl* auswahl_ = nullptr;
    QPointer<QWidget> editor_;  // the open cell editor
    int programm_ = 0;  // >0 while code moves the cursor
    int32_t spalte_ = 1;  // the column asked for while no row is current
    bool änderung_ = false;  // the editor's text differs from the cell's at commit
    std::vector<int16_t> ausrichtung_;
    std::vector<bool> editierbar_;
    int stapel_ = 0;  // open batches
    // During a batch: the current cell (-1 for none), whether the view has yet to be told it,
    // whether a layout was put off, and whether the grid painted before the batch.
    int32_t stapelZeile_ = -1;
    int32_t stapelSpalte_ = -1;
    mutable bool stapelBewegt_ = false;
    bool stapelLayout_ = false;
    bool stapelZeichnete_ = true;
};

}  // namespace flavo::ui
