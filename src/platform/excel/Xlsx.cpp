// The .xlsx reader: the package's workbook part, its sheets, shared strings and number formats.
// Every part is unpacked with a size bound and read before Open returns. The small parts are
// parsed into a tree (pugixml); the sheets and the shared strings, which make up a workbook's
// size, stream through libxml2's SAX parser into the compact cells, so memory follows what the cells hold
// rather than the size of the XML. A damaged worksheet is refused alone; a damaged workbook
// part refuses the workbook.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <unordered_map>

#include "platform/excel/Excel.h"
#include "platform/excel/Mappe.h"
#include "runtime/Datum.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::excel::detail {

namespace {

// ---- the package ----

class Paket {
public:
    // Opens the file read-only. The libzip error code in fehler is never looked at, so every
    // failure to open gives the same refusal.
    explicit Paket(const std::filesystem::path& p) {
        int fehler = 0;
        z_ = zip_open(p.c_str(), ZIP_RDONLY, &fehler);
        if (!z_) Beschädigt("Das Zip-Paket der Arbeitsmappe ist beschädigt.");
    }
    // The buffer source is created with freep 0, so libzip never frees daten and the caller's
    // bytes must outlive this Paket. The source passes to the archive only when
    // zip_open_from_source succeeds, so it is freed here when that fails.
    explicit Paket(std::string_view daten) {
        zip_error_t fehler;
        zip_error_init(&fehler);
        zip_source_t* quelle = zip_source_buffer_create(daten.data(), daten.size(), 0, &fehler);
        if (quelle) {
            z_ = zip_open_from_source(quelle, ZIP_RDONLY, &fehler);
            if (!z_) zip_source_free(quelle);
        }
        zip_error_fini(&fehler);
        if (!z_) Beschädigt("Das Zip-Paket der Arbeitsmappe ist beschädigt.");
    }
    ~Paket() {
        // zip_discard closes the archive without writing anything back, which is all a read-only
        // package needs.
        if (z_) zip_discard(z_);
    }
    Paket(const Paket&) = delete;
    Paket& operator=(const Paket&) = delete;

    // Goes through the same lookup as Strömen, so a name that differs only in letter case also
    // counts as present.
    bool Hat(const std::string& name) { return Index(name) >= 0; }

    // The part's bytes, handed on in pieces as they come out of the decompressor; refuses a
    // part (or a sum of parts) beyond the bounds, whatever its header claims, by counting them.
    template <class Ziel>
    void Strömen(const std::string& name, Ziel&& ziel) {
        // Two checks guard the size. The stat check refuses early when the central directory
        // already declares too much. The loop below counts the bytes that actually come out of the
        // decompressor, so a header that understates the size is stopped at the first 256 KiB
        // chunk that crosses a bound.
        zip_int64_t index = Index(name);
        if (index < 0) Beschädigt("Der Teil '" + name + "' fehlt.");
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z_, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > MaxTeilGröße)
            Beschädigt("Der Teil '" + name + "' ist zu groß.");
        // The unique_ptr closes the entry on every way out, including an exception thrown by ziel
        // or by a refusal inside the loop.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(z_, static_cast<zip_uint64_t>(index), 0),
                                                           zip_fclose);
        if (!f) Beschädigt("Der Teil '" + name + "' kann nicht gelesen werden.");
        uint64_t größe = 0;
        // 1 << 18 is 262144 bytes per zip_fread. A chunk handed to ziel is never larger than this,
        // which keeps the int casts in Strom::Lesen in range.
        constexpr size_t Stück = 1 << 18;
        auto puffer = std::make_unique<char[]>(Stück);
        for (;;) {
            zip_int64_t n = zip_fread(f.get(), puffer.get(), Stück);
            if (n < 0) Beschädigt("Der Teil '" + name + "' ist beschädigt.");
            if (n == 0) break;
            größe += static_cast<uint64_t>(n);
            // The package bound is checked against the parts already finished (gesamt_) plus this
            // part's running count, so the same check also stops the part that pushes the sum over
            // the bound.
            if (größe > MaxTeilGröße || gesamt_ + größe > MaxMappenGröße)
                Beschädigt("Der Teil '" + name + "' ist zu groß.");
            ziel(puffer.get(), static_cast<size_t>(n));
        }
        // gesamt_ grows only after the whole part has streamed, so a refused part adds nothing. A
        // part read twice counts twice.
        gesamt_ += größe;
    }

    // Collects the whole part in memory. Only the small parts that are parsed into a pugixml tree
    // are read this way.
    std::string Lesen(const std::string& name) {
        std::string daten;
        Strömen(name, [&](const char* p, size_t n) { daten.append(p, n); });
        return daten;
    }

private:
    // A name's entry: the one named exactly, else one whose name differs only in letter case,
    // as the other programs that read workbooks find it. Of entries of the same name, the last
    // in the central directory counts.
    zip_int64_t Index(const std::string& name) {
        // Both maps are built on the first lookup and reused after that. Entries are visited in
        // directory order and later ones overwrite earlier ones, so among duplicates, and among
        // names that become equal once lowercased, the last entry wins. For example,
        // "xl/Workbook.xml" is found for "xl/workbook.xml" when no exact match exists.
        if (!namenGelesen_) {
            zip_int64_t n = zip_get_num_entries(z_, 0);
            for (zip_int64_t i = 0; i < n; ++i)
                if (const char* e = zip_get_name(z_, static_cast<zip_uint64_t>(i), 0)) {
                    genau_[e] = i;
                    ohneGroß_[Klein(e)] = i;
                }
            namenGelesen_ = true;
        }
        if (auto it = genau_.find(name); it != genau_.end()) return it->second;
        auto it = ohneGroß_.find(Klein(name));
        return it == ohneGroß_.end() ? -1 : it->second;
    }
    // Lowercases ASCII letters only. Other bytes, including those of multi-byte UTF-8 names, stay
    // as they are, so case folding applies to ASCII names alone.
    static std::string Klein(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    zip_t* z_ = nullptr;
    // The number of bytes of all parts fully streamed so far. Strömen compares it against
    // MaxMappenGröße.
    uint64_t gesamt_ = 0;
    bool namenGelesen_ = false;
    std::unordered_map<std::string, zip_int64_t> genau_, ohneGroß_;
};

// ---- XML helpers (prefixes are ignored: elements are matched by their local name) ----

const char* Lokal(const char* name) {
    // Keeps everything after the first colon, so "x:sheet" gives "sheet" and an unprefixed name is
    // returned unchanged.
    const char* p = std::strchr(name, ':');
    return p ? p + 1 : name;
}

bool Ist(const pugi::xml_node& n, const char* lokal) {
    // Only element nodes match. Text, comments and processing instructions never do, even when
    // their name would.
    return n.type() == pugi::node_element && std::strcmp(Lokal(n.name()), lokal) == 0;
}

}  // namespace

pugi::xml_node Kind(const pugi::xml_node& n, const char* lokal) {
    // Returns the first matching child element, or an empty node. pugixml yields empty nodes and
    // empty attribute values for calls on an empty node, so callers nest Kind and read attributes
    // without checking each step.
    for (auto k : n.children())
        if (Ist(k, lokal)) return k;
    return {};
}

namespace {

// The relationship id of a sheet: the attribute "id" in the relationships namespace, under
// whatever prefix the writer declared for it.
std::string RelId(const pugi::xml_node& n) {
    // Takes the first attribute whose local name after a prefix is "id". The namespace URI behind
    // the prefix is not compared, and an unprefixed "id" never matches because it has no colon.
    for (auto a : n.attributes()) {
        const char* name = a.name();
        const char* dp = std::strchr(name, ':');
        if (dp && std::strcmp(dp + 1, "id") == 0) return a.value();
    }
    return {};
}

// A part that is no well-formed XML: what is wrong in German, then where, and the parser's own
// words only as a detail for whoever looks into the file.
[[noreturn]] void KeinXml(const std::string& teil, const std::string& was, const std::string& wo,
                          const std::string& bibliothek, const char* text) {
    // The parentheses hold the place and then the library's text. With wo "Zeile 3" and a
    // non-empty detail the message ends "(Zeile 3; libxml2: …)". With an empty detail only the
    // place remains, and with neither, the parentheses are left out.
    const std::string detail = Bibliothekstext(text);
    std::string klammer = wo;
    if (!detail.empty()) klammer += (klammer.empty() ? "" : "; ") + bibliothek + ": " + detail;
    Beschädigt("Der Teil '" + teil + "' ist kein gültiges XML: " + was + (klammer.empty() ? "" : " (" + klammer + ")") + ".");
}

// Statuses not listed here, including any added later by pugixml, fall back to the general reason.
const char* PugiGrund(pugi::xml_parse_status s) {
    switch (s) {
        case pugi::status_out_of_memory: return "der Speicher reicht zum Lesen nicht aus";
        case pugi::status_unrecognized_tag: return "ein Tag ist nicht lesbar";
        case pugi::status_bad_pi: return "eine Verarbeitungsanweisung ist fehlerhaft";
        case pugi::status_bad_comment: return "ein Kommentar ist fehlerhaft";
        case pugi::status_bad_cdata: return "ein CDATA-Abschnitt ist fehlerhaft";
        case pugi::status_bad_doctype: return "die Dokumenttyp-Deklaration ist fehlerhaft";
        case pugi::status_bad_pcdata: return "ein Text ist fehlerhaft";
        case pugi::status_bad_start_element: return "ein Start-Tag ist fehlerhaft";
        case pugi::status_bad_attribute: return "ein Attribut ist fehlerhaft";
        case pugi::status_bad_end_element: return "ein End-Tag ist fehlerhaft";
        case pugi::status_end_element_mismatch: return "ein End-Tag passt nicht zu seinem Start-Tag";
        case pugi::status_no_document_element: return "es fehlt das Wurzelelement";
        default: return "der Aufbau ist fehlerhaft";
    }
}

// libxml2 error codes not listed here get the general reason. Warnings for undeclared entities are
// worded like the error.
const char* Libxml2Grund(int code) {
    switch (code) {
        case XML_ERR_NO_MEMORY: return "der Speicher reicht zum Lesen nicht aus";
        case XML_ERR_DOCUMENT_EMPTY: return "der Teil ist leer";
        // The push parser reports a part cut short as this, too.
        case XML_ERR_DOCUMENT_END: return "der Teil endet nicht mit seinem Wurzelelement";
        case XML_ERR_EXTRA_CONTENT: return "nach dem Wurzelelement folgt weiterer Inhalt";
        case XML_ERR_INVALID_CHAR: case XML_ERR_INVALID_CHARREF: case XML_ERR_INVALID_DEC_CHARREF:
        case XML_ERR_INVALID_HEX_CHARREF: return "ein Zeichen ist im XML nicht erlaubt";
        case XML_ERR_UNDECLARED_ENTITY: case XML_WAR_UNDECLARED_ENTITY: return "ein Entity ist nicht deklariert";
        case XML_ERR_ENTITY_LOOP: return "ein Entity verweist auf sich selbst";
        case XML_ERR_UNKNOWN_ENCODING: case XML_ERR_UNSUPPORTED_ENCODING: return "die Zeichenkodierung ist unbekannt";
        case XML_ERR_INVALID_ENCODING: return "der Text passt nicht zu seiner Zeichenkodierung";
        case XML_ERR_ATTRIBUTE_NOT_STARTED: case XML_ERR_ATTRIBUTE_WITHOUT_VALUE: return "ein Attribut hat keinen Wert";
        case XML_ERR_ATTRIBUTE_REDEFINED: return "ein Attribut steht zweimal im selben Element";
        case XML_ERR_LT_IN_ATTRIBUTE: case XML_ERR_ATTRIBUTE_NOT_FINISHED: return "ein Attributwert ist nicht abgeschlossen";
        case XML_ERR_NAME_REQUIRED: return "ein Name fehlt";
        case XML_ERR_GT_REQUIRED: return "ein Start-Tag ist nicht abgeschlossen";
        case XML_ERR_LTSLASH_REQUIRED: case XML_ERR_TAG_NAME_MISMATCH: return "ein End-Tag passt nicht zu seinem Start-Tag";
        case XML_ERR_TAG_NOT_FINISHED: return "der Teil endet, bevor seine Elemente geschlossen sind";
        case XML_ERR_COMMENT_NOT_FINISHED: case XML_ERR_HYPHEN_IN_COMMENT: return "ein Kommentar ist fehlerhaft";
        case XML_ERR_NOT_WELL_BALANCED: return "die Elemente sind nicht richtig geschachtelt";
        case XML_NS_ERR_UNDEFINED_NAMESPACE: return "ein Namensraum-Präfix ist nicht deklariert";
        case XML_ERR_RESERVED_XML_NAME: case XML_ERR_XMLDECL_NOT_FINISHED: case XML_ERR_XMLDECL_NOT_STARTED:
            return "die XML-Deklaration ist fehlerhaft";
        default: return "der Aufbau ist fehlerhaft";
    }
}

pugi::xml_document Parsen(const std::string& daten, const std::string& teil) {
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes that hold only whitespace, and encoding_auto picks the
    // encoding from a byte order mark or the XML declaration. On failure, r.offset is the byte
    // position in the part where pugixml stopped.
    auto r = doc.load_buffer(daten.data(), daten.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                             pugi::encoding_auto);
    if (!r) KeinXml(teil, PugiGrund(r.status), "Byte " + std::to_string(r.offset), "pugixml", r.description());
    return doc;
}

// A text of a <t> or <v> element with the _xHHHH_ escapes of the format decoded (control
// characters and their like are stored that way).
bool Hex4(const std::string& s, size_t i, uint32_t& out) {
    // An escape is exactly seven characters, "_x", four hex digits and "_". The bound check comes
    // first so that s[i + 6] is never read past the end. Hex digits are accepted in either case,
    // so "_x000d_" and "_x000D_" both give 0x000D.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
    uint32_t v = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        char c = s[k];
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
        else return false;
    }
    out = v;
    return true;
}

std::string EscapesAuflösen(const std::string& s) {
    // Without any "_x" the text is returned as it is, which skips the loop for almost every value.
    if (s.find("_x") == std::string::npos) return s;
    std::string r;
    for (size_t i = 0; i < s.size();) {
        uint32_t c;
        if (Hex4(s, i, c)) {
            uint32_t tief;
            // A high surrogate followed directly by an escaped low surrogate forms one code point.
            // For example, 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and 14
            // characters are consumed. A lone surrogate of either kind becomes U+FFFD.
            if (c >= 0xD800 && c < 0xDC00 && Hex4(s, i + 7, tief) && tief >= 0xDC00 && tief < 0xE000) {
                Utf8Anhängen(r, 0x10000 + ((c - 0xD800) << 10) + (tief - 0xDC00));
                i += 14;
            } else {
                Utf8Anhängen(r, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
                i += 7;
            }
        } else {
            // Anything that is not a full escape, such as "_x12" at the end of the text, is copied
            // byte by byte.
            r += s[i++];
        }
    }
    return r;
}

// ---- parts read in one pass ----

// A part parsed as it is unpacked, with libxml2's push parser and SAX2 callbacks: what the
// reader keeps of it is its own, never a tree of the whole part. (libxml2 rather than expat:
// it parses a sheet part in about half the time.) Elements come by their local name, their
// depth counted from 1 for the root, attributes without a prefix only; entities other than the
// predefined ones are not expanded and nothing is loaded from elsewhere. A reader's exception is
// carried out of the parser and raised after it stopped.
class Strom {
public:
    virtual ~Strom() = default;

    // xmlInitParser runs once per process through call_once. Setting XML_SAX2_MAGIC makes libxml2
    // call the namespace-aware startElementNs and endElementNs instead of the SAX1 callbacks,
    // which is what hands over local names and the five-pointer attribute layout.
    void Lesen(Paket& paket, const std::string& teil) {
        static std::once_flag einmal;
        std::call_once(einmal, [] { xmlInitParser(); });
        xmlSAXHandler h{};
        h.initialized = XML_SAX2_MAGIC;
        h.startElementNs = &Strom::BeiAnfang;
        h.endElementNs = &Strom::BeiEnde;
        h.characters = h.cdataBlock = h.ignorableWhitespace = &Strom::BeiText;
        h.serror = [](void*, xmlErrorPtr) {};  // the refusal below says what was wrong
        // The context goes with the document libxml2 builds beside the SAX events for a part
        // with a DTD (its entity declarations), which freeing the context leaves behind.
        std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctx(nullptr, [](xmlParserCtxtPtr c) {
            if (c->myDoc) xmlFreeDoc(c->myDoc);
            c->myDoc = nullptr;
            xmlFreeParserCtxt(c);
        });
        std::string anfang;  // the first bytes, from which the parser tells the encoding
        // The context is created lazily with the first bytes, because xmlCreatePushParserCtxt
        // detects the encoding from them. After every chunk a stored reader exception is rethrown
        // before well-formedness is checked. xmlStopParser leaves the context in an error state,
        // and checking that first would hide the reader's own refusal behind an XML error.
        auto geben = [&](const char* daten, size_t n, bool letztes) {
            if (!ctx) {
                ctx.reset(xmlCreatePushParserCtxt(&h, this, daten, static_cast<int>(n), nullptr));
                if (!ctx) throw std::bad_alloc();
                // XML_PARSE_NONET keeps the parser from fetching anything over the network. Entity
                // substitution is not among the options.
                xmlCtxtUseOptions(ctx.get(), XML_PARSE_NONET);
                ctx_ = ctx.get();
                if (letztes) xmlParseChunk(ctx.get(), nullptr, 0, 1);
            } else {
                xmlParseChunk(ctx.get(), daten, static_cast<int>(n), letztes);
            }
            if (fehler_) std::rethrow_exception(fehler_);
            // The check runs after every chunk, so a malformed part is refused as soon as the
            // error is seen rather than after the rest has been unpacked.
            if (!ctx->wellFormed || ctx->errNo != XML_ERR_OK) {
                xmlErrorPtr e = xmlCtxtGetLastError(ctx.get());
                const int code = e && e->code != XML_ERR_OK ? e->code : ctx->errNo;
                KeinXml(teil, Libxml2Grund(code), e && e->line > 0 ? "Zeile " + std::to_string(e->line) : std::string(),
                        "libxml2", e ? e->message : nullptr);
            }
        };
        // Chunks are held back until at least four bytes have arrived. For example, a first chunk
        // of 2 bytes is kept, and with a second of 300 bytes the context is created from all 302.
        // A first chunk of 4 or more bytes goes to the parser directly.
        paket.Strömen(teil, [&](const char* daten, size_t n) {
            if (!ctx && anfang.size() + n < 4) {
                anfang.append(daten, n);
                return;
            }
            if (!ctx && !anfang.empty()) {
                anfang.append(daten, n);
                geben(anfang.data(), anfang.size(), false);
                return;
            }
            geben(daten, n, false);
        });
        // A part shorter than four bytes never created a context in the loop, so it is created
        // here with those bytes and ended at once. An empty part therefore reaches libxml2's
        // empty-document error.
        if (!ctx) geben(anfang.data(), anfang.size(), true);
        else geben(nullptr, 0, true);
    }

protected:
    virtual void Anfang(const char* lokal, const char** attribute) = 0;
    virtual void Ende(const char* lokal) = 0;
    virtual void Text(const char* text, size_t n) = 0;
    // Incremented before Anfang and decremented after Ende. During an element's Anfang, its Ende
    // and the text directly inside it, tiefe is that element's depth.
    int tiefe = 0;  // of the element being read, while in it

    // An attribute by its name (no prefix: "r" of a cell, not "x14ac:r"): name, value, ..., null.
    static const char* Attribut(const char** attribute, const char* name) {
        // Walks name/value pairs up to the null name. A missing attribute gives null, not an empty
        // string.
        for (const char** a = attribute; *a; a += 2)
            if (std::strcmp(a[0], name) == 0) return a[1];
        return nullptr;
    }

private:
    template <class F>
    static void Sicher(void* selbst, F&& f) {
        auto* s = static_cast<Strom*>(selbst);
        if (s->fehler_) return;
        try {
            f(*s);
        } catch (...) {
            s->fehler_ = std::current_exception();
            if (s->ctx_) xmlStopParser(s->ctx_);
        }
    }
    static const char* Z(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
    static void BeiAnfang(void* s, const xmlChar* lokal, const xmlChar*, const xmlChar*, int, const xmlChar**,
                          int anzahl, int, const xmlChar** attribute) {
        Sicher(s, [&](Strom& st) {
            // Five pointers per attribute: local name, prefix, namespace, value start and end.
            st.flach_.clear();
            size_t k = 0;
            for (int i = 0; i < anzahl; ++i) {
                const xmlChar* const* a = attribute + 5 * i;
                if (a[1]) continue;
                if (st.werte_.size() <= k) st.werte_.emplace_back();
                st.werte_[k].assign(Z(a[3]), static_cast<size_t>(a[4] - a[3]));
                st.flach_.push_back(Z(a[0]));
                st.flach_.push_back(nullptr);  // the value's place, set once no value moves
                ++k;
            }
            // The value pointers are filled in only after the loop, because emplace_back can
            // reallocate werte_ and move the strings, which would leave earlier c_str() pointers
            // dangling.
            for (size_t i = 0; i < k; ++i) st.flach_[2 * i + 1] = st.werte_[i].c_str();
            st.flach_.push_back(nullptr);
            ++st.tiefe;
            st.Anfang(Z(lokal), st.flach_.data());
        });
    }
    static void BeiEnde(void* s, const xmlChar* lokal, const xmlChar*, const xmlChar*) {
        Sicher(s, [&](Strom& st) {
            // Ende sees the closing element's own depth, and only then is it lowered.
            st.Ende(Z(lokal));
            --st.tiefe;
        });
    }
    static void BeiText(void* s, const xmlChar* text, int n) {
        // The text of one element can arrive in several calls, so every reader appends rather than
        // assigns.
        Sicher(s, [&](Strom& st) { st.Text(Z(text), static_cast<size_t>(n)); });
    }

    xmlParserCtxtPtr ctx_ = nullptr;
    std::exception_ptr fehler_;
    std::vector<std::string> werte_;
    std::vector<const char*> flach_;
};

// The text of a string item (<si> of the shared strings, <is> of an inline string) at depth
// `basis`: its plain <t>, or the runs' texts in order; phonetic runs are no part of the value.
class Zeichenfolgenleser {
public:
    // basis is the depth of the <si> or <is> element. lauf_ marks a direct child <r>. Text is
    // collected from a <t> directly under the item or a <t> inside an <r>, so <t> under <rPh> at
    // basis + 2 is left out. For <si> at depth 2, <si><r><t>ab</t></r><r><t>c</t></r></si> gives
    // "abc".
    void Anfang(int tiefe, int basis, const char* lokal) {
        bool t = std::strcmp(lokal, "t") == 0;
        if (tiefe == basis + 1) lauf_ = std::strcmp(lokal, "r") == 0;
        if (t && (tiefe == basis + 1 || (tiefe == basis + 2 && lauf_))) {
            sammeln_ = true;
            tiefe_ = tiefe;
        }
    }
    void Ende(int tiefe, int basis) {
        if (sammeln_ && tiefe == tiefe_) {
            // Escapes are decoded per <t> before the pieces are joined, so an escape split across
            // two runs stays as literal text.
            text_ += EscapesAuflösen(t_);
            t_.clear();
            sammeln_ = false;
        }
        if (tiefe == basis + 1) lauf_ = false;
    }
    void Text(int tiefe, const char* s, size_t n) {
        // Only text at the collecting <t>'s own depth counts. Text of anything nested inside a <t>
        // is dropped.
        if (sammeln_ && tiefe == tiefe_) t_.append(s, n);
    }
    std::string Nehmen() {
        // The explicit clear after the move guarantees an empty string for the next item, since a
        // moved-from string is only valid, not necessarily empty. ZelleAnfangen also calls this
        // just to reset the reader.
        std::string r = std::move(text_);
        text_.clear();
        return r;
    }

private:
    std::string text_, t_;
    bool sammeln_ = false, lauf_ = false;
    int tiefe_ = 0;
};

class GeteilteLeser : public Strom {
public:
    explicit GeteilteLeser(Mappe& m) : m_(m) {}

private:
    void Anfang(const char* lokal, const char**) override {
        // The shared strings are read as <sst> at depth 1 and <si> at depth 2. Other elements at
        // depth 2 turn si_ off, so their content is ignored.
        if (tiefe == 1) wurzel_ = std::strcmp(lokal, "sst") == 0;
        else if (tiefe == 2) si_ = wurzel_ && std::strcmp(lokal, "si") == 0;
        else if (si_) text_.Anfang(tiefe, 2, lokal);
    }
    void Ende(const char*) override {
        // Each <si> is appended in document order, and its position in m_.geteilt is the index an
        // "s" cell refers to. An empty <si/> still appends an empty string, so the indices after
        // it keep their positions.
        if (tiefe == 2 && si_) {
            std::string t = text_.Nehmen();
            // konto.Text and konto.Wachsen are called before the push_back, so whatever they do
            // happens before m_.geteilt grows.
            m_.konto.Text(t);
            m_.konto.Wachsen(m_.geteilt);
            m_.geteilt.push_back(std::move(t));
            si_ = false;
        } else if (si_) {
            text_.Ende(tiefe, 2);
        }
    }
    void Text(const char* s, size_t n) override {
        if (si_) text_.Text(tiefe, s, n);
    }
    Mappe& m_;
    bool wurzel_ = false, si_ = false;
    Zeichenfolgenleser text_;
};

// ---- cell references ----

bool ZelleLesen(const char* r, int32_t& zeile, int32_t& spalte) {
    // "$B$12" gives column 2, row 12. Letters of either case count, and the column is checked
    // after each letter: XFD = 24·676 + 6·26 + 4 = 16384 passes, while XFE = 16385 fails. These
    // early checks also keep the int32 values from overflowing.
    int32_t s = 0, z = 0;
    const char* p = r;
    while (*p == '$') ++p;
    const char* anfang = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        int v = (*p >= 'a' ? *p - 'a' : *p - 'A') + 1;
        s = s * 26 + v;
        if (s > 16384) return false;
        ++p;
    }
    if (p == anfang) return false;
    if (*p == '$') ++p;
    const char* ziffern = p;
    while (*p >= '0' && *p <= '9') {
        z = z * 10 + (*p - '0');
        if (z > 1048576) return false;
        ++p;
    }
    // Rejects a reference with no digits, with anything after the digits, or with row 0. "A0", "A"
    // and "A1x" all fail.
    if (p == ziffern || *p != 0 || z < 1) return false;
    zeile = z;
    spalte = s;
    return true;
}

bool ZahlLesen(const std::string& text, double& out) {
    // from_chars rejects a leading '+' and leading whitespace, hence Trim and the skip of one '+'.
    // It accepts "inf" and "nan", which isfinite then rejects. Out-of-range values such as "1e999"
    // fail through ec, and "+" alone fails on a != e. " 1e3 " gives 1000.
    std::string t = Trim(text);
    const char* a = t.data();
    const char* e = a + t.size();
    if (a != e && *a == '+') ++a;
    auto r = std::from_chars(a, e, out);
    return r.ec == std::errc() && r.ptr == e && a != e && std::isfinite(out);
}

// An ISO 8601 date or date-time ("2024-03-01", "2024-03-01T12:30:00", "T12:30:00") of a t="d" cell.
bool IsoDatumLesen(const std::string& s, Datum& out) {
    // The date defaults are never used: a text with no date part adds 0 instead of DatumAus, so
    // only the time fraction counts.
    int j = 1899, mo = 12, t = 30, h = 0, mi = 0;
    double sek = 0;
    size_t i = 0;
    auto zahl = [&](int stellen, int& v) {
        if (i + static_cast<size_t>(stellen) > s.size()) return false;
        v = 0;
        for (int k = 0; k < stellen; ++k, ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    bool datum = false;
    if (!s.empty() && s[0] != 'T') {
        // The date part needs exactly four, two and two digits, so "2024-3-01" fails.
        if (!zahl(4, j) || i >= s.size() || s[i++] != '-' || !zahl(2, mo) || i >= s.size() || s[i++] != '-' ||
            !zahl(2, t))
            return false;
        datum = true;
    }
    double bruch = 0;
    if (i < s.size()) {
        // 'T' and a space are both accepted between date and time. Seconds are optional and may
        // have a fraction.
        if (s[i] != 'T' && s[i] != ' ') return false;
        ++i;
        if (!zahl(2, h) || i >= s.size() || s[i++] != ':' || !zahl(2, mi)) return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            size_t ende = i;
            while (ende < s.size() && ((s[ende] >= '0' && s[ende] <= '9') || s[ende] == '.')) ++ende;
            if (!ZahlLesen(s.substr(i, ende - i), sek)) return false;
            i = ende;
        }
        // A trailing 'Z' is accepted and adds no offset. Any other zone suffix such as "+01:00"
        // leaves characters over and fails the text.
        if (i < s.size() && s[i] == 'Z') ++i;
        if (i != s.size()) return false;
        // "T12:30:00" gives (12·3600 + 30·60 + 0) / 86400 = 45000 / 86400 ≈ 0.5208.
        bruch = (h * 3600.0 + mi * 60.0 + sek) / 86400.0;
    } else if (!datum) {
        return false;
    }
    // Month and day ranges are checked here without regard to the length of the month, and the
    // seconds value is not range-checked.
    if (mo < 1 || mo > 12 || t < 1 || t > 31 || h > 23 || mi > 59) return false;
    out = Datum{(datum ? DatumAus(j, mo, t).Wert : 0) + bruch};
    return true;
}

// ---- paths inside the package ----

std::string Ordner(const std::string& teil) {
    // "xl/workbook.xml" gives "xl/". A name without a slash gives "", the package root.
    size_t p = teil.rfind('/');
    return p == std::string::npos ? std::string() : teil.substr(0, p + 1);
}

std::string Auflösen(const std::string& basisOrdner, const std::string& ziel) {
    // A leading '/' makes the target absolute from the package root. Otherwise it is relative to
    // basisOrdner. Empty segments and "." are dropped, and ".." drops the previous segment, or
    // nothing at the root. For example, "xl/worksheets/" with "../sharedStrings.xml" gives
    // "xl/sharedStrings.xml".
    std::string voll = !ziel.empty() && ziel[0] == '/' ? ziel.substr(1) : basisOrdner + ziel;
    std::vector<std::string> teile;
    size_t a = 0;
    // The <= bound makes the last segment, after the final '/', go through the loop as well. When
    // that segment is empty it is dropped like any other empty one.
    while (a <= voll.size()) {
        size_t e = voll.find('/', a);
        if (e == std::string::npos) e = voll.size();
        std::string t = voll.substr(a, e - a);
        if (t == "..") {
            if (!teile.empty()) teile.pop_back();
        } else if (!t.empty() && t != ".") {
            teile.push_back(t);
        }
        a = e + 1;
    }
    std::string r;
    for (auto& t : teile) r += (r.empty() ? "" : "/") + t;
    return r;
}

struct Beziehung {
    std::string typ;
    std::string ziel;
};

std::string RelsTeil(const std::string& teil) {
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty name of the package root
    // gives "_rels/.rels".
    return Ordner(teil) + "_rels/" + teil.substr(Ordner(teil).size()) + ".rels";
}

std::map<std::string, Beziehung> Beziehungen(Paket& paket, const std::string& teil) {
    std::map<std::string, Beziehung> r;
    std::string rels = RelsTeil(teil);
    // A part without a relationships part simply has no relationships, which is no refusal.
    if (!paket.Hat(rels)) return r;
    auto doc = Parsen(paket.Lesen(rels), rels);
    for (auto b : Kind(doc, "Relationships").children()) {
        if (!Ist(b, "Relationship")) continue;
        // External targets do not name parts of the package, so they are skipped. An Id that
        // occurs twice keeps its last entry. Every internal target is resolved against the folder
        // of the part that holds the relationships.
        if (std::string(b.attribute("TargetMode").value()) == "External") continue;
        r[b.attribute("Id").value()] = {b.attribute("Type").value(), Auflösen(Ordner(teil), b.attribute("Target").value())};
    }
    return r;
}

bool TypEndet(const std::string& typ, const char* ende) {
    // Relationship types are matched by their ending only, so the same check takes any URI that
    // precedes, for example "/worksheet".
    size_t n = std::strlen(ende);
    return typ.size() >= n && typ.compare(typ.size() - n, n, ende) == 0;
}

// ---- the workbook ----

struct Stile {
    // Indexed by a cell's s attribute, that is, the position of an <xf> within <cellXfs>.
    std::vector<bool> datum;  // per cell format (the s attribute): shows a date or time
};

Stile StileLesen(Paket& paket, const std::string& teil) {
    Stile st;
    auto doc = Parsen(paket.Lesen(teil), teil);
    auto wurzel = Kind(doc, "styleSheet");
    // Custom formats (numFmts) are looked up by id and take precedence over the built-in
    // numbering. A <numFmt> without an id is filed under -1, and a repeated id keeps its last
    // format code.
    std::map<int, bool> eigene;
    for (auto f : Kind(wurzel, "numFmts").children())
        if (Ist(f, "numFmt")) eigene[f.attribute("numFmtId").as_int(-1)] = DatumsFormat(f.attribute("formatCode").value());
    for (auto xf : Kind(wurzel, "cellXfs").children()) {
        if (!Ist(xf, "xf")) continue;
        // An <xf> without numFmtId uses format 0. Without cellXfs, datum stays empty, and every
        // number is then read as a plain number.
        int id = xf.attribute("numFmtId").as_int(0);
        auto it = eigene.find(id);
        st.datum.push_back(it != eigene.end() ? it->second : DatumsFormatNummer(id));
    }
    return st;
}

// A worksheet's cells, read as its part streams by: worksheet (1), sheetData (2), row (3),
// c (4), and in a cell v, f and is (5).
class Blattleser : public Strom {
public:
    Blattleser(const std::string& teil, const std::string& blattName, Mappe& mappe, Zellen& zellen,
               const Stile& stile, bool system1904)
        : teil_(teil), name_(blattName), m_(mappe), zellen_(zellen), stile_(stile), system1904_(system1904) {}

    // The root check runs after the parse, because wurzel_ is only known once depth 1 has been
    // seen. Abschließen runs only for a sheet read to the end, since a refusal leaves by exception
    // before it.
    void Lesen(Paket& paket) {
        Strom::Lesen(paket, teil_);
        if (!wurzel_) Beschädigt("Der Teil '" + teil_ + "' ist kein Tabellenblatt.");
        zellen_.Abschließen();
    }

private:
    void Anfang(const char* lokal, const char** attr) override {
        switch (tiefe) {
            case 1:
                wurzel_ = std::strcmp(lokal, "worksheet") == 0;
                break;
            case 2:
                // datenGelesen_ limits reading to the first <sheetData>. A second one at depth 2
                // is ignored.
                daten_ = wurzel_ && !datenGelesen_ && std::strcmp(lokal, "sheetData") == 0;
                break;
            case 3:
                zeileOffen_ = daten_ && std::strcmp(lokal, "row") == 0;
                if (zeileOffen_) ZeileAnfangen(attr);
                break;
            case 4:
                zelleOffen_ = zeileOffen_ && std::strcmp(lokal, "c") == 0;
                if (zelleOffen_) ZelleAnfangen(attr);
                break;
            case 5:
                if (!zelleOffen_) break;
                // Only the first <v> and the first <is> of a cell are taken. Later ones at depth 5
                // neither set the flags again nor collect text.
                if (std::strcmp(lokal, "v") == 0 && !hatV_) hatV_ = imV_ = true;
                else if (std::strcmp(lokal, "f") == 0) hatF_ = true;
                else if (std::strcmp(lokal, "is") == 0 && !hatIs_) hatIs_ = imIs_ = true;
                break;
            default:
                // Depth 6 and deeper occur only inside <is>, and there the string reader works
                // with basis 5.
                if (imIs_) inline_.Anfang(tiefe, 5, lokal);
                break;
        }
    }

    void Ende(const char*) override {
        switch (tiefe) {
            case 2:
                // Any end at depth 2 closes a <sheetData> that was being read. Afterwards
                // datenGelesen_ blocks every later <sheetData>.
                if (daten_) datenGelesen_ = true;
                daten_ = false;
                break;
            case 3:
                zeileOffen_ = false;
                break;
            case 4:
                if (zelleOffen_) ZelleBeenden();
                zelleOffen_ = false;
                break;
            case 5:
                // Only one element at depth 5 is open at a time, so clearing both flags on any end
                // at depth 5 is enough.
                imV_ = imIs_ = false;
                break;
            default:
                if (imIs_) inline_.Ende(tiefe, 5);
                break;
        }
    }

    void Text(const char* s, size_t n) override {
        // Value text counts only directly inside <v> (tiefe == 5). Text of elements nested in <v>
        // is ignored.
        if (imV_ && tiefe == 5) v_.append(s, n);
        else if (imIs_) inline_.Text(tiefe, s, n);
    }

    void ZeileAnfangen(const char** attr) {
        if (const char* r = Attribut(attr, "r")) {
            // strtol stops at the first non-digit, so "12x" reads as row 12. A row without r
            // follows the previous one, and the first such row is 1 because zeile_ starts at 0.
            long z = std::strtol(r, nullptr, 10);
            if (z < 1 || z > 1048576) Beschädigt("Eine Zeilennummer im Blatt '" + teil_ + "' ist ungültig.");
            zeile_ = static_cast<int32_t>(z);
        } else if (++zeile_ > 1048576) {
            Beschädigt("Das Blatt '" + teil_ + "' hat zu viele Zeilen.");
        }
        // Resetting the column makes the first cell without r in each row land in column 1.
        spalte_ = 0;
    }

    void ZelleAnfangen(const char** attr) {
        if (const char* ref = Attribut(attr, "r")) {
            int32_t z, s;
            if (!ZelleLesen(ref, z, s)) Beschädigt("Der Zellbezug '" + std::string(ref) + "' ist ungültig.");
            // A cell's reference sets both row and column. A following cell without r continues at
            // this column plus one, in the row given here.
            zeile_ = z;  // a cell's own reference wins over its row's
            spalte_ = s;
        } else if (++spalte_ > 16384) {
            Beschädigt("Das Blatt '" + teil_ + "' hat zu viele Spalten.");
        }
        const char* t = Attribut(attr, "t");
        typ_ = t ? t : "";
        const char* st = Attribut(attr, "s");
        // An s that is not a number reads as 0, and a negative one is kept. The check in
        // ZelleBeenden then treats it as no date style.
        stil_ = st ? std::strtol(st, nullptr, 10) : 0;
        hatV_ = imV_ = hatF_ = hatIs_ = imIs_ = false;
        v_.clear();
        inline_.Nehmen();
    }

    void ZelleBeenden() {
        const int32_t zeile = zeile_, spalte = spalte_;
        // A formula without a stored <v> is reported and left unwritten.
        if (!hatV_ && hatF_) {
            // Written by a program that leaves the computing to the spreadsheet.
            m_.ZelleMelden(name_, zeile, spalte, "Die Formel hat kein gespeichertes Ergebnis; die Zelle wird leer gelesen.");
            return;
        }
        std::string text = hatV_ ? EscapesAuflösen(v_) : std::string();
        // An "s" cell must hold an integral index below the number of shared strings, which are
        // already read before any sheet. For example, "3" with three strings, or "1.5", is
        // reported and the cell cleared. The bound check comes first, which keeps the int64 cast
        // in range.
        if (typ_ == "s") {
            if (!hatV_) return;
            double d;
            if (!ZahlLesen(text, d) || d < 0 || d >= static_cast<double>(m_.geteilt.size()) ||
                d != static_cast<int64_t>(d)) {
                m_.ZelleMelden(name_, zeile, spalte,
                               "Der Verweis auf die gemeinsamen Zeichenfolgen ist ungültig; die Zelle wird leer gelesen.");
                zellen_.Löschen(zeile, spalte);
                return;
            }
            zellen_.Geteilt(zeile, spalte, static_cast<uint32_t>(d));
        } else if (typ_ == "inlineStr") {
            if (!hatIs_ && !hatV_) return;
            // An inline string prefers the text of <is>, and a <v> is taken only when <is> is
            // absent.
            zellen_.Text(zeile, spalte, hatIs_ ? inline_.Nehmen() : std::move(text));
        } else if (typ_ == "str") {
            if (!hatV_) return;
            zellen_.Text(zeile, spalte, std::move(text));
        } else if (typ_ == "b") {
            if (!hatV_) return;
            std::string t = Trim(text);
            // Only 0, 1, true and false after trimming are accepted. Anything else refuses the
            // whole sheet, not just the cell.
            if (t != "0" && t != "1" && t != "true" && t != "false")
                Beschädigt("Ein Wahrheitswert im Blatt '" + teil_ + "' ist ungültig.");
            zellen_.Wahrheitswert(zeile, spalte, t == "1" || t == "true");
        } else if (typ_ == "e") {
            if (!hatV_) return;
            zellen_.Fehlerwert(zeile, spalte);
        } else if (typ_ == "d") {
            if (!hatV_) return;
            Datum d;
            if (!IsoDatumLesen(Trim(text), d)) Beschädigt("Ein Datum im Blatt '" + teil_ + "' ist ungültig.");
            zellen_.Datumswert(zeile, spalte, d);
        } else if (typ_.empty() || typ_ == "n") {
            // A missing <v> or one holding only whitespace leaves the cell empty without a report.
            if (!hatV_ || Trim(text).empty()) return;
            double d;
            if (!ZahlLesen(text, d)) Beschädigt("Eine Zahl im Blatt '" + teil_ + "' ist ungültig.");
            // A number whose style index points at a date format becomes a date through
            // SerienDatum, in the 1900 or 1904 system of the workbook. Indices outside the table
            // leave the number as it is.
            if (stil_ >= 0 && static_cast<size_t>(stil_) < stile_.datum.size() && stile_.datum[static_cast<size_t>(stil_)])
                zellen_.Datumswert(zeile, spalte, SerienDatum(d, system1904_));
            else
                zellen_.Zahl(zeile, spalte, d);
        } else {
            Beschädigt("Der Zelltyp '" + typ_ + "' ist unbekannt.");
        }
    }

    // These references must outlive the reader. The caller passes the relationship's target and
    // the sheet name, both of which live across the whole call to Lesen.
    const std::string& teil_;
    const std::string& name_;
    Mappe& m_;
    Zellen& zellen_;
    const Stile& stile_;
    bool system1904_;
    bool wurzel_ = false, daten_ = false, datenGelesen_ = false, zeileOffen_ = false, zelleOffen_ = false;
    int32_t zeile_ = 0, spalte_ = 0;
    std::string typ_;
    long stil_ = 0;
    bool hatV_ = false, imV_ = false, hatF_ = false, hatIs_ = false, imIs_ = false;
    std::string v_;
    Zeichenfolgenleser inline_;
};

std::unique_ptr<Mappe> PaketLesen(Paket& paket, uint64_t gehalten) {
    auto mappe = std::make_unique<Mappe>();
    // Belegen is called here with gehalten, and Freigeben is called with it only when the end is
    // reached. A refusal leaves by exception, and the unique_ptr destroys the Mappe.
    mappe->konto.Belegen(gehalten);

    // The workbook part is the package's office document.
    std::string mappenTeil;
    // The root relationships are scanned to the end, so the last officeDocument relationship wins.
    // Its target is resolved from the package root. Without one, the usual "xl/workbook.xml" is
    // tried, and the lookup in Hat also accepts differences in letter case.
    if (paket.Hat("_rels/.rels")) {
        auto doc = Parsen(paket.Lesen("_rels/.rels"), "_rels/.rels");
        for (auto b : Kind(doc, "Relationships").children())
            if (Ist(b, "Relationship") && TypEndet(b.attribute("Type").value(), "/officeDocument"))
                mappenTeil = Auflösen("", b.attribute("Target").value());
    }
    if (mappenTeil.empty()) mappenTeil = "xl/workbook.xml";
    if (!paket.Hat(mappenTeil)) Beschädigt("Das Paket enthält keine Arbeitsmappe.");

    auto mappenDoc = Parsen(paket.Lesen(mappenTeil), mappenTeil);
    auto wb = Kind(mappenDoc, "workbook");
    if (!wb) Beschädigt("Der Teil '" + mappenTeil + "' ist keine Arbeitsmappe.");
    auto rels = Beziehungen(paket, mappenTeil);

    std::string d1904 = Kind(wb, "workbookPr").attribute("date1904").value();
    // Only "1" and "true" select the 1904 date system. An absent attribute, "0" or "false" keeps
    // the 1900 system.
    bool system1904 = d1904 == "1" || d1904 == "true";
    auto ansicht = Kind(Kind(wb, "bookViews"), "workbookView");
    // activeTab is taken from the first workbookView and defaults to 0. It is not compared with
    // the number of sheets here.
    mappe->aktiv = ansicht ? ansicht.attribute("activeTab").as_int(0) : 0;

    Stile stile;
    // Shared strings and styles must be complete before any sheet, because Blattleser checks
    // indices against m_.geteilt and reads stile. The map runs in Id order: the last styles part
    // wins, and a second sharedStrings part would be appended after the first. A damaged part here
    // refuses the workbook.
    for (auto& [id, b] : rels) {
        if (TypEndet(b.typ, "/sharedStrings")) GeteilteLeser(*mappe).Lesen(paket, b.ziel);
        else if (TypEndet(b.typ, "/styles")) stile = StileLesen(paket, b.ziel);
    }

    // A worksheet whose part is missing or damaged is refused alone: the others are read.
    // Only when no worksheet can be read is the workbook refused, for the first one's reason.
    std::string ersterSchaden;
    bool einesGelesen = false;
    // Sheets are added in the order of <sheets>. A sheet whose relationship is missing is treated
    // as a worksheet so that it is listed and then refused inside the try.
    for (auto sheet : Kind(wb, "sheets").children()) {
        if (!Ist(sheet, "sheet")) continue;
        Blattinfo info;
        info.name = sheet.attribute("name").value();
        auto it = rels.find(RelId(sheet));
        bool arbeitsblatt = it == rels.end() || TypEndet(it->second.typ, "/worksheet");
        // Chart sheets, dialog sheets and macro sheets hold no cells the layer reads.
        if (!arbeitsblatt) info.art = Blattart::Diagramm;
        // The sheet is added before it is read, so a refused sheet keeps its place among the
        // others and can carry its schaden.
        Zellen& zellen = mappe->BlattAnfügen(info);
        if (!arbeitsblatt) continue;
        try {
            if (it == rels.end()) Beschädigt("Das Blatt '" + info.name + "' fehlt im Paket.");
            Blattleser(it->second.ziel, info.name, *mappe, zellen, stile, system1904).Lesen(paket);
            einesGelesen = true;
        } catch (const Laufzeitfehler& e) {
            // Cells already stored by a sheet that failed partway are dropped. blätter.back() is
            // the sheet added just above.
            zellen = Zellen();
            mappe->blätter.back().schaden = e.Beschreibung();
            mappe->Melden("Blatt '" + info.name + "': " + e.Beschreibung());
            if (ersterSchaden.empty()) ersterSchaden = e.Beschreibung();
        }
    }
    // The workbook is refused only when every worksheet failed. A workbook with no worksheets at
    // all, or with chart sheets only, is returned without a refusal.
    if (!einesGelesen && !ersterSchaden.empty()) Beschädigt(ersterSchaden);
    mappe->konto.Freigeben(gehalten);
    return mappe;
}

}  // namespace

std::unique_ptr<Mappe> XlsxLesen(const std::filesystem::path& pfad) {
    // Every part is read inside PaketLesen, so the archive can be closed when this function
    // returns.
    Paket paket(pfad);
    return PaketLesen(paket, 0);
}

std::unique_ptr<Mappe> XlsxAusSpeicher(std::string_view daten, uint64_t gehalten) {
    // The zip source refers to daten without copying it, so the caller's bytes must stay alive
    // until this call returns.
    Paket paket(daten);
    return PaketLesen(paket, gehalten);
}

}  // namespace flavo::excel::detail
