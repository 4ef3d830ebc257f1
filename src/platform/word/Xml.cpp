/*
 * Helpers for WordprocessingML nodes held in pugixml trees. XmlSchreiben appends a document's raw
 * serialization to a string and refuses output that is not valid UTF-8, and Fehler turns error
 * numbers into Laufzeitfehler with German default texts. EigenschaftSetzen places property
 * children in the order of the tables below, and the text helpers move text between UTF-16 and a
 * node's text children. HatText and MarkenSammeln walk runs, content controls and the inline
 * wrappers that IstInlineHuelle names, recursing into those containers.
 */
#include <cstring>

#include "platform/word/Kern.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::word::detail {

namespace {
// The first byte from `von` on where s is no UTF-8 (a cut or overlong sequence, a surrogate, a
// code point past U+10FFFF); npos when it all is.
size_t KeinUtf8(const std::string& s, size_t von) {
    const size_t n = s.size();
    for (size_t i = von; i < n;) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t laenge;
        uint32_t cp, kleinster;
        // The lead byte fixes the length and its payload bits. For example, 0xC3 matches 110xxxxx,
        // so the length is 2 and cp starts as 0x03.
        if ((c & 0xE0) == 0xC0) {
            laenge = 2, cp = c & 0x1Fu, kleinster = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            laenge = 3, cp = c & 0x0Fu, kleinster = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            laenge = 4, cp = c & 0x07u, kleinster = 0x10000;
        } else {
            // Bytes of the form 10xxxxxx used as a lead byte, and bytes 0xF8 to 0xFF, start no
            // sequence.
            return i;
        }
        if (i + laenge > n) return i;
        for (size_t k = 1; k < laenge; ++k) {
            const auto f = static_cast<unsigned char>(s[i + k]);
            if ((f & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (f & 0x3Fu);
        }
        // Overlong forms decode below their length's minimum. For example, C0 80 gives cp 0, which
        // is under 0x80. ED A0 80 decodes to 0xD800, a surrogate.
        if (cp < kleinster || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return i;
        i += laenge;
    }
    return std::string::npos;
}
}  // namespace

void XmlSchreiben(const pugi::xml_document& doc, std::string& ziel, const std::string& teil, size_t erwartet) {
    ziel.reserve(ziel.size() + erwartet);
    struct InText : pugi::xml_writer {
        std::string& s;
        explicit InText(std::string& z) : s(z) {}
        void write(const void* daten, size_t n) override { s.append(static_cast<const char*>(daten), n); }
    };
    // Records where this document starts. The check then scans only the new bytes, and a failure
    // cuts ziel back to what it held before the call.
    const size_t anfang = ziel.size();
    InText schreiber(ziel);
    doc.save(schreiber, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // The last look before the bytes leave: what no XML reader would take is not written.
    if (size_t stelle = KeinUtf8(ziel, anfang); stelle != std::string::npos) {
        ziel.resize(anfang);
        // The offset is counted from the start of this part's bytes, not from the start of ziel.
        Fehler(flavo::fehler::UngueltigerAufruf, "Der Teil " + teil + " enthielte an Byte " + std::to_string(stelle - anfang) +
                                                    " kein gültiges UTF-8 und wird nicht geschrieben.");
    }
}

void Fehler(int32_t nummer, const std::string& text) {
    // A non-empty text always wins over the default text for the number.
    if (!text.empty()) throw Laufzeitfehler(nummer, text, "Word");
    switch (nummer) {
        case fehler::ElementFehlt:
            throw Laufzeitfehler(nummer, "Das angeforderte Element der Sammlung ist nicht vorhanden.", "Word");
        case fehler::AusserhalbBereich:
            throw Laufzeitfehler(nummer, "Der Wert liegt außerhalb des zulässigen Bereichs.", "Word");
        case fehler::ObjektGeloescht:
            throw Laufzeitfehler(nummer, "Das Objekt wurde gelöscht.", "Word");
        case fehler::Textmarkenname:
            throw Laufzeitfehler(nummer, "Ungültiger Textmarkenname.", "Word");
        case fehler::KeineAuswahl:
            throw Laufzeitfehler(nummer, "Dieser Befehl ist nicht verfügbar, weil keine Form markiert ist.", "Word");
        default:
            // Numbers without a German text here are thrown with the number alone.
            throw Laufzeitfehler(nummer);
    }
}

void Nothing() { throw Laufzeitfehler(flavo::fehler::ObjektNichtFestgelegt); }

std::u16string U16(const char* s) {
    // A null pointer reads as the empty string.
    std::u16string t = Utf16(s ? std::string(s) : std::string());
    // Half of a character (a lone surrogate, as a cut string holds it) is no character a part can store.
    for (size_t i = 0; i < t.size(); ++i) {
        // For example, D83D followed by DE00 is a valid pair: both units are kept and the low one
        // is skipped. A D83D at the end of the string, or a lone DE00, becomes U+FFFD.
        const bool hoch = t[i] >= 0xD800 && t[i] < 0xDC00, tief = t[i] >= 0xDC00 && t[i] < 0xE000;
        if (hoch && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000)
            ++i;
        else if (hoch || tief)
            t[i] = 0xFFFD;
    }
    return t;
}
std::string U8(const std::u16string& s) { return Utf8(s); }

bool IstW(pugi::xml_node n, const char* lokal) {
    const char* name = n.name();
    // Matches the literal prefix "w:" only. An unnamed node has name "", so the check stops at
    // name[0].
    return name[0] == 'w' && name[1] == ':' && std::strcmp(name + 2, lokal) == 0;
}

// Each table ends with nullptr. A name's index in its table is its rank for EigenschaftSetzen.
const char* const RPrOrdnung[] = {
    "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike", "w:dstrike",
    "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof", "w:snapToGrid", "w:vanish", "w:webHidden",
    "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz", "w:szCs", "w:highlight", "w:u", "w:effect",
    "w:bdr", "w:shd", "w:fitText", "w:vertAlign", "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout",
    "w:specVanish", "w:oMath", "w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange", nullptr};
const char* const PPrOrdnung[] = {
    "w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl", "w:numPr",
    "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens", "w:kinsoku", "w:wordWrap",
    "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi", "w:adjustRightInd",
    "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:mirrorIndents", "w:suppressOverlap", "w:jc",
    "w:textDirection", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr",
    "w:sectPr", "w:pPrChange", nullptr};
const char* const TcPrOrdnung[] = {
    "w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd", "w:noWrap", "w:tcMar",
    "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark", "w:headers", "w:cellIns", "w:cellDel",
    "w:cellMerge", "w:tcPrChange", nullptr};
const char* const TblPrOrdnung[] = {
    "w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize", "w:tblStyleColBandSize",
    "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:tblShd", "w:tblLayout", "w:tblCellMar",
    "w:tblLook", "w:tblCaption", "w:tblDescription", "w:tblPrChange", nullptr};
const char* const RandOrdnung[] = {"w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end",
                                    "w:insideH", "w:insideV", "w:between", "w:bar", "w:tl2br", "w:tr2bl", nullptr};

namespace {
int Rang(const char* name, const char* const* ordnung) {
    for (int i = 0; ordnung[i]; ++i)
        if (std::strcmp(ordnung[i], name) == 0) return i;
    // Unknown names rank after every listed one.
    return 1000;
}
}  // namespace

pugi::xml_node EigenschaftSetzen(pugi::xml_node pr, const char* name, const char* const* ordnung) {
    // An existing child is returned as is, so a property is never added twice.
    if (auto da = pr.child(name)) return da;
    int r = Rang(name, ordnung);
    for (auto c = pr.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        // Inserts before the first element child that ranks higher. For example, adding w:b (rank
        // 2) to an rPr holding w:rFonts (1) and w:i (4) puts it before w:i. An unknown name has
        // rank 1000, which nothing exceeds, so it is appended.
        if (Rang(c.name(), ordnung) > r) return pr.insert_child_before(name, c);
    }
    return pr.append_child(name);
}

pugi::xml_node PrSicherstellen(pugi::xml_node eltern, const char* name) {
    if (auto da = eltern.child(name)) return da;
    // The properties element goes first among the parent's children.
    return eltern.prepend_child(name);
}

void TextSetzen(pugi::xml_node t, const std::u16string& text) {
    std::string u = U8(text);
    // Leading or trailing spaces, or two spaces in a row, make the text carry
    // xml:space="preserve". The attribute is only ever added here, never removed.
    bool erhalten = !text.empty() && (text.front() == u' ' || text.back() == u' ' || u.find("  ") != std::string::npos);
    if (erhalten) {
        if (!t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
    }
    auto kind = t.first_child();
    while (kind && kind.type() != pugi::node_pcdata && kind.type() != pugi::node_cdata) kind = kind.next_sibling();
    if (!kind) kind = t.append_child(pugi::node_pcdata);
    kind.set_value(u.c_str());
    // Further text nodes (a w:t split by the parser around CDATA) would double the text.
    for (auto c = kind.next_sibling(); c;) {
        auto n = c.next_sibling();
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) t.remove_child(c);
        c = n;
    }
}

std::u16string TextVon(pugi::xml_node t) {
    std::string s;
    for (auto c = t.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    return Utf16(s);
}

// True for a run whose only element children are w:rPr, or that has none. Text nodes are ignored.
bool IstInhaltLos(pugi::xml_node lauf) {
    for (auto c = lauf.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (IstW(c, "rPr")) continue;
        return false;
    }
    return true;
}

bool IstInlineHuelle(pugi::xml_node n) {
    return IstW(n, "hyperlink") || IstW(n, "ins") || IstW(n, "smartTag") || IstW(n, "customXml") ||
           IstW(n, "fldSimple") || IstW(n, "moveTo") || IstW(n, "dir") || IstW(n, "bdo");
}

bool HatText(pugi::xml_node n) {
    if (n.type() != pugi::node_element) return false;
    if (IstW(n, "t")) return !TextVon(n).empty();
    if (IstW(n, "tab") || IstW(n, "br") || IstW(n, "cr") || IstW(n, "noBreakHyphen") || IstW(n, "softHyphen"))
        return true;
    pugi::xml_node inhalt;
    // Any other element leaves inhalt null, so the loop below does not run and the result is
    // false.
    if (IstW(n, "r") || IstInlineHuelle(n))
        inhalt = n;
    else if (IstW(n, "sdt"))
        inhalt = n.child("w:sdtContent");
    for (auto c = inhalt.first_child(); c; c = c.next_sibling())
        if (HatText(c)) return true;
    return false;
}

// Appends start and end marks in document order, with a key that pairs them. For example,
// bookmarkStart with w:id 3 gives {true, "bookmark#3"}. commentRangeEnd with w:id 5 gives {false,
// "commentRange#5"}: "Start" is 5 characters and "End" is 3.
void MarkenSammeln(pugi::xml_node n, std::vector<Marke>& marken) {
    if (n.type() != pugi::node_element) return;
    const char* name = n.name();
    if (name[0] != 'w' || name[1] != ':') return;
    std::string lokal = name + 2;
    std::string id = n.attribute("w:id").value();
    if (lokal == "bookmarkStart" || lokal == "permStart" || lokal.ends_with("RangeStart")) {
        marken.push_back({true, lokal.substr(0, lokal.size() - 5) + "#" + id});
    } else if (lokal == "bookmarkEnd" || lokal == "permEnd" || lokal.ends_with("RangeEnd")) {
        marken.push_back({false, lokal.substr(0, lokal.size() - 3) + "#" + id});
    } else if (lokal == "commentReference" || lokal == "annotationRef") {
        // A comment reference is an end mark with an empty key.
        marken.push_back({false, {}});
    } else if (lokal == "fldChar") {
        std::string typ = n.attribute("w:fldCharType").value();
        if (typ == "begin") marken.push_back({true, "fldChar"});
        if (typ == "end") marken.push_back({false, "fldChar"});
    } else if (lokal == "proofErr") {
        std::string typ = n.attribute("w:type").value();
        bool start = typ.ends_with("Start");
        // For example, w:type "spellStart" gives {true, "proofErr#spell"}.
        marken.push_back({start, "proofErr#" + typ.substr(0, typ.size() - (start ? 5 : 3))});
    } else if (lokal == "r" || lokal == "sdt" || lokal == "sdtContent" || lokal == "del" || lokal == "moveFrom" ||
               IstInlineHuelle(n)) {
        // Recurses only into runs, content controls, deletions, moveFrom and the inline wrappers.
        // Marks inside other elements are not collected.
        for (auto c = n.first_child(); c; c = c.next_sibling()) MarkenSammeln(c, marken);
    }
}

}  // namespace flavo::word::detail
