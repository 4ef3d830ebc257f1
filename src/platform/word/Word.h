#pragma once
// The word-processor object model the component works with, over a .docx file kept as its own
// XML. Names follow the object model (Document, Range, Tables, Selection, ...); getters carry
// the property's name, setters the name with "Set" in front (Range.Text = t is SetText(t)).
//
// Positions count UTF-16 units of text plus one position for each paragraph mark, each
// end-of-cell mark and each end-of-row mark. Text shows a paragraph mark as "\r", an end-of-cell
// or end-of-row mark as "\r\a", a line break as "\v" and a tab as "\t". Comment marks, bookmarks
// and anchored drawings take no position.
//
// Document and Application are COM objects (held in ComPtr, asked for by their IID). Everything
// else is a light handle that refers into its document: copies of a handle are the same object
// (a Range copy is the same live range). A default-constructed handle is Nothing: every call on it
// raises 91. Collections are 1-based; a member that does not exist raises 5941. Failures are
// flavo::Laufzeitfehler with the number the original word processor gives.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Com.h"

namespace flavo::word {

// The constants the component passes as numbers.
inline constexpr int32_t wdCollapseEnd = 0;
inline constexpr int32_t wdCollapseStart = 1;
inline constexpr int32_t wdCharacter = 1;
inline constexpr int32_t wdWord = 2;
inline constexpr int32_t wdAlignParagraphLeft = 0;
inline constexpr int32_t wdAlignParagraphCenter = 1;
inline constexpr int32_t wdAlignParagraphRight = 2;
inline constexpr int32_t wdAlignParagraphJustify = 3;
inline constexpr int32_t wdAlignTabLeft = 0;
inline constexpr int32_t wdAlignTabCenter = 1;
inline constexpr int32_t wdAlignTabRight = 2;
inline constexpr int32_t wdAlignTabDecimal = 3;
inline constexpr int32_t wdAlignTabBar = 4;
inline constexpr int32_t wdBorderTop = -1;
inline constexpr int32_t wdBorderLeft = -2;
inline constexpr int32_t wdBorderBottom = -3;
inline constexpr int32_t wdBorderRight = -4;
inline constexpr int32_t wdBorderHorizontal = -5;
inline constexpr int32_t wdBorderVertical = -6;
inline constexpr int32_t wdLineStyleNone = 0;
inline constexpr int32_t wdLineStyleSingle = 1;
inline constexpr int32_t wdAdjustNone = 0;
inline constexpr int32_t wdRelativeVerticalPositionMargin = 0;
inline constexpr int32_t wdRelativeVerticalPositionPage = 1;
inline constexpr int32_t wdRelativeVerticalPositionParagraph = 2;
inline constexpr int32_t wdRelativeVerticalPositionLine = 3;
inline constexpr int32_t msoTextOrientationHorizontal = 1;
inline constexpr int32_t msoTrue = -1;
inline constexpr int32_t msoFalse = 0;
inline constexpr int32_t wdUndefined = 9999999;  // mixed Bold, Underline or Font.Size
inline constexpr int32_t wdUnderlineNone = 0;
inline constexpr int32_t wdUnderlineSingle = 1;
inline constexpr int32_t wdTrue = -1;  // Range.Bold of text that is all bold
inline constexpr int32_t wdFalse = 0;

// The most rows a table can have when Tables.Add makes it.
inline constexpr int32_t GroessteZeilenzahl = 32767;

// Error numbers of the word processor (besides the runtime's 5, 9, 91).
namespace fehler {
inline constexpr int32_t ElementFehlt = 5941;       // the requested member of the collection does not exist
inline constexpr int32_t AusserhalbBereich = 4608;  // value out of range
inline constexpr int32_t ObjektGeloescht = 5825;    // the object has been deleted
inline constexpr int32_t DateiBeschaedigt = 5792;   // the file is damaged and cannot be opened
inline constexpr int32_t Textmarkenname = 5828;     // bad bookmark name
inline constexpr int32_t KeineAuswahl = 4605;       // not available for this selection (no shape selected, ...)
}  // namespace fehler

class Application;
class Document;
class Range;
class Table;
class Tables;
class Cell;
class Row;
class Rows;
class Column;
class Columns;
class Comment;
class Comments;
class Bookmark;
class Bookmarks;
class Shape;
class Shapes;
class ShapeRange;
class Selection;

namespace detail {
struct Kern;          // one open document: its package, XML and position index
struct Bereich;       // the state of one live range
struct TabellenAnker; // identity of one table, cleared when the table is removed
struct Auswahl;       // the state of the application's selection
}  // namespace detail

// Character formatting of a range or the selection.
class Font {
public:
    Font() = default;
    // Points; wdUndefined when the text has mixed sizes. Of an insertion point: the size there.
    float Size() const;
    void SetSize(float points);
    int32_t Bold() const;  // wdTrue, wdFalse or wdUndefined
    void SetBold(bool on);

private:
    friend class Range;
    friend class Selection;
    explicit Font(std::shared_ptr<detail::Bereich> b) : b_(std::move(b)) {}
    std::shared_ptr<detail::Bereich> b_;
};

class TabStops {
public:
    TabStops() = default;
    // A tab stop at `position` points from the margin, in every paragraph of the range.
    // alignment: wdAlignTab*; leader 0 = spaces. A stop at the same position is replaced.
    void Add(float position, int32_t alignment = wdAlignTabLeft, int32_t leader = 0);
    int32_t Count() const;  // the stops of the range's first paragraph

private:
    friend class ParagraphFormat;
    explicit TabStops(std::shared_ptr<detail::Bereich> b) : b_(std::move(b)) {}
    std::shared_ptr<detail::Bereich> b_;
};

// Paragraph formatting of every paragraph the range or selection touches.
class ParagraphFormat {
public:
    ParagraphFormat() = default;
    int32_t Alignment() const;  // wdAlignParagraph*; wdUndefined when mixed
    void SetAlignment(int32_t alignment);
    word::TabStops TabStops() const;

private:
    friend class Range;
    friend class Selection;
    ParagraphFormat(std::shared_ptr<detail::Bereich> b, std::shared_ptr<detail::Auswahl> a)
        : b_(std::move(b)), a_(std::move(a)) {}
    std::shared_ptr<detail::Bereich> b_;
    std::shared_ptr<detail::Auswahl> a_;  // set when taken from the selection (column selections)
};

// A live range of one story (the main text, a comment's text or a text box's text).
class Range {
public:
    Range() = default;

    int32_t Start() const;
    int32_t End() const;
    // Setting Start past End moves End with it; setting End before Start moves Start. Clamped to the story.
    void SetStart(int32_t position);
    void SetEnd(int32_t position);
    void SetRange(int32_t start, int32_t end);

    std::string Text() const;
    // Replaces the range's text (a cell range keeps its cell); the range then covers the new text.
    void SetText(const std::string& text);
    // Inserts at the range's end (before the end-of-cell mark of a cell range, before the final
    // paragraph mark of the story); the range grows over the text. "\r" (or "\r\n") starts a new
    // paragraph, "\v" is a line break, "\t" a tab.
    void InsertAfter(const std::string& text);
    void InsertBefore(const std::string& text);
    // A paragraph mark at the start / end (before the end-of-cell mark of a cell range); the range grows over it.
    void InsertParagraphBefore();
    void InsertParagraphAfter();
    // wdCollapseStart (1) or wdCollapseEnd (0). The end of a range ending with the story's final
    // paragraph mark is before that mark.
    void Collapse(int32_t direction = wdCollapseStart);
    // Moves the start / end by count units (wdCharacter or wdWord); returns the units moved.
    int32_t MoveStart(int32_t unit = wdCharacter, int32_t count = 1);
    int32_t MoveEnd(int32_t unit = wdCharacter, int32_t count = 1);
    // Deletes the text of the range (a cell keeps its cell, a whole table goes); returns 1, or 0 when nothing
    // went. A collapsed range deletes nothing.
    int32_t Delete();
    void Select() const;  // makes this range the application's selection

    // The comments whose scope starts in the range, in document order.
    word::Comments Comments() const;
    // Top-level tables that overlap the range.
    word::Tables Tables() const;
    word::Bookmarks Bookmarks() const;

    int32_t Bold() const;  // wdTrue, wdFalse or wdUndefined
    void SetBold(bool on);
    int32_t Underline() const;  // wdUnderline*, wdUndefined when mixed
    void SetUnderline(int32_t underline);
    word::Font Font() const;
    word::ParagraphFormat ParagraphFormat() const;

    // Same story and the same start and end.
    bool IsEqual(const Range& other) const;
    bool IstNothing() const { return !b_; }

private:
    friend struct detail::Kern;
    friend class Selection;
    friend class Bookmarks;
    explicit Range(std::shared_ptr<detail::Bereich> b) : b_(std::move(b)) {}
    std::shared_ptr<detail::Bereich> b_;
};

class Cell {
public:
    Cell() = default;
    word::Range Range() const;  // from the cell's first character to after its end-of-cell mark
    void Select() const;
    // Width of this cell only (points); rulerStyle wdAdjustNone.
    void SetWidth(float points, int32_t rulerStyle = wdAdjustNone);
    float Width() const;
    int32_t RowIndex() const;
    int32_t ColumnIndex() const;
    word::Tables Tables() const;  // tables nested in the cell

private:
    friend class Table;
    Cell(std::shared_ptr<detail::Kern> k, std::shared_ptr<detail::TabellenAnker> t, int32_t r, int32_t c)
        : k_(std::move(k)), t_(std::move(t)), r_(r), c_(c) {}
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::TabellenAnker> t_;
    int32_t r_ = 0, c_ = 0;
};

class Row {
public:
    Row() = default;
    word::Range Range() const;  // from the first cell's start to after the end-of-row mark
    int32_t Index() const;

private:
    friend class Rows;
    Row(std::shared_ptr<detail::Kern> k, std::shared_ptr<detail::TabellenAnker> t, int32_t i)
        : k_(std::move(k)), t_(std::move(t)), i_(i) {}
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::TabellenAnker> t_;
    int32_t i_ = 0;
};

class Rows {
public:
    Rows() = default;
    int32_t Count() const;
    Row Item(int32_t index) const;
    Row operator()(int32_t index) const { return Item(index); }
    // Appends a row with the last row's cell count, widths and cell, paragraph and run
    // properties, and no text.
    Row Add();

private:
    friend class Table;
    Rows(std::shared_ptr<detail::Kern> k, std::shared_ptr<detail::TabellenAnker> t) : k_(std::move(k)), t_(std::move(t)) {}
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::TabellenAnker> t_;
};

class Column {
public:
    Column() = default;
    void Select() const;  // selects the cells of the grid column
    // Width of the column (points); the other columns keep theirs, the table's right edge moves.
    void SetWidth(float points, int32_t rulerStyle = wdAdjustNone);
    float Width() const;
    int32_t Index() const;

private:
    friend class Columns;
    Column(std::shared_ptr<detail::Kern> k, std::shared_ptr<detail::TabellenAnker> t, int32_t i)
        : k_(std::move(k)), t_(std::move(t)), i_(i) {}
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::TabellenAnker> t_;
    int32_t i_ = 0;
};

class Columns {
public:
    Columns() = default;
    int32_t Count() const;  // grid columns
    Column Item(int32_t index) const;
    Column operator()(int32_t index) const { return Item(index); }

private:
    friend class Table;
    Columns(std::shared_ptr<detail::Kern> k, std::shared_ptr<detail::TabellenAnker> t) : k_(std::move(k)), t_(std::move(t)) {}
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::TabellenAnker> t_;
};

class Table {
public:
    Table() = default;
    // 1-based; the c-th cell of row r. A cell merged away (vertically) or beyond the row raises 5941.
    word::Cell Cell(int32_t row, int32_t column) const;
    word::Range Range() const;
    word::Rows Rows() const;
    word::Columns Columns() const;
    void Select() const;
    // Removes the table, the comments whose scope starts in it and its bookmarks; the paragraph after it stays.
    void Delete();
    int32_t NestingLevel() const;  // 1 for a table of the story itself
    // The same table.
    friend bool operator==(const Table& a, const Table& b);

private:
    friend struct detail::Kern;
    friend class Tables;
    Table(std::shared_ptr<detail::Kern> k, std::shared_ptr<detail::TabellenAnker> t) : k_(std::move(k)), t_(std::move(t)) {}
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::TabellenAnker> t_;
};

// Tables in document order: of the document (live), of a range or selection, or nested in a cell.
class Tables {
public:
    Tables() = default;
    int32_t Count() const;
    Table Item(int32_t index) const;
    Table operator()(int32_t index) const { return Item(index); }
    // A new empty table of rows x columns at the range: a collapsed range at a paragraph's start
    // puts it before that paragraph, inside text splits the paragraph; a range with text is replaced.
    // Directly after another table an empty paragraph goes between them, so the two stay apart.
    Table Add(const Range& range, int32_t numRows, int32_t numColumns);

    std::vector<Table> Alle() const;  // for range-for
    // begin() takes a fresh list; end() belongs to the list begin() took.
    std::vector<Table>::const_iterator begin() const;
    std::vector<Table>::const_iterator end() const;

private:
    friend class Document;
    friend class Range;
    friend class Selection;
    friend class Cell;
    const std::vector<Table>& alle_() const;
    std::shared_ptr<detail::Kern> k_;
    int32_t art_ = 0;  // 0 document, 1 range, 2 nested in a cell
    std::shared_ptr<detail::Bereich> b_;
    std::shared_ptr<detail::TabellenAnker> t_;
    int32_t r_ = 0, c_ = 0;
    mutable std::vector<Table> cache_;
};

class Comment {
public:
    Comment() = default;
    word::Range Range() const;      // the comment's own text (Range().Text() is the comment text)
    word::Range Reference() const;  // collapsed, at the end of the scope, in the main text
    word::Range Scope() const;      // the text the comment marks
    std::string Author() const;
    friend bool operator==(const Comment& a, const Comment& b) { return a.k_ == b.k_ && a.id_ == b.id_; }

private:
    friend class Comments;
    Comment(std::shared_ptr<detail::Kern> k, std::string id) : k_(std::move(k)), id_(std::move(id)) {}
    std::shared_ptr<detail::Kern> k_;
    std::string id_;
};

// Comments in document order of their scope starts.
class Comments {
public:
    Comments() = default;
    int32_t Count() const;
    Comment Item(int32_t index) const;
    Comment operator()(int32_t index) const { return Item(index); }
    // A comment with that text whose scope is the range (a whole cell for a cell range). Its
    // author is the application's UserName.
    Comment Add(const Range& range, const std::string& text);

    std::vector<Comment> Alle() const;
    // begin() takes a fresh list; end() belongs to the list begin() took.
    std::vector<Comment>::const_iterator begin() const;
    std::vector<Comment>::const_iterator end() const;

private:
    friend class Document;
    friend class Range;
    const std::vector<Comment>& alle_() const;
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::Bereich> b_;  // set: only the comments whose scope starts in this range
    mutable std::vector<Comment> cache_;
};

class Bookmark {
public:
    Bookmark() = default;
    std::string Name() const { return name_; }
    word::Range Range() const;

private:
    friend class Bookmarks;
    Bookmark(std::shared_ptr<detail::Kern> k, std::string name) : k_(std::move(k)), name_(std::move(name)) {}
    std::shared_ptr<detail::Kern> k_;
    std::string name_;
};

class Bookmarks {
public:
    Bookmarks() = default;
    // A bookmark over `range` (or the range these bookmarks were taken from). At most 40
    // characters, a letter first, then letters, digits and "_"; else 5828. An existing bookmark
    // of that name moves.
    Bookmark Add(const std::string& name);
    Bookmark Add(const std::string& name, const word::Range& range);
    bool Exists(const std::string& name) const;
    int32_t Count() const;
    Bookmark Item(const std::string& name) const;

private:
    friend class Range;
    friend class Document;
    std::shared_ptr<detail::Kern> k_;
    std::shared_ptr<detail::Bereich> b_;
};

class FillFormat {
public:
    FillFormat() = default;
    int32_t Visible() const;  // msoTrue / msoFalse
    void SetVisible(int32_t msoTriState);
    float Transparency() const;  // 0.0 opaque .. 1.0 clear
    void SetTransparency(float t);

private:
    friend class Shape;
    FillFormat(std::shared_ptr<detail::Kern> k, int32_t id) : k_(std::move(k)), id_(id) {}
    std::shared_ptr<detail::Kern> k_;
    int32_t id_ = 0;
};

class LineFormat {
public:
    LineFormat() = default;
    int32_t Visible() const;
    void SetVisible(int32_t msoTriState);

private:
    friend class Shape;
    LineFormat(std::shared_ptr<detail::Kern> k, int32_t id) : k_(std::move(k)), id_(id) {}
    std::shared_ptr<detail::Kern> k_;
    int32_t id_ = 0;
};

class TextFrame {
public:
    TextFrame() = default;
    word::Range TextRange() const;  // the text box's own text

private:
    friend class Shape;
    TextFrame(std::shared_ptr<detail::Kern> k, int32_t id) : k_(std::move(k)), id_(id) {}
    std::shared_ptr<detail::Kern> k_;
    int32_t id_ = 0;
};

// A floating drawing of the main text (a text box, a picture).
class Shape {
public:
    Shape() = default;
    std::string Name() const;  // the drawing's name (wp:docPr/@name)
    void SetName(const std::string& name);
    void Delete();
    void Select() const;  // makes the application's selection this shape
    word::TextFrame TextFrame() const;
    FillFormat Fill() const;
    LineFormat Line() const;
    int32_t RelativeVerticalPosition() const;  // wdRelativeVerticalPosition*
    void SetRelativeVerticalPosition(int32_t relativeTo);
    float Top() const;  // points from the anchor RelativeVerticalPosition names
    void SetTop(float points);
    float Left() const;
    float Width() const;
    float Height() const;
    friend bool operator==(const Shape& a, const Shape& b) { return a.k_ == b.k_ && a.id_ == b.id_; }

private:
    friend class Shapes;
    friend class ShapeRange;
    friend class Selection;
    Shape(std::shared_ptr<detail::Kern> k, int32_t id) : k_(std::move(k)), id_(id) {}
    std::shared_ptr<detail::Kern> k_;
    int32_t id_ = 0;  // the layer's key of the drawing within its document
};

class Shapes {
public:
    Shapes() = default;
    int32_t Count() const;
    Shape Item(int32_t index) const;
    Shape operator()(int32_t index) const { return Item(index); }
    // A text box (sizes in points, from the page's left and top edges). It is anchored in the
    // paragraph of `anchor`, or of the selection when that is in this document's main text, or
    // in the last paragraph. Its name is "Text Box n".
    Shape AddTextbox(int32_t orientation, float left, float top, float width, float height);
    Shape AddTextbox(int32_t orientation, float left, float top, float width, float height, const Range& anchor);

    std::vector<Shape> Alle() const;
    // begin() takes a fresh list; end() belongs to the list begin() took.
    std::vector<Shape>::const_iterator begin() const;
    std::vector<Shape>::const_iterator end() const;

private:
    friend class Document;
    const std::vector<Shape>& alle_() const;
    std::shared_ptr<detail::Kern> k_;
    mutable std::vector<Shape> cache_;
};

// The shapes of the selection: the selected shape, or the text box the selection stands in.
// Count() is 0 otherwise, and every other member then raises 4605.
class ShapeRange {
public:
    ShapeRange() = default;
    int32_t Count() const;
    std::string Name() const;
    void SetName(const std::string& name);
    void Select() const;
    word::TextFrame TextFrame() const;
    FillFormat Fill() const;
    LineFormat Line() const;
    int32_t RelativeVerticalPosition() const;
    void SetRelativeVerticalPosition(int32_t relativeTo);
    float Top() const;
    void SetTop(float points);

private:
    friend class Selection;
    Shape Erster() const;
    std::vector<Shape> s_;
};

class Border {
public:
    Border() = default;
    int32_t LineStyle() const;  // wdLineStyleNone or wdLineStyleSingle (other lines read as single)
    void SetLineStyle(int32_t style);

private:
    friend class Borders;
    Border(std::shared_ptr<detail::Auswahl> a, int32_t i) : a_(std::move(a)), i_(i) {}
    std::shared_ptr<detail::Auswahl> a_;
    int32_t i_ = 0;
};

// Borders of the selection: of the selected table, of the selected cells, or of the selected
// paragraphs (these have no inside borders; -5 and -6 on paragraphs raise 5941).
class Borders {
public:
    Borders() = default;
    Border Item(int32_t index) const;  // wdBorderTop .. wdBorderVertical (-1 .. -6), else 5941
    Border operator()(int32_t index) const { return Item(index); }

private:
    friend class Selection;
    explicit Borders(std::shared_ptr<detail::Auswahl> a) : a_(std::move(a)) {}
    std::shared_ptr<detail::Auswahl> a_;
};

// The application's selection: a live range of one story, a selected column of cells or a
// selected shape. It starts at the start of the document the application opened last.
class Selection {
public:
    Selection() = default;
    word::Range Range() const;  // a new range with the selection's extent
    int32_t Start() const;
    int32_t End() const;
    // Puts the selection over [start, end) of the active document's main text (for the host).
    void SetRange(int32_t start, int32_t end);
    word::Tables Tables() const;  // top-level tables the selection overlaps
    // The selected text; with nothing selected, the character after the insertion point.
    std::string Text() const;
    // Replaces the selection, which then covers the new text.
    void SetText(const std::string& text);
    // Replaces the selection and leaves an insertion point after the text.
    void TypeText(const std::string& text);
    // Moves the end by count characters, never past the end of the story; returns the units moved.
    int32_t MoveEnd(int32_t unit = wdCharacter, int32_t count = 1);
    void Collapse(int32_t direction = wdCollapseStart);
    // Inserts at the end; the selection grows over the text (a second call follows the first).
    void InsertAfter(const std::string& text);
    void InsertParagraphAfter();
    word::Font Font() const;
    word::Borders Borders() const;
    word::ParagraphFormat ParagraphFormat() const;
    word::ShapeRange ShapeRange() const;

private:
    friend class Application;
    explicit Selection(std::shared_ptr<detail::Auswahl> a) : a_(std::move(a)) {}
    std::shared_ptr<detail::Auswahl> a_;
};

class Application : public ComObjekt {
public:
    static constexpr GUID IID{0x6A1E3C52, 0x4F0B, 0x4D7E, {0x9C, 0x21, 0x3B, 0x5D, 0x7E, 0x80, 0x11, 0x02}};

    static ComPtr<Application> Neu();

    word::Selection Selection();
    // Opens a .docx and makes it the active document; the selection goes to its start.
    ComPtr<word::Document> Open(const std::filesystem::path& path, bool readOnly = false);
    ComPtr<word::Document> ActiveDocument() const;  // 91 when none is open
    // cm * 72 / 2.54.
    float CentimetersToPoints(float centimeters) const;
    // Author of new comments; "Flavo" unless set.
    std::string UserName() const;
    void SetUserName(const std::string& name);

    ~Application() override;

protected:
    void* Schnittstelle(const GUID& iid) override;

private:
    Application();
    friend class Document;
    friend struct detail::Kern;
    std::shared_ptr<detail::Auswahl> auswahl_;
    std::string userName_ = "Flavo";
    Document* aktiv_ = nullptr;  // not owned; cleared when that document goes
};

class Document : public ComObjekt {
public:
    static constexpr GUID IID{0x6A1E3C52, 0x4F0B, 0x4D7E, {0x9C, 0x21, 0x3B, 0x5D, 0x7E, 0x80, 0x11, 0x01}};

    // Opens a .docx; refuses a damaged one (5792) and a missing one (53) without touching it.
    // Without an application a new one is made. The document becomes the application's active one.
    // For editing it is locked as office programs lock a document (LibreOffice's lock file
    // ".~lock.NAME#" beside the real file, removed when the document goes): a document another
    // process or program has open for editing, or whose lock file is anything but this layer's
    // own leftover, is refused (75, naming the lock file, who and since when), unless `readOnly`.
    // The documents of one process share the lock. A file the user may not write opens read-only.
    static ComPtr<Document> Open(const std::filesystem::path& path, ComPtr<word::Application> app = {}, bool readOnly = false);
    // A new empty document (one empty paragraph); Save needs a SaveAs first.
    static ComPtr<Document> Neu(ComPtr<word::Application> app = {});

    // Writes the document atomically (temporary file in the real folder of the file, after its
    // symbolic links, then rename): the parts the layer did not change are copied as they were.
    // The file keeps its rights: mode, group and, where permitted, owner, its access control
    // list and its extended attributes. What of them the new file could not keep is never
    // widened but taken away, and the result says so in German (empty when everything was kept).
    // Refused (75) for a document opened read-only, a file the user may not write and a file
    // another program changed since it was opened or saved last (asked again just before the
    // new file takes the name). On failure (75) the file on disk is unchanged.
    std::string Save();
    // Saves under another name (locked first) and goes on as that file. Another path of the open
    // file (through a folder link, with "..") is a Save of it.
    std::string SaveAs(const std::filesystem::path& path);
    std::filesystem::path FullName() const;
    bool ReadOnly() const;

    // A checkpoint of the document's content and of the application's selection, and the way
    // back to it. Setting one costs writing out the parts changed since the last save (the
    // others come back from the file as it was read); going back costs reading the changed
    // parts again. Objects taken before the checkpoint (ranges, tables, comments, shapes of text
    // boxes) stand where they stood then; those taken after it raise 5825 (deleted) or
    // collapse into the text as it is again. A save drops the checkpoint; going back without one
    // raises 5.
    void SicherungspunktSetzen();
    void ZumSicherungspunkt();
    void SicherungspunktVerwerfen();
    bool HatSicherungspunkt() const;

    word::Tables Tables();
    word::Comments Comments();
    word::Range Content();  // the whole main text
    word::Shapes Shapes();
    word::Bookmarks Bookmarks();
    word::Range Range(int32_t start, int32_t end);
    ComPtr<word::Application> Application() const;

    ~Document() override;

protected:
    void* Schnittstelle(const GUID& iid) override;

private:
    Document();
    // A document over k as the active document of app (a new application when none is given),
    // with the cursor at its start.
    static ComPtr<Document> Aufsetzen(std::shared_ptr<detail::Kern> k, ComPtr<word::Application> app);
    friend class word::Application;
    friend struct detail::Kern;
    std::shared_ptr<detail::Kern> k_;
    ComPtr<word::Application> app_;
};

}  // namespace flavo::word
