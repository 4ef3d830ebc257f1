#pragma once
// Inside of the document layer: one open document (package, XML parts, stories), the position
// index of a story, live ranges and the selection. Not part of the public interface.
//
// The position index of a story.
//
// What it keeps. The story is cut into parts (Stueck), each measured on its own with positions
// counted from the part's start: every block of the story (a paragraph, a content control, a
// table that holds more than rows, a zero-width mark between blocks) is one part, and every row of
// a table of the story itself is one part. A part holds its units (one per position), its
// paragraphs, the tables inside it, its comment and bookmark marks and its shapes. The index holds
// the parts in document order, the start of each part (a prefix sum, valid up to `gueltigBis` and
// extended on demand), the story's length, the tables made of row parts, and by id or name where
// each comment's and bookmark's marks are (part and place in it), so a position is found by a
// binary search over the part starts and a mark without walking the XML.
//
// What an edit costs. An edit names what it touched: a changed node marks the part holding it to
// be measured again (`Geaendert`), a new block or row becomes a new part (`Eingefuegt`), a block,
// row or table about to go drops its parts (`VorEntfernen`). Nothing is measured at once: the
// next lookup (`Kern::Idx`) measures the marked parts, O(size of the part), and re-registers
// their marks; a length change moves only `gueltigBis`, and the starts behind it are summed again
// when a later position is asked for, O(parts between). Adding or dropping a part also renumbers
// the parts behind it. Formatting that moves no position (run and paragraph properties, borders)
// touches no part; splitting runs for it marks the paragraph's part; cell widths mark the rows of
// the table, since the grid columns of the cells may change.
//
// What invalidates it. Loading, and an edit of the story's root itself, set `Geschichte::alt`, and
// the next lookup builds the whole index from scratch. A text box's own story is small and is
// always built again after an edit; the main story's index does not look into text boxes. Adding
// or deleting a shape re-measures the paragraph of its anchor.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/word/Dateistand.h"
#include "platform/word/Pfad.h"
#include "platform/word/Sperre.h"
#include "platform/word/Zugriffsfehler.h"
#include "platform/word/Paket.h"
#include "platform/word/Word.h"

namespace flavo::word::detail {

[[noreturn]] void Fehler(int32_t nummer, const std::string& text = {});
[[noreturn]] void Nothing();  // 91

// One position of a story.
enum class Art : uint8_t { Zeichen, Tab, Umbruch, Absatz, Zelle, Zeile };

struct Einheit {
    Art art;
    char16_t z;            // Zeichen: the UTF-16 unit; Tab '\t'; Umbruch '\v' or '\f'
    int32_t offset;        // Zeichen: offset in the w:t's text (UTF-16 units)
    pugi::xml_node knoten; // Zeichen: the w:t; Tab/Umbruch: the element; Absatz/Zelle: the w:p (or w:tc without one); Zeile: the w:tr
    pugi::xml_node absatz; // the paragraph that holds it; empty for Zeile
};

struct ZellInfo {
    pugi::xml_node tc;
    int32_t start = 0, end = 0;
    int32_t spalte = 0;  // first grid column, 0-based
    int32_t spanne = 1;
    bool weiter = false;  // vertically merged into the cell above
};
struct ZeilenInfo {
    pugi::xml_node tr;
    int32_t start = 0, end = 0;
    std::vector<ZellInfo> zellen;
};
struct TabInfo {
    pugi::xml_node tbl;
    int32_t start = 0, end = 0;
    int32_t ebene = 1;
    std::vector<ZeilenInfo> zeilen;
};
struct AbsatzInfo {
    pugi::xml_node p;
    int32_t start = 0;
    int32_t marke = 0;  // position of its mark
};
struct KommentarMarken {
    int32_t start = -1, ende = -1, ref = -1;
};
struct MarkenPaar {
    std::string id;
    int32_t start = -1, ende = -1;
};
struct FormInfo {
    int32_t id = 0;
    pugi::xml_node aussen;  // mc:AlternateContent, w:drawing or w:pict
    pugi::xml_node absatz;
    int32_t pos = 0;
};

// A comment's or bookmark's mark in the main story.
struct Fundstelle {
    enum class Art : uint8_t { KommentarStart, KommentarEnde, Referenz, MarkeStart, MarkeEnde } art;
    std::string id;
    std::string name;  // a bookmark start's name
    int32_t pos = 0;
    pugi::xml_node knoten;
};

// A part of a story measured on its own: a block of the story (a paragraph, a content control, a
// table with more than rows in it, a mark between blocks) or one row of a table of the story.
// Its positions count from its own start.
struct Stueck {
    pugi::xml_node wurzel;   // the block, or the w:tr
    pugi::xml_node tabelle;  // the w:tbl of a row
    int32_t nr = 0;          // place in Index::stuecke
    bool alt = true;         // measure again before use
    std::vector<Einheit> e;
    std::vector<TabInfo> tabellen;  // tables inside it, outer before inner
    std::vector<AbsatzInfo> absaetze;
    std::vector<Fundstelle> marken;
    std::vector<FormInfo> formen;
    ZeilenInfo zeile;  // of a row
    int32_t Laenge() const { return static_cast<int32_t>(e.size()); }
};

struct Index;

// A table of the story with the positions as they are now. A table whose rows are parts of the
// index of their own (a table of the story itself) reads them from there; any other table lies
// inside one part.
struct TabSicht {
    pugi::xml_node tbl;
    int32_t ebene = 1;
    const Index* x = nullptr;
    const Stueck* erste = nullptr;  // first row of a table of rows
    int32_t anzahl = 0;
    const TabInfo* lokal = nullptr;  // else: the table inside its part
    int32_t basis = 0;
    // The ends of a table of rows are summed up when asked for: filling its rows one after
    // another then costs nothing for the rows behind.
    int32_t Start() const;
    int32_t End() const;
    int32_t Zeilen() const;
    ZeilenInfo Zeile(int32_t i) const;  // 0-based, positions of the story
};

// Counted sets of the ids in use (w:id read as a number): the next new id is the highest plus one.
inline void IdZaehlen(std::map<long, int32_t>& z, const std::string& id) { ++z[std::strtol(id.c_str(), nullptr, 10)]; }
inline void IdAbzaehlen(std::map<long, int32_t>& z, const std::string& id) {
    auto it = z.find(std::strtol(id.c_str(), nullptr, 10));
    if (it != z.end() && --it->second <= 0) z.erase(it);
}

// The position index of a story; the model is described at the top of this file.
struct Index {
    struct Verweis {
        Stueck* s;
        int32_t i;  // in s->marken
    };
    struct Gruppe {
        Stueck* erste = nullptr;
        int32_t anzahl = 0;
    };
    std::vector<std::unique_ptr<Stueck>> stuecke;  // document order
    mutable std::vector<int32_t> starts;           // valid below gueltigBis
    mutable int32_t gueltigBis = 0;
    int32_t gesamt = 0;
    std::unordered_map<pugi::xml_node_struct*, Stueck*> nachWurzel;
    std::unordered_map<pugi::xml_node_struct*, Gruppe> gruppen;  // tables of rows
    std::unordered_map<std::string, std::vector<Verweis>> kommentare;   // by w:id
    std::unordered_map<std::string, std::vector<Verweis>> markenStart;  // by name
    std::unordered_map<std::string, std::vector<Verweis>> markenEnde;   // by w:id
    std::map<long, int32_t> kommentarNummern, markenNummern;  // ids in use, for the next id
    std::vector<Stueck*> zuMessen;

    int32_t Gesamt() const { return gesamt; }
    int32_t Start(const Stueck& s) const;
    // The part holding position p (p < Gesamt()).
    const Stueck& StueckBei(int32_t p) const;
    const Einheit& E(int32_t p) const;
    // Positions never split a character: p between the two halves of a surrogate pair moves to
    // the character's start, or to its end for the end of a range (`ende`).
    int32_t Ganz(int32_t p, bool ende) const;
    // Calls f(position, unit) for the units of [a, b).
    template <class F>
    void Fuer(int32_t a, int32_t b, F&& f) const {
        a = std::max(a, 0);
        b = std::min(b, gesamt);
        while (a < b) {
            const Stueck& s = StueckBei(a);
            int32_t st = Start(s);
            int32_t bis = std::min(b, st + s.Laenge());
            for (int32_t i = a; i < bis; ++i) f(i, s.e[static_cast<size_t>(i - st)]);
            a = bis;
        }
    }
    int32_t AbsatzStart(pugi::xml_node p) const;  // -1 when p is not indexed
    const Stueck* StueckVon(pugi::xml_node n) const;  // the part holding node n
    std::optional<TabSicht> Tabelle(pugi::xml_node tbl) const;
    // Tables of every level that overlap [a, b] (a point: that hold it), outer before inner.
    std::vector<TabSicht> Tabellen(int32_t a, int32_t b) const;
    std::vector<TabSicht> AlleTabellen() const;
    KommentarMarken Kommentar(const std::string& id) const;
    std::vector<std::string> KommentarIds() const;
    MarkenPaar Textmarke(const std::string& name) const;
    std::vector<std::string> TextmarkenNamen() const;
    // Ids of the comments and bookmarks with a mark in [a, b).
    void MarkenIn(int32_t a, int32_t b, std::vector<std::string>& kommentarIds, std::vector<std::string>& markenIds) const;
    std::vector<FormInfo> Formen() const;
    // The mark nodes of a comment or bookmark id.
    std::vector<pugi::xml_node> KommentarKnoten(const std::string& id) const;
    std::vector<pugi::xml_node> TextmarkenKnoten(const std::string& id) const;
};

struct Bereich;

struct Geschichte {
    enum class Typ { Haupt, Kommentar, Textfeld } typ = Typ::Haupt;
    pugi::xml_node wurzel;
    pugi::xml_node spiegel;  // a text box's second copy (the fallback), kept equal to wurzel
    std::string kommentarId;
    int32_t formId = 0;
    bool gueltig = true;
    bool alt = true;  // the index is built from scratch before use
    Index idx;
    std::vector<pugi::xml_node> neu;  // new blocks and rows not yet in the index
    std::vector<std::weak_ptr<Bereich>> bereiche;
};

struct Bereich {
    std::shared_ptr<Kern> k;
    std::shared_ptr<Geschichte> g;
    int32_t s = 0, e = 0;
};

struct TabellenAnker {
    pugi::xml_node tbl;
    std::shared_ptr<Geschichte> g;
    bool geloescht = false;
};

struct Auswahl {
    enum class Modus { Text, Spalte, Form } modus = Modus::Text;
    std::shared_ptr<Bereich> b;
    std::shared_ptr<TabellenAnker> tabelle;  // Spalte
    int32_t spalte = 0;                      // Spalte: 1-based grid column
    std::shared_ptr<Kern> formKern;          // Form
    int32_t formId = 0;
};

struct XmlTeil {
    std::string name;
    std::string text;  // the part as read: parsed in place, so doc's names and values point into it
    pugi::xml_document doc;
    bool geaendert = false;
    size_t groesse = 0;  // of its XML when last read or written: what writing it again reserves
};

// The position of an insertion: before `vor` inside `eltern` (append when vor is empty).
struct Ort {
    pugi::xml_node eltern;
    pugi::xml_node vor;
};

struct Sicherungspunkt;

struct Kern : std::enable_shared_from_this<Kern> {
    Kern();
    ~Kern();
    Paket paket;
    std::filesystem::path pfad;
    std::shared_ptr<Sperre> sperre;   // while the document is open for editing
    std::optional<Dateistand> stand;  // of the file at open or last save
    bool schreibgeschuetzt = false;   // opened read-only, or the file could not be written then
    std::map<std::string, std::unique_ptr<XmlTeil>> teile;  // parsed parts by name
    std::string hauptName;                                  // e.g. word/document.xml
    XmlTeil* haupt = nullptr;
    XmlTeil* kommentarTeil = nullptr;
    XmlTeil* stile = nullptr;
    std::shared_ptr<Geschichte> hauptG;
    std::map<std::string, std::shared_ptr<Geschichte>> kommentarG;
    std::map<int32_t, std::shared_ptr<Geschichte>> textfeldG;
    std::unordered_map<pugi::xml_node_struct*, std::weak_ptr<TabellenAnker>> anker;
    std::unordered_map<std::string, pugi::xml_node> kommentarNach;  // w:comment by id, filled on first use
    bool kommentarNachGueltig = false;
    std::map<long, int32_t> kommentarTeilNummern;  // ids in comments.xml, with kommentarNach
    std::unordered_map<pugi::xml_node_struct*, int32_t> vmlSchluessel;  // VML-only shapes
    int32_t naechsterVml = -1;
    Document* dok = nullptr;  // not owned
    std::map<std::string, pugi::xml_node> stilNach;  // styles by id
    std::unique_ptr<Sicherungspunkt> sicherung;  // the checkpoint, until restored, dropped or saved over

    static word::Range AlsRange(std::shared_ptr<Bereich> b) { return word::Range(std::move(b)); }
    static word::Table AlsTabelle(std::shared_ptr<Kern> k, std::shared_ptr<TabellenAnker> a) {
        return word::Table(std::move(k), std::move(a));
    }
    static const std::shared_ptr<Bereich>& BereichVon(const word::Range& r) { return r.b_; }
    static const std::shared_ptr<TabellenAnker>& AnkerVon(const word::Table& t) { return t.t_; }

    // --- loading and saving (Dokument.cpp)
    // Opens p; for editing (not `nurLesen`) with the lock of the file, taken for the office user `name`.
    void Laden(const std::filesystem::path& p, bool nurLesen, const std::string& name);
    void LeerAnlegen();
    std::string Speichern(const std::filesystem::path& ziel);  // what of the rights it could not keep
    XmlTeil* Teil(const std::string& name, bool pflicht);
    XmlTeil* TeilAnlegen(const std::string& name, const std::string& inhalt);
    std::string RelsName(const std::string& teil) const;
    std::string ZielNachTyp(const std::string& quelle, const std::string& typEnde);
    void KommentarTeilSicherstellen();
    void NamensraumSicherstellen(const char* praefix, const char* uri);
    std::string Autor() const;
    Auswahl* AuswahlDerAnwendung() const;  // nullptr without a document/application

    // --- the checkpoint (Sicherung.cpp)
    void SicherungSetzen();
    void SicherungZurueck();
    void SicherungVerwerfen();

    // --- stories and the index (Index.cpp)
    const Index& Idx(Geschichte& g);
    // After an edit of g: its part is to be written. A text box story is measured again as a
    // whole (and mirrored); main and comment stories learn what changed from the three below.
    void Veraltet(Geschichte& g);
    void Geaendert(Geschichte& g, pugi::xml_node n);    // inside n (or the part holding it)
    void Eingefuegt(Geschichte& g, pugi::xml_node n);   // n is new in the story
    void VorEntfernen(Geschichte& g, pugi::xml_node n);  // n is about to be removed
    static std::shared_ptr<Kern> Von(Document& d);  // for the layer's own tests
    std::shared_ptr<Geschichte> KommentarGeschichte(const std::string& id);
    std::shared_ptr<Geschichte> TextfeldGeschichte(int32_t formId);
    // The text box's story roots (the second one the fallback copy, may be empty); 5825 when gone.
    void TextfeldWurzeln(int32_t formId, pugi::xml_node& haupt, pugi::xml_node& spiegel);
    pugi::xml_node KommentarKnoten(const std::string& id);
    std::shared_ptr<Bereich> NeuerBereich(const std::shared_ptr<Geschichte>& g, int32_t s, int32_t e);
    std::shared_ptr<TabellenAnker> AnkerFuer(const std::shared_ptr<Geschichte>& g, pugi::xml_node tbl);
    TabSicht TabelleVon(const TabellenAnker& a);
    int32_t VmlSchluessel(pugi::xml_node n);
    std::string Text(Geschichte& g, int32_t a, int32_t b);

    // Live ranges: n units inserted at p / the sorted positions removed.
    void NachEinfuegen(Geschichte& g, int32_t p, int32_t n);
    void NachEntfernen(Geschichte& g, const std::vector<std::pair<int32_t, int32_t>>& stuecke);
    // Every removal of XML goes through here, so handles into the subtree learn of it.
    void Entferne(pugi::xml_node n);

    // --- editing (Bearbeiten.cpp)
    // Where text inserted at p goes (after closing marks, before opening ones); splits a w:t when needed.
    Ort EinfuegeOrt(Geschichte& g, int32_t p, bool zwischenLaeufen, pugi::xml_node* vorlageLauf);
    int32_t TextEinfuegen(Geschichte& g, int32_t p, const std::string& text);  // units inserted
    void AbsatzEinfuegen(Geschichte& g, int32_t p);
    void AbsatzEinfuegenRoh(Geschichte& g, int32_t p);  // without moving live ranges
    int32_t Loeschen(Geschichte& g, int32_t a, int32_t b);  // units removed
    pugi::xml_node TabelleEinfuegen(Geschichte& g, int32_t p, int32_t zeilen, int32_t spalten);
    void ZeileAnhaengen(const TabellenAnker& a);
    void TabelleLoeschen(const TabellenAnker& a);
    void KommentarEntfernen(const std::string& id);
    void TextmarkeEntfernen(Geschichte& g, const std::string& id);  // its marks
    std::string KommentarAnlegen(Geschichte& g, int32_t s, int32_t e, const std::string& text);
    void TextmarkeSetzen(Geschichte& g, const std::string& name, int32_t s, int32_t e);
    void Gespiegelt(Geschichte& g);  // after editing a text box story

    // --- formatting (Formatieren.cpp)
    std::vector<pugi::xml_node> LaeufeIsolieren(Geschichte& g, int32_t a, int32_t b);
    std::vector<pugi::xml_node> Absaetze(Geschichte& g, int32_t a, int32_t b);
    pugi::xml_node Stil(const std::string& id);
    pugi::xml_node RunEigenschaft(Geschichte& g, int32_t pos, const char* name);
    pugi::xml_node AbsatzEigenschaft(pugi::xml_node p, const char* name);
    int32_t TextBreite(pugi::xml_node bei);  // twips
    void GitterNeu(pugi::xml_node tbl);

    // --- shapes (Formen.cpp)
    struct FormKnoten {
        pugi::xml_node aussen, anker, docPr, spPr, vml, absatz;
    };
    FormKnoten Form(int32_t id);  // 5825 when gone
    int32_t TextfeldAnlegen(float left, float top, float width, float height, pugi::xml_node absatz);
    void FormLoeschen(int32_t id);
};

// XML helpers (Xml.cpp)
// How a part is parsed: with its declaration, and with blank text kept (w:t of a space).
inline constexpr unsigned XmlLesart = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;
// A part's XML as it is written into the package, appended straight to `ziel` (no stream buffer
// growing beside it), which first makes room for `erwartet` bytes: a part written again is about
// as large as it was, and a text grown by doubling would copy and touch its memory anew each time.
// Bytes that are no UTF-8 (from a damaged part read in) are never written: an error naming the
// part `teil`, and `ziel` as it was.
void XmlSchreiben(const pugi::xml_document& doc, std::string& ziel, const std::string& teil, size_t erwartet = 0);
std::u16string U16(const char* s);  // a lone surrogate becomes U+FFFD
std::string U8(const std::u16string& s);
bool IstW(pugi::xml_node n, const char* lokal);  // n is w:<lokal>
// Inserts child `name` into the property element `pr` at its place in the schema sequence `ordnung`.
pugi::xml_node EigenschaftSetzen(pugi::xml_node pr, const char* name, const char* const* ordnung);
pugi::xml_node PrSicherstellen(pugi::xml_node eltern, const char* name);  // w:pPr, w:rPr, ... as first child
extern const char* const RPrOrdnung[];
extern const char* const PPrOrdnung[];
extern const char* const TcPrOrdnung[];
extern const char* const TblPrOrdnung[];
extern const char* const RandOrdnung[];
void TextSetzen(pugi::xml_node t, const std::u16string& text);  // w:t text with xml:space when needed
std::u16string TextVon(pugi::xml_node t);
bool IstInhaltLos(pugi::xml_node lauf);  // a run without anything but its properties
// Wrappers of inline content that take no position themselves (hyperlinks, smart tags, ...).
bool IstInlineHuelle(pugi::xml_node n);
// Whether the subtree holds positions of the story (text, tabs, breaks in runs and wrappers).
bool HatText(pugi::xml_node n);
// A zero-width mark that starts or ends something: a comment's scope, a bookmark, a field, ...
// Marks with the same key pair up; a reference run ends something that never started here
// (empty key).
struct Marke {
    bool oeffnet;
    std::string schluessel;
};
void MarkenSammeln(pugi::xml_node n, std::vector<Marke>& marken);

}  // namespace flavo::word::detail
