// Prints a .docx as the document layer sees it: the main text with its positions and marks, the
// tables with their cells, the comments with scope and text, the shapes and bookmarks.
// With --roundtrip OUT the document is opened and saved unchanged to OUT.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

using namespace flavo;
using namespace flavo::word;

namespace {

// Marks and control characters made visible.
std::string Sichtbar(const std::string& t) {
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\a') {
            r += "¤";
            ++i;
        } else if (c == '\r') {
            r += "¶\n";
        } else if (c == '\t') {
            r += "→";
        } else if (c == '\v') {
            r += "↵";
        } else if (c == '\f') {
            r += "⇟";
        } else {
            r += c;
        }
    }
    return r;
}

std::string Kurz(const std::string& t) {
    std::string s = Sichtbar(t);
    for (auto& c : s)
        if (c == '\n') c = ' ';
    if (Len(s) > 60) s = Left(s, 57) + "...";
    return s;
}

void Tabelle(const Table& t, const std::string& einzug) {
    Range r = t.Range();
    std::cout << einzug << "Tabelle [" << r.Start() << "," << r.End() << ") Ebene " << t.NestingLevel() << ", "
              << t.Rows().Count() << " Zeilen, " << t.Columns().Count() << " Spalten\n";
    for (int32_t z = 1; z <= t.Rows().Count(); ++z) {
        for (int32_t s = 1;; ++s) {
            Cell c;
            try {
                c = t.Cell(z, s);
            } catch (const Laufzeitfehler& e) {
                if (e.Nummer() != word::fehler::ElementFehlt) throw;
                // A merged-away cell or the end of the row.
                try {
                    t.Cell(z, s + 1);
                    std::cout << einzug << "  (" << z << "," << s << ") verbunden\n";
                    continue;
                } catch (const Laufzeitfehler&) {
                    break;
                }
            }
            Range cr = c.Range();
            std::cout << einzug << "  (" << z << "," << s << ") [" << cr.Start() << "," << cr.End() << ") \""
                      << Kurz(cr.Text()) << "\"\n";
            for (const Table& n : c.Tables()) Tabelle(n, einzug + "    ");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (argc == 4 && std::string(argv[2]) != "--roundtrip") || argc == 3 || argc > 4) {
        std::cerr << "Aufruf: docx-inspect DATEI.docx [--roundtrip AUS.docx]\n";
        return 2;
    }
    try {
        // Read-only: no lock, so a document an office program has open is inspected too; the
        // round trip writes another file.
        auto doc = Document::Open(argv[1], {}, true);
        if (argc == 4) {
            doc->SaveAs(argv[3]);
            std::cout << "gespeichert: " << argv[3] << "\n";
            return 0;
        }
        Range inhalt = doc->Content();
        std::cout << "Haupttext [0," << inhalt.End() << ")\n";
        // One line per paragraph, with the position it starts at.
        std::string text = inhalt.Text();
        int32_t pos = 0;
        std::string zeile;
        int32_t start = 0;
        std::u16string u = Utf16(text);
        for (size_t i = 0; i < u.size(); ++i) {
            char16_t c = u[i];
            if (c == u'\r') {
                bool zelle = i + 1 < u.size() && u[i + 1] == 7;
                std::cout << "  " << start << ": " << Sichtbar(Utf8(std::u16string(zeile.empty() ? u"" : Utf16(zeile))))
                          << (zelle ? "¤" : "¶") << "\n";
                if (zelle) ++i;
                ++pos;
                start = pos;
                zeile.clear();
                continue;
            }
            zeile += Utf8(std::u16string(1, c));
            ++pos;
        }
        for (const Table& t : doc->Tables()) Tabelle(t, "");
        for (const Comment& c : doc->Comments()) {
            Range s = c.Scope();
            std::cout << "Kommentar [" << s.Start() << "," << s.End() << ") Referenz " << c.Reference().Start() << " von "
                      << c.Author() << ": \"" << Kurz(c.Range().Text()) << "\" über \"" << Kurz(s.Text()) << "\"\n";
        }
        for (const Shape& s : doc->Shapes()) {
            std::string text;
            try {
                text = Kurz(s.TextFrame().TextRange().Text());
            } catch (const Laufzeitfehler&) {
                text = "(kein Text)";
            }
            std::cout << "Form \"" << s.Name() << "\" oben " << s.Top() << " pt: \"" << text << "\"\n";
        }
        std::cout << "Textmarken: " << doc->Bookmarks().Count() << "\n";
    } catch (const Laufzeitfehler& e) {
        std::cerr << "Fehler " << e.Nummer() << ": " << e.Beschreibung() << "\n";
        return 1;
    }
    return 0;
}
