#include "platform/ui/Grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>
#include <set>

#include "platform/ui/Ereignis.h"
#include "platform/ui/Grundlagen.h"

namespace flavo::ui {

namespace {
[[noreturn]] void IndexFehler() { throw Laufzeitfehler(9); }
[[noreturn]] void UngültigerWert() { throw Laufzeitfehler(380, "Ungültiger Eigenschaftswert"); }

// Text of a value handed to a cell: numbers with the user locale's conversion.
std::string ZellText(const Variant& v) {
    switch (v.Typ()) {
        case VarTyp::Double: return ZahlText(CDbl(v));
        case VarTyp::Single: return ZahlText(CSng(v));
        default: return CStr(v);
    }
}

Qt::Alignment Ausrichtung(int16_t a) {
    switch (a) {
        case 1: return Qt::AlignRight | Qt::AlignVCenter;
        case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A cell keeps its alignment beside its data rather than as one more entry of the item's list
// of roles: there it would cost every cell an allocation, and a long import creates an item for
// each of its cells. The view learns of a changed alignment by a repaint, as it does of a cell set
// by code in a batch; nothing else listens for it.
class Zellelement : public QTableWidgetItem {
public:
    explicit Zellelement(Qt::Alignment ausrichtung) : ausrichtung_(static_cast<int>(ausrichtung)) {}
    QTableWidgetItem* clone() const override { return new Zellelement(*this); }
    QVariant data(int role) const override {
        return role == Qt::TextAlignmentRole ? QVariant(ausrichtung_) : QTableWidgetItem::data(role);
    }
    void setData(int role, const QVariant& wert) override {
        if (role != Qt::TextAlignmentRole) {
            QTableWidgetItem::setData(role, wert);
            return;
        }
        const int neu = wert.toInt();
        if (neu == ausrichtung_) return;
        ausrichtung_ = neu;
        if (QTableWidget* t = tableWidget()) t->viewport()->update();
    }

private:
    int ausrichtung_;
};

// Code moving the cursor: no row or column events meanwhile.
struct ProgrammBewegung {
    explicit ProgrammBewegung(int& z) : zähler(z) { ++zähler; }
    ~ProgrammBewegung() { --zähler; }
    int& zähler;
};
}  // namespace

// Row selectors as wide as the largest row number needs, found from the number of rows alone:
// the stock header measures up to 200 row numbers after every inserted row, which makes long
// imports slow. The digits are measured in bold, the font of the current row's number, and
// never fewer than four, so that the grids keep their look as rows are added.
class Zeilenköpfe : public QHeaderView {
public:
    explicit Zeilenköpfe(QWidget* parent) : QHeaderView(Qt::Vertical, parent) { setDefaultAlignment(Qt::AlignCenter); }
    QSize sizeHint() const override {
        QFont fett = font();
        fett.setBold(true);
        const QFontMetrics fm(fett);
        QChar breiteste = u'0';
        for (char16_t z = u'1'; z <= u'9'; ++z)
            if (fm.horizontalAdvance(QChar(z)) > fm.horizontalAdvance(breiteste)) breiteste = QChar(z);
        QStyleOptionHeader o;
        initStyleOption(&o);
        o.text = QString(std::max<qsizetype>(4, QString::number(std::max(count(), 1)).size()), breiteste);
        o.fontMetrics = fm;
        return {style()->sizeFromContents(QStyle::CT_HeaderSection, &o, QSize(), this).width(), defaultSectionSize()};
    }
};

namespace {
// A cell's text that is a number as the forms write them: digits, optionally in groups of three
// with thousands separators, a decimal part, a sign, blanks around.
bool IstZahl(const QString& text) {
    static const QRegularExpression zahl(QStringLiteral("^\\s*[-+]?(\\d{1,3}([.,]\\d{3})+|\\d+)([.,]\\d+)?\\s*$"));
    return zahl.match(text).hasMatch();
}

// Whether the option's text fits its cell without being cut, measured as the style draws it.
bool Passt(const QStyleOptionViewItem& o) {
    const QStyle* stil = o.widget ? o.widget->style() : QApplication::style();
    const QRect text = stil->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
    const int rand = stil->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
    return o.fontMetrics.horizontalAdvance(o.text) <= text.width() - 2 * rand;
}
}  // namespace

// Sees every change of the current cell; the ones made by the user get the grid's events.
class Grid::Auswahl : public QItemSelectionModel {
public:
    Auswahl(Grid* grid, QAbstractItemModel* model) : QItemSelectionModel(model, grid), grid_(grid) {}
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        if (grid_->programm_ > 0 || index == currentIndex() || !index.isValid()) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        QPointer<Grid> g = grid_;
        grid_->VorBewegung(index);
        if (!g) return;
        QItemSelectionModel::setCurrentIndex(index, command);
        grid_->NachBewegung(index);
    }

private:
    Grid* grid_;
};

// The cell editor: knows which editor is open and whether a commit changed the cell.
class Grid::Delegat : public QStyledItemDelegate {
public:
    explicit Delegat(Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
        grid_->editor_ = e;
        const size_t c = static_cast<size_t>(index.column());
        if (auto* le = qobject_cast<QLineEdit*>(e); le && c < grid_->ausrichtung_.size())
            le->setAlignment(Ausrichtung(grid_->ausrichtung_[c]));
        return e;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (grid_->editor_ == editor) grid_->editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QString vorher = model->data(index, Qt::EditRole).toString();
        QStyledItemDelegate::setModelData(editor, model, index);
        if (model->data(index, Qt::EditRole).toString() != vorher) grid_->änderung_ = true;
    }
    // The text the cell draws in the option's rectangle.
    QString Anzeige(QStyleOptionViewItem o, const QModelIndex& index) const {
        initStyleOption(&o, index);
        return o.text;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(o, index);
        if (o->rect.width() > 0 && IstZahl(o->text) && !Passt(*o)) o->text = QStringLiteral("###");
    }

private:
    Grid* grid_;
};

Grid::Grid(QWidget* parent, const std::string& name, int16_t index) : QTableWidget(parent), Steuerelement(this, name, index) {
    auswahl_ = new Auswahl(this, model());
    QItemSelectionModel* alt = selectionModel();
    setSelectionModel(auswahl_);
    delete alt;
    setItemDelegate(new Delegat(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setVerticalHeader(new Zeilenköpfe(this));
    verticalHeader()->setSectionsClickable(true);
    verticalHeader()->setHighlightSections(true);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(Pixel(300));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1);
}

Grid::~Grid() = default;

// ---- cells

QTableWidgetItem* Grid::Zelle(int32_t row, int32_t col) const {
    PrüfeZeile(row);
    PrüfeSpalte(col);
    QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it) {
        auto* self = const_cast<Grid*>(this);
        const size_t c = static_cast<size_t>(col - 1);
        it = new Zellelement(Ausrichtung(c < ausrichtung_.size() ? ausrichtung_[c] : 0));
        if (c < editierbar_.size() && !editierbar_[c]) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        const QSignalBlocker still = StilleÄnderung();
        self->setItem(row - 1, col - 1, it);
    }
    return it;
}

void Grid::PrüfeZeile(int32_t row) const {
    if (row < 1 || row > rowCount()) IndexFehler();
}
void Grid::PrüfeSpalte(int32_t col) const {
    if (col < 1 || col > columnCount()) IndexFehler();
}

void Grid::ZellenEinrichten() {
    for (int r = 1; r <= rowCount(); ++r)
        for (int c = 1; c <= columnCount(); ++c) Zelle(r, c);
}

int32_t Grid::Rows() const { return rowCount(); }
void Grid::Rows(int32_t n) {
    if (n < 0) UngültigerWert();
    EndEdit();
    Abgleichen();
    {
        ProgrammBewegung p{programm_};
        setRowCount(n);
        ZellenEinrichten();
    }
    Übernehmen();
}

int32_t Grid::Cols() const { return columnCount(); }
void Grid::Cols(int32_t n) {
    if (n < 0) UngültigerWert();
    EndEdit();
    ProgrammBewegung p{programm_};
    Abgleichen();
    const int alt = columnCount();
    setColumnCount(n);
    ausrichtung_.resize(static_cast<size_t>(n), 0);
    editierbar_.resize(static_cast<size_t>(n), true);
    for (int c = alt; c < n; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    ZellenEinrichten();
    Übernehmen();
}

int32_t Grid::Row() const {
    if (stapel_ > 0) return stapelZeile_;
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : -1;
}
void Grid::Row(int32_t r) {
    PrüfeZeile(r);
    const int c = Col();
    Bewegen(r, c > 0 ? c : std::min<int32_t>(std::max(spalte_, 1), std::max(columnCount(), 1)));
}

int32_t Grid::Col() const {
    if (stapel_ > 0) return stapelSpalte_;
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + 1 : -1;
}
void Grid::Col(int32_t c) {
    PrüfeSpalte(c);
    spalte_ = c;
    const int r = Row();
    if (r > 0)
        Bewegen(r, c);
    else if (rowCount() > 0)
        Bewegen(1, c);
}

void Grid::Bewegen(int32_t row, int32_t col) {
    EndEdit();
    if (columnCount() == 0) return;
    if (stapel_ > 0) {
        stapelZeile_ = row;
        stapelSpalte_ = col;
        stapelBewegt_ = true;
        return;
    }
    Setzen(row, col);
}

void Grid::Setzen(int32_t row, int32_t col) {
    ProgrammBewegung p{programm_};
    setCurrentIndex(model()->index(row - 1, col - 1));
}

std::string Grid::Anzeigetext(int32_t row, int32_t col) const {
    Zelle(row, col);
    QStyleOptionViewItem o;
    initViewItemOption(&o);
    o.rect = QRect(0, 0, columnWidth(col - 1), rowHeight(row - 1));
    return static_cast<const Delegat*>(itemDelegate())->Anzeige(o, model()->index(row - 1, col - 1)).toStdString();
}

std::string Grid::Text() const { return Zelle(Row(), Col())->text().toStdString(); }
void Grid::Text(const Variant& wert) {
    QTableWidgetItem* zelle = Zelle(Row(), Col());
    const QSignalBlocker still = StilleÄnderung();
    zelle->setText(QString::fromStdString(ZellText(wert)));
}
std::string Grid::CellText(int32_t row, int32_t col) const { return Zelle(row, col)->text().toStdString(); }
void Grid::CellText(int32_t row, int32_t col, const Variant& wert) {
    QTableWidgetItem* zelle = Zelle(row, col);
    const QSignalBlocker still = StilleÄnderung();
    zelle->setText(QString::fromStdString(ZellText(wert)));
}

// ---- columns and rows

std::string Grid::ColHeader(int32_t col) const {
    PrüfeSpalte(col);
    QTableWidgetItem* h = horizontalHeaderItem(col - 1);
    return h ? h->text().toStdString() : std::string();
}
void Grid::ColHeader(int32_t col, const std::string& text) {
    PrüfeSpalte(col);
    setHorizontalHeaderItem(col - 1, new QTableWidgetItem(QString::fromStdString(text)));
}

int32_t Grid::ColWidth(int32_t col) const {
    PrüfeSpalte(col);
    return static_cast<int32_t>(Twips(columnWidth(col - 1)));
}
void Grid::ColWidth(int32_t col, int32_t twips) {
    PrüfeSpalte(col);
    if (twips < 0) UngültigerWert();
    setColumnWidth(col - 1, Pixel(twips));
}

int16_t Grid::ColAlignment(int32_t col) const {
    PrüfeSpalte(col);
    return ausrichtung_[static_cast<size_t>(col - 1)];
}
void Grid::ColAlignment(int32_t col, int16_t ausrichtung) {
    PrüfeSpalte(col);
    if (ausrichtung < 0 || ausrichtung > 2) UngültigerWert();
    ausrichtung_[static_cast<size_t>(col - 1)] = ausrichtung;
    for (int r = 1; r <= rowCount(); ++r) Zelle(r, col)->setTextAlignment(Ausrichtung(ausrichtung));
    if (QTableWidgetItem* h = horizontalHeaderItem(col - 1)) h->setTextAlignment(Ausrichtung(ausrichtung));
}

bool Grid::ColEditable(int32_t col) const {
    PrüfeSpalte(col);
    return editierbar_[static_cast<size_t>(col - 1)];
}
void Grid::ColEditable(int32_t col, bool an) {
    PrüfeSpalte(col);
    editierbar_[static_cast<size_t>(col - 1)] = an;
    for (int r = 1; r <= rowCount(); ++r) {
        QTableWidgetItem* it = Zelle(r, col);
        it->setFlags(an ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
    }
}

int32_t Grid::RowHeight(int32_t row) const {
    PrüfeZeile(row);
    return static_cast<int32_t>(Twips(rowHeight(row - 1)));
}
void Grid::RowHeight(int32_t row, int32_t twips) {
    PrüfeZeile(row);
    if (twips < 0) UngültigerWert();
    setRowHeight(row - 1, Pixel(twips));
}

int32_t Grid::ColLeft(int32_t col) const {
    PrüfeSpalte(col);
    // The viewport begins after the frame and the row selectors, also before the grid is shown.
    const int links = frameWidth() + (verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width());
    return static_cast<int32_t>(Twips(links + columnViewportPosition(col - 1)));
}
int32_t Grid::RowTop(int32_t row) const {
    PrüfeZeile(row);
    const int oben = frameWidth() + (horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height());
    return static_cast<int32_t>(Twips(oben + rowViewportPosition(row - 1)));
}

void Grid::InsertRow(int32_t row) {
    if (row > rowCount()) IndexFehler();
    EndEdit();
    const int spalte = Col() > 0 ? Col() : std::min<int32_t>(std::max(spalte_, 1), std::max(columnCount(), 1));
    const int neu = (rowCount() == 0 || row < 1) ? 0 : row;  // 0-based position of the new row
    {
        ProgrammBewegung p{programm_};
        insertRow(neu);
        for (int c = 1; c <= columnCount(); ++c) Zelle(neu + 1, c);
    }
    Bewegen(neu + 1, spalte);
}

void Grid::DeleteRow(int32_t row) {
    PrüfeZeile(row);
    EndEdit();
    Abgleichen();
    {
        ProgrammBewegung p{programm_};
        removeRow(row - 1);
    }
    Übernehmen();
}

namespace {
std::vector<int32_t> AusgewählteZeilen(const QItemSelectionModel* m) {
    std::set<int32_t> zeilen;
    for (const QModelIndex& i : m->selectedIndexes()) zeilen.insert(i.row() + 1);
    return {zeilen.begin(), zeilen.end()};
}
}  // namespace

int32_t Grid::SelectedCount() const {
    Abgleichen();
    return static_cast<int32_t>(AusgewählteZeilen(selectionModel()).size());
}
int32_t Grid::SelectedRow(int32_t i) const {
    Abgleichen();
    const std::vector<int32_t> zeilen = AusgewählteZeilen(selectionModel());
    if (i < 1 || i > static_cast<int32_t>(zeilen.size())) IndexFehler();
    return zeilen[static_cast<size_t>(i - 1)];
}

void Grid::SelectRow(int32_t row) {
    PrüfeZeile(row);
    EndEdit();
    Abgleichen();
    {
        ProgrammBewegung p{programm_};
        selectRow(row - 1);
    }
    Übernehmen();
}

// ---- editing

void Grid::EndEdit() {
    QWidget* e = editor_;
    if (!e) return;
    commitData(e);
    if (editor_ == e) closeEditor(e, QAbstractItemDelegate::NoHint);
}

int16_t Grid::EditMode() const { return editor_ ? 1 : 0; }
void Grid::EditMode(int16_t m) {
    if (m == 0) {
        EndEdit();
        return;
    }
    if (m != 1) UngültigerWert();
    Abgleichen();
    const QModelIndex i = currentIndex();
    if (editor_ || !i.isValid()) return;
    edit(i);
}

void Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool weiter = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    if (!weiter) {
        QTableWidget::closeEditor(editor, hint);
        return;
    }
    // Tab in an editor: on to the next cell as Tab outside an editor goes, and edit there, unless
    // entering the cell gave the focus to another control, which takes the keys from here on.
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex neu = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!neu.isValid()) return;
    const QPersistentModelIndex ziel(neu);
    QPointer<QWidget> fokus = QApplication::focusWidget();
    QPointer<Grid> selbst = this;
    selectionModel()->setCurrentIndex(ziel, QItemSelectionModel::ClearAndSelect);
    if (!selbst || QApplication::focusWidget() != fokus) return;
    if (ziel.isValid() && (ziel.flags() & Qt::ItemIsEditable)) edit(ziel);
}

void Grid::FokusWeitergeben(bool vorwärts) {
    EndEdit();
    // The form's own focus chain, not the grid's Tab between its cells.
    QWidget::focusNextPrevChild(vorwärts);
}

void Grid::commitData(QWidget* editor) {
    änderung_ = false;
    QTableWidget::commitData(editor);
    if (!änderung_) return;
    änderung_ = false;
    int16_t flag = -1;
    Auslösen("CellIsDirty", [this, &flag] {
        if (CellIsDirty) CellIsDirty(flag);
    });
}

// ---- events

bool Grid::TasteVorab(int16_t& KeyCode, int16_t& Shift) { return KeyDownVorab(KeyDown, KeyCode, Shift); }

void Grid::VorBewegung(const QModelIndex& neu) {
    // The cell left keeps its edit: it is committed while it is still the current cell.
    EndEdit();
    const int r = neu.row() + 1, c = neu.column() + 1;
    if (r != Row())
        Auslösen("RowChanged", [this, r] {
            if (RowChanged) RowChanged(r);
        });
    if (c != Col())
        Auslösen("ColChanged", [this, c] {
            if (ColChanged) ColChanged(c);
        });
}

void Grid::NachBewegung(const QModelIndex& neu) {
    const int r = neu.row() + 1, c = neu.column() + 1;
    Auslösen("CellEntered", [this, r, c] {
        if (CellEntered) CellEntered(r, c);
    });
}

QWidget* Grid::OffenerEditor() const { return editor_; }

// ---- batches

void Grid::StapelBeginnen() {
    if (stapel_++ > 0) return;
    EndEdit();
    Übernehmen();
    stapelLayout_ = false;
    stapelZeichnete_ = updatesEnabled();
    setUpdatesEnabled(false);
}

void Grid::StapelBeenden() {
    if (stapel_ == 0 || --stapel_ > 0) return;
    if (stapelBewegt_) {
        stapelBewegt_ = false;
        Setzen(stapelZeile_, stapelSpalte_);
    }
    if (stapelLayout_) {
        stapelLayout_ = false;
        doItemsLayout();
    }
    setUpdatesEnabled(stapelZeichnete_);
}

QSignalBlocker Grid::StilleÄnderung() const { return QSignalBlocker(stapel_ > 0 && !editor_ ? model() : nullptr); }

void Grid::Abgleichen() const {
    if (stapel_ == 0 || !stapelBewegt_) return;
    stapelBewegt_ = false;
    const_cast<Grid*>(this)->Setzen(stapelZeile_, stapelSpalte_);
}

void Grid::Übernehmen() {
    if (stapel_ == 0) return;
    const QModelIndex i = currentIndex();
    stapelZeile_ = i.isValid() ? i.row() + 1 : -1;
    stapelSpalte_ = i.isValid() ? i.column() + 1 : -1;
    stapelBewegt_ = false;
}

void Grid::doItemsLayout() {
    if (stapel_ > 0) {
        stapelLayout_ = true;
        return;
    }
    QTableWidget::doItemsLayout();
}

void Grid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    // A cell set by code during a batch needs no picture of its own: the end paints everything.
    // An open editor still learns its cell's new text.
    if (stapel_ > 0 && !editor_) return;
    QTableWidget::dataChanged(topLeft, bottomRight, roles);
}

}  // namespace flavo::ui
