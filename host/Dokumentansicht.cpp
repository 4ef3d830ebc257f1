#include "Dokumentansicht.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextTable>
#include <utility>

#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::host {

namespace {
// Word's in-paragraph marks as the text view writes them.
QString Anzeigetext(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QChar(u'\v'), QChar(0x2028));
    s.replace(QChar(u'\a'), QString());
    return s;
}
}  // namespace

std::string Dokumentstand(word::Document& doc) {
    std::string stand = doc.Content().Text();
    // Unit separators keep the parts apart, so text moved from one part to the next still counts.
    for (const word::Comment& k : doc.Comments())
        stand += '\x1f' + std::to_string(k.Scope().Start()) + ':' + k.Range().Text();
    for (const word::Shape& form : doc.Shapes()) {
        stand += '\x1e' + form.Name();
        try {
            stand += ':' + form.TextFrame().TextRange().Text();
        } catch (const Laufzeitfehler&) {
            // a shape without text
        }
    }
    return stand;
}

Dokumentansicht::Dokumentansicht(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { CursorBewegt(); });
}

QTextTable* Dokumentansicht::Tabelle(int32_t index) const {
    if (index < 1 || index > TabellenAnzahl()) return nullptr;
    return tabellen_[static_cast<size_t>(index - 1)];
}

bool Dokumentansicht::Auffrischen(word::Document& doc) {
    std::string stand = Dokumentstand(doc);
    if (doc_ == &doc && stand == stand_) return false;
    Aufbauen(doc, std::move(stand));
    return true;
}

void Dokumentansicht::Anzeigen(word::Document& doc) { Aufbauen(doc, Dokumentstand(doc)); }

void Dokumentansicht::Aufbauen(word::Document& doc, std::string stand) {
    aufbau_ = true;
    ++aufbauten_;
    doc_ = &doc;
    stand_ = std::move(stand);
    tabellen_.clear();
    absätze_.clear();
    const int oben = verticalScrollBar()->value();
    const int links = horizontalScrollBar()->value();

    // Built apart from the view: a document that no view lays out takes each insertion at once,
    // where the shown one would lay itself out again after every cell.
    auto* neu = new QTextDocument(this);
    neu->setDefaultFont(document()->defaultFont());
    QTextCursor c(neu);
    c.beginEditBlock();
    bool erster = true;

    auto absätze = [&](int32_t von, int32_t bis) {
        if (bis <= von) return;
        const std::string text = doc.Range(von, bis).Text();
        int32_t p = von;
        size_t anfang = 0;
        while (anfang <= text.size()) {
            size_t ende = text.find('\r', anfang);
            const bool letzter = ende == std::string::npos;
            if (letzter) ende = text.size();
            const std::string absatz = text.substr(anfang, ende - anfang);
            if (letzter && absatz.empty()) break;
            if (!erster) c.insertBlock();
            erster = false;
            absätze_[c.block().blockNumber()] = p;
            c.insertText(Anzeigetext(absatz));
            p += Len(absatz) + 1;
            anfang = ende + 1;
        }
    };

    QTextTableFormat format;
    format.setBorder(1);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));

    int32_t pos = 0;
    for (const word::Table& t : doc.Tables()) {
        const word::Range bereich = t.Range();
        absätze(pos, bereich.Start());
        const int32_t zeilen = t.Rows().Count();
        const int32_t spalten = std::max<int32_t>(1, t.Columns().Count());
        if (!erster) c.insertBlock();
        erster = false;
        QTextTable* tabelle = c.insertTable(zeilen, spalten, format);
        for (int32_t r = 1; r <= zeilen; ++r)
            for (int32_t s = 1; s <= spalten; ++s) {
                std::string text;
                try {
                    text = t.Cell(r, s).Range().Text();
                    text = Left(text, std::max<int32_t>(0, Len(text) - 2));
                } catch (const Laufzeitfehler&) {
                    continue;  // a row with fewer cells
                }
                QTextCursor zelle = tabelle->cellAt(r - 1, s - 1).firstCursorPosition();
                QString anzeige = Anzeigetext(text);
                anzeige.replace(QChar(u'\r'), QChar(u'\n'));
                zelle.insertText(anzeige);
            }
        tabellen_.push_back(tabelle);
        c.movePosition(QTextCursor::End);
        erster = true;  // the block after the table is there already
        pos = bereich.End();
    }
    absätze(pos, doc.Content().End());

    // Text boxes (the payment term) stand beside the text; show what they say at the end.
    for (const word::Shape& form : doc.Shapes()) {
        try {
            const std::string text = form.TextFrame().TextRange().Text();
            c.insertBlock();
            c.insertText(QString::fromUtf8("[Textfeld %1: %2]")
                             .arg(QString::fromStdString(form.Name()), Anzeigetext(text).trimmed()));
        } catch (const Laufzeitfehler&) {
        }
    }
    c.endEditBlock();

    // The view's first document belongs to its text control, which deletes it; the ones built
    // here belong to the view and go when they are replaced.
    QTextDocument* alt = document();
    const bool eigenes = alt && alt->parent() == this;
    setDocument(neu);
    if (eigenes) delete alt;
    // The new document's cursor stands at its start; the view stays where the reader left it.
    document()->documentLayout()->documentSize();
    verticalScrollBar()->setValue(oben);
    horizontalScrollBar()->setValue(links);
    aufbau_ = false;
}

void Dokumentansicht::CursorBewegt() {
    if (aufbau_ || !doc_) return;
    const QTextCursor c = textCursor();
    try {
        word::Selection sel = doc_->Application()->Selection();
        if (QTextTable* t = c.currentTable()) {
            const auto it = std::find(tabellen_.begin(), tabellen_.end(), t);
            if (it == tabellen_.end()) return;
            const int32_t index = static_cast<int32_t>(it - tabellen_.begin()) + 1;
            const QTextTableCell zelle = t->cellAt(c);
            const int32_t start = doc_->Tables()(index).Cell(zelle.row() + 1, zelle.column() + 1).Range().Start();
            sel.SetRange(start, start);
            if (CursorGesetzt)
                CursorGesetzt(QString::fromUtf8("Cursor: Tabelle %1, Zeile %2, Spalte %3")
                                  .arg(index)
                                  .arg(zelle.row() + 1)
                                  .arg(zelle.column() + 1));
            return;
        }
        const auto it = absätze_.find(c.block().blockNumber());
        if (it == absätze_.end()) return;
        const int32_t p = it->second + c.positionInBlock();
        sel.SetRange(p, p);
        if (CursorGesetzt) CursorGesetzt(QString::fromUtf8("Cursor: Text, Position %1").arg(p));
    } catch (const Laufzeitfehler&) {
        // A cell the document no longer has: the cursor stays where it was.
    }
}

}  // namespace flavo::host
