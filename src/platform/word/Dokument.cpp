// Loading and saving a document, and the two COM objects Document and Application.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/word/Kern.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::word {

namespace {
constexpr const char* W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* PR_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
// The relationship type and content type that KommentarTeilSicherstellen writes when it links a
// comments part into the package.
constexpr const char* KOMMENTAR_TYP = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
constexpr const char* KOMMENTAR_INHALT = "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";

// The lengths must match, then each byte is compared after std::tolower, so "/Word/Comments.xml"
// matches "/word/comments.xml".
bool GleichOhneFall(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Relationship types are matched by their ending, so ".../relationships/comments" matches
// "/comments"; a suffix longer than s never matches.
bool EndetMit(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// A relationship target resolved against the folder of its source part.
std::string Aufloesen(const std::string& quelle, const std::string& ziel) {
    // A target starting with '/' is taken from the package root, and package names here carry no
    // leading slash: "/word/styles.xml" gives "word/styles.xml".
    if (!ziel.empty() && ziel[0] == '/') return ziel.substr(1);
    // The source's folder including its slash: "word/document.xml" gives "word/", and the package
    // root "" gives "", since find_last_of finds nothing.
    std::string ordner = quelle.substr(0, quelle.find_last_of('/') == std::string::npos ? 0 : quelle.find_last_of('/') + 1);
    std::vector<std::string> teile;
    std::string voll = ordner + ziel;
    std::stringstream ss(voll);
    std::string t;
    // Empty and "." segments are dropped and ".." removes the previous one, so "word/" plus
    // "../customXml/item1.xml" gives "customXml/item1.xml"; a ".." above the root is ignored.
    while (std::getline(ss, t, '/')) {
        if (t.empty() || t == ".") continue;
        if (t == "..") {
            if (!teile.empty()) teile.pop_back();
        } else {
            teile.push_back(t);
        }
    }
    std::string r;
    for (size_t i = 0; i < teile.size(); ++i) r += (i ? "/" : "") + teile[i];
    return r;
}

// What could not be read goes to the error log, as a trapped failure of the opening.
void StileUnlesbar(const std::filesystem::path& p, const std::string& teil, const std::string& warum) {
    // Everything up to and including this phrase is cut from the caught message, so of "Die Datei
    // X ist beschädigt und kann nicht geöffnet werden: fehlerhaftes XML in word/styles.xml (...)"
    // only the cause after the colon goes into the new text; a message without the phrase is used
    // whole.
    const std::string kopf = "kann nicht geöffnet werden: ";
    const auto grund = warum.find(kopf);
    Falle f{"Word", "Documents.Open"};
    // The error is raised inside the callback handed to the Falle for Word's Documents.Open, with
    // the number DateiBeschaedigt and the source "Word".
    f(0, [&] {
        throw Laufzeitfehler(fehler::DateiBeschaedigt,
                             "Die Formatvorlagen " + teil + " der Datei " + p.string() +
                                 " sind unlesbar; das Dokument wird mit den Standardformatvorlagen geöffnet (" +
                                 (grund == std::string::npos ? warum : warum.substr(grund + kopf.size())) + ").",
                             "Word");
    });
}
}  // namespace

namespace detail {

// The relationships part of a part lives in a _rels folder beside it: "word/document.xml" gives
// "word/_rels/document.xml.rels", and the package root "" gives "_rels/.rels".
std::string Kern::RelsName(const std::string& teil) const {
    auto s = teil.find_last_of('/');
    if (s == std::string::npos) return "_rels/" + teil + ".rels";
    return teil.substr(0, s + 1) + "_rels/" + teil.substr(s + 1) + ".rels";
}

// Each part is read and parsed once and cached in teile, so later calls return the same pointer; a
// missing part is reported through Fehler as DateiBeschaedigt when pflicht is set, and otherwise
// gives nullptr.
XmlTeil* Kern::Teil(const std::string& name, bool pflicht) {
    auto it = teile.find(name);
    if (it != teile.end()) return it->second.get();
    if (!paket.Hat(name)) {
        if (pflicht)
            Fehler(fehler::DateiBeschaedigt,
                   "Die Datei " + pfad.string() + " ist beschädigt und kann nicht geöffnet werden: der Teil " + name + " fehlt");
        return nullptr;
    }
    auto t = std::make_unique<XmlTeil>();
    t->name = name;
    t->text = paket.Lesen(name);
    // groesse keeps the stored size, which Speichern uses to size the buffer when the part is
    // written again.
    t->groesse = t->text.size();
    // load_buffer_inplace parses inside the part's own text buffer, which must therefore live as
    // long as doc; both belong to the same XmlTeil, and the unique_ptr keeps them at one address
    // when it moves into teile.
    auto r = t->doc.load_buffer_inplace(t->text.data(), t->text.size(), XmlLesart, pugi::encoding_auto);
    // A parse failure names the part, pugixml's description of the failure and the byte offset
    // where it happened.
    if (!r)
        Fehler(fehler::DateiBeschaedigt, "Die Datei " + pfad.string() + " ist beschädigt und kann nicht geöffnet werden: fehlerhaftes XML in " +
                                             name + " (" + r.description() + ", Stelle " + std::to_string(r.offset) + ")");
    XmlTeil* roh = t.get();
    teile[name] = std::move(t);
    return roh;
}

// Creates a part from text, marked changed so Speichern writes it, and replaces whatever was
// cached under that name; load_buffer copies the text, so inhalt need not outlive the call.
XmlTeil* Kern::TeilAnlegen(const std::string& name, const std::string& inhalt) {
    auto t = std::make_unique<XmlTeil>();
    t->name = name;
    t->doc.load_buffer(inhalt.data(), inhalt.size(), XmlLesart);
    t->groesse = inhalt.size();
    t->geaendert = true;
    XmlTeil* roh = t.get();
    teile[name] = std::move(t);
    return roh;
}

// Follows the first internal relationship of quelle whose type ends in typEnde; external targets
// are skipped, and an absent relationships part or no match gives an empty name.
std::string Kern::ZielNachTyp(const std::string& quelle, const std::string& typEnde) {
    XmlTeil* rels = Teil(RelsName(quelle), false);
    if (!rels) return {};
    for (auto r = rels->doc.document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) continue;
        if (EndetMit(r.attribute("Type").value(), typEnde)) return Aufloesen(quelle, r.attribute("Target").value());
    }
    return {};
}

// The order matters: the path is resolved, then the read-only decision and the lock come before
// the file state and the first read. After that the content types, main part, comments and styles
// are loaded, and finally the main story is indexed.
void Kern::Laden(const std::filesystem::path& p, bool nurLesen, const std::string& name) {
    pfad = p;
    std::error_code ec;
    const std::filesystem::path echt = LinkZiel(p);  // a link loop fails here, naming the path
    // The document is read-only when this is asked for or when the file may not be written; a
    // missing file gives no reason, so it is not read-only here. Only an editable regular file is
    // then locked: Nehmen refuses when another holder has the lock and gives nothing when the
    // folder takes no lock file, leaving sperre empty.
    schreibgeschuetzt = nurLesen || NichtBeschreibbar(echt).has_value();
    // The lock before the first byte is read: what is read is what nobody else writes meanwhile.
    if (!schreibgeschuetzt && std::filesystem::is_regular_file(echt, ec)) sperre = Sperre::Nehmen(echt, name);
    // The state is taken after the lock and before reading, and Speichern compares the file
    // against it before overwriting.
    stand = StandVon(echt);
    paket.Oeffnen(p);
    auto kaputt = [&](const std::string& warum) {
        Fehler(fehler::DateiBeschaedigt, "Die Datei " + p.string() + " ist beschädigt und kann nicht geöffnet werden: " + warum);
    };
    Teil("[Content_Types].xml", true);
    // The main part is found through the package-root relationship ending in "/officeDocument",
    // falling back to word/document.xml when no relationship names it.
    hauptName = ZielNachTyp("", "/officeDocument");
    if (hauptName.empty() && paket.Hat("word/document.xml")) hauptName = "word/document.xml";
    if (hauptName.empty() || !paket.Hat(hauptName)) kaputt("das Dokument hat keinen Haupttext (word/document.xml)");
    haupt = Teil(hauptName, true);
    auto wurzel = haupt->doc.document_element();
    // The root must be w:document with a w:body child, which becomes the root of the main story.
    if (std::strcmp(wurzel.name(), "w:document") != 0 || !wurzel.child("w:body"))
        kaputt("der Haupttext ist kein Textdokument");
    // A comments relationship whose target is not in the package is ignored, so the document opens
    // without a comments part; KommentarTeilSicherstellen can later take one over or create it.
    if (std::string k = ZielNachTyp(hauptName, "/comments"); !k.empty()) {
        if (paket.Hat(k)) {
            kommentarTeil = Teil(k, true);
            kommentarNachGueltig = false;
            if (std::strcmp(kommentarTeil->doc.document_element().name(), "w:comments") != 0)
                kaputt("der Kommentarteil ist unlesbar");
        }
    }
    // A styles relationship whose target is missing is ignored in the same way.
    if (std::string s = ZielNachTyp(hauptName, "/styles"); !s.empty() && paket.Hat(s)) {
        try {
            stile = Teil(s, true);
        } catch (const Laufzeitfehler& e) {
            // Only DateiBeschaedigt is absorbed, and any other error still aborts the opening;
            // because Teil threw before caching, stile stays null and the part is not in teile.
            if (e.Nummer() != fehler::DateiBeschaedigt) throw;
            // As the word processor does, a document whose styles cannot be read opens with the
            // default styles; the part is written back as it was stored, since nothing edits it.
            StileUnlesbar(p, s, e.Beschreibung());
        }
    }
    // stilNach maps each w:styleId to its style node, and emplace keeps the first of two styles
    // with the same id; without a readable styles part the map stays empty.
    if (stile)
        for (auto st = stile->doc.document_element().child("w:style"); st; st = st.next_sibling("w:style"))
            stilNach.emplace(st.attribute("w:styleId").value(), st);
    // The main story's root is the w:body already checked above.
    hauptG = std::make_shared<Geschichte>();
    hauptG->wurzel = wurzel.child("w:body");
    // Read the whole story once now, so a damaged structure shows at once.
    Idx(*hauptG);
}

// Builds a new package entirely from these fixed parts, each one marked changed; no path, state or
// lock is set, so Document::Save refuses the document until SaveAs gives it a name.
void Kern::LeerAnlegen() {
    paket.Leer();
    TeilAnlegen("[Content_Types].xml",
                R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                R"(<Default Extension="xml" ContentType="application/xml"/>)"
                R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
                R"(</Types>)");
    TeilAnlegen("_rels/.rels",
                R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
                R"(</Relationships>)");
    TeilAnlegen("word/_rels/document.xml.rels",
                R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
                R"(</Relationships>)");
    // The default run size is 22 half-points, which is 11 pt.
    stile = TeilAnlegen("word/styles.xml",
                        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                        R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="de-DE"/></w:rPr></w:rPrDefault>)"
                        R"(<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
                        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
                        R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/></w:style>)"
                        R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
                        R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style>)"
                        R"(<w:style w:type="paragraph" w:styleId="CommentText"><w:name w:val="annotation text"/><w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>)"
                        R"(<w:style w:type="character" w:styleId="CommentReference"><w:name w:val="annotation reference"/><w:rPr><w:sz w:val="16"/><w:szCs w:val="16"/></w:rPr></w:style>)"
                        R"(</w:styles>)");
    hauptName = "word/document.xml";
    // One empty paragraph and a section whose page is 11906 by 16838 twentieths of a point, that
    // is 21.0 by 29.7 cm, with margins of 1417 and 1134, that is 2.5 and 2.0 cm.
    haupt = TeilAnlegen(hauptName,
                        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body><w:p/>)"
                        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1134" w:bottom="1134" w:left="1134" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
                        R"(</w:body></w:document>)");
    // The style map is filled as in Laden, but this new story is not indexed here.
    for (auto st = stile->doc.document_element().child("w:style"); st; st = st.next_sibling("w:style"))
        stilNach.emplace(st.attribute("w:styleId").value(), st);
    hauptG = std::make_shared<Geschichte>();
    hauptG->wurzel = haupt->doc.document_element().child("w:body");
}

// The target is written through its links. The checks come first (write permission, a read-only
// open, changes by other programs), then the lock for the name; after that the changed parts are
// serialized and handed to the package. Only after a successful write does the Kern adopt the new
// path, state and lock.
std::string Kern::Speichern(const std::filesystem::path& ziel) {
    // Through a symbolic link the file it names is written; the link stays.
    const std::filesystem::path echt = LinkZiel(ziel);
    // The open file by any of its paths (through a folder link, with "..") is the same file: the
    // same name in the same real folder, by device and inode, whatever the paths' text.
    auto ortDesOffenen = [&]() -> std::optional<Namensort> {
        try {
            return NamensortVon(LinkZiel(pfad));
        } catch (const Laufzeitfehler&) {
            return std::nullopt;  // its path leads nowhere any more
        }
    };
    const std::optional<Namensort> ort = NamensortVon(echt);
    // A new document with an empty pfad is never the same file; ortDesOffenen runs only when ort
    // exists, and an opened path that no longer resolves counts as another file.
    const bool gleich = !pfad.empty() && ort && ort == ortDesOffenen();
    // NichtBeschreibbar gives nothing for a target that does not exist yet, so a new name passes
    // this check.
    const std::optional<std::string> gesperrt = NichtBeschreibbar(echt);
    if (gesperrt) ZugriffsFehler(ziel, *gesperrt);
    if (gleich && schreibgeschuetzt)
        ZugriffsFehler(ziel, "Das Dokument ist schreibgeschützt geöffnet. Speichern Sie es unter einem anderen Namen.");
    // Asked now and once more just before the new file takes the name, so that what another
    // program wrote while the archive was built is not overwritten either.
    auto unveraendert = [&] {
        // Only a save onto the opened file is checked, and only when a state was taken at opening;
        // a file that has vanished since has no state now and is not treated as changed.
        if (!gleich || !stand) return;
        auto da = StandVon(echt);
        if (da && !(*da == *stand))
            ZugriffsFehler(ziel, "Die Datei wurde seit dem Öffnen oder letzten Speichern von einem anderen Programm geändert. "
                                 "Speichern Sie das Dokument unter einem anderen Namen, damit nichts überschrieben wird.");
    };
    unveraendert();
    // Another name is locked before it is written; the old name's lock goes once the save is done.
    std::shared_ptr<Sperre> neueSperre = gleich ? sperre : nullptr;
    // Saving onto the opened file keeps its lock. Another name, or an open without a lock
    // (read-only, or a folder that took no lock file), takes one here; this throws when someone
    // else holds that name, and the result may be null.
    if (!neueSperre) neueSperre = Sperre::Nehmen(echt, Autor());
    std::map<std::string, std::string> neu;
    // Only changed parts are serialized into neu; for example, a part stored at 8000 bytes gets a
    // starting capacity of 9000.
    for (auto& [name, t] : teile) {
        // A little more than before: an edit usually adds.
        if (t->geaendert) XmlSchreiben(t->doc, neu[name], name, t->groesse + t->groesse / 8);
    }
    // unveraendert is handed to the package for its second check, and ersetzt brings back the new
    // file state together with any hints.
    const Ersetzt ersetzt = paket.Schreiben(echt, neu, unveraendert);
    // The package now holds the written parts: a checkpoint that takes unchanged parts from it
    // would restore the saved state, not its own.
    SicherungVerwerfen();
    // After the write, each changed part's size becomes the size that was written, and every part
    // counts as unchanged again.
    for (auto& [name, t] : teile) {
        if (t->geaendert) t->groesse = neu[name].size();
        t->geaendert = false;
    }
    // pfad keeps the name as given, not the link target, so a later Save writes through the same
    // link. The move releases the previous lock when it was a different one, and as its last
    // holder this removes that lock file.
    pfad = ziel;
    stand = ersetzt.stand;
    sperre = std::move(neueSperre);
    // Having saved under a writable name, the document is no longer read-only.
    schreibgeschuetzt = false;
    std::string hinweis;
    // The hints from the package are joined with single spaces; no hints give an empty string.
    for (const auto& h : ersetzt.hinweise) hinweis += (hinweis.empty() ? "" : " ") + h;
    return hinweis;
}

// Ensures the document has a comments part, its content type and a relationship from the main
// part. It returns at once when a part is already loaded, and each later step adds its entry only
// when none exists yet.
void Kern::KommentarTeilSicherstellen() {
    if (kommentarTeil) return;
    // The part goes into the main part's folder: "word/document.xml" gives "word/comments.xml",
    // and with no slash npos + 1 wraps to 0, giving "comments.xml".
    std::string ordner = hauptName.substr(0, hauptName.find_last_of('/') + 1);
    std::string name = ordner + "comments.xml";
    if (paket.Hat(name)) {
        // A comments part nobody refers to: take it over.
        kommentarTeil = Teil(name, true);
        kommentarNachGueltig = false;
    } else {
        std::string kopf = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
        kopf += "<w:comments";
        // The same namespaces as the main part, so every prefix it may use is declared.
        for (auto a = haupt->doc.document_element().first_attribute(); a; a = a.next_attribute()) {
            std::string n = a.name();
            if (n.rfind("xmlns", 0) != 0 && n != "mc:Ignorable") continue;
            kopf += " " + n + "=\"" + a.value() + "\"";
        }
        // A main root without its own xmlns:w still gets w declared, so the w:comments root is
        // always bound.
        if (!haupt->doc.document_element().attribute("xmlns:w")) kopf += std::string(" xmlns:w=\"") + W_NS + "\"";
        kopf += "/>";
        kommentarTeil = TeilAnlegen(name, kopf);
        kommentarNachGueltig = false;
    }
    // The part is marked changed whether it was taken over or created, so the next save writes it.
    kommentarTeil->geaendert = true;
    // Content type.
    XmlTeil* ct = Teil("[Content_Types].xml", true);
    auto types = ct->doc.document_element();
    bool da = false;
    // An Override for the part is searched for without regard to case and added only when none
    // exists.
    for (auto o = types.child("Override"); o; o = o.next_sibling("Override"))
        da = da || GleichOhneFall(o.attribute("PartName").value(), "/" + name);
    if (!da) {
        auto o = types.append_child("Override");
        o.append_attribute("PartName") = ("/" + name).c_str();
        o.append_attribute("ContentType") = KOMMENTAR_INHALT;
        ct->geaendert = true;
    }
    // Relationship from the main part.
    std::string relsName = RelsName(hauptName);
    XmlTeil* rels = Teil(relsName, false);
    if (!rels)
        rels = TeilAnlegen(relsName, std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns=")") +
                                         PR_NS + "\"/>");
    auto wurzel = rels->doc.document_element();
    bool bezogen = false;
    long hoechste = 0;
    std::set<std::string> ids;
    for (auto r = wurzel.child("Relationship"); r; r = r.next_sibling("Relationship")) {
        std::string id = r.attribute("Id").value();
        ids.insert(id);
        // The highest numeric rId is tracked, and a non-number after "rId" counts as 0. For rId1,
        // rId3 and rId7 the new id is rId8, and the loop steps on while an id is already taken.
        if (id.rfind("rId", 0) == 0) hoechste = std::max(hoechste, std::strtol(id.c_str() + 3, nullptr, 10));
        // Any existing comments relationship counts, whatever its target, so none is added beside
        // it.
        if (EndetMit(r.attribute("Type").value(), "/comments")) bezogen = true;
    }
    if (!bezogen) {
        std::string id;
        do id = "rId" + std::to_string(++hoechste);
        while (ids.count(id));
        auto r = wurzel.append_child("Relationship");
        r.append_attribute("Id") = id.c_str();
        r.append_attribute("Type") = KOMMENTAR_TYP;
        // The relative target resolves against the main part's folder, which is where name placed
        // the part.
        r.append_attribute("Target") = "comments.xml";
        rels->geaendert = true;
    }
    (void)R_NS;
    (void)CT_NS;
}

// Declares a prefix on the main root only when it is missing; an existing declaration stays as it
// is, even with another URI, and only an addition marks the part changed.
void Kern::NamensraumSicherstellen(const char* praefix, const char* uri) {
    auto wurzel = haupt->doc.document_element();
    std::string name = std::string("xmlns:") + praefix;
    if (wurzel.attribute(name.c_str())) return;
    wurzel.append_attribute(name.c_str()) = uri;
    haupt->geaendert = true;
}

// The application's user name, or "Flavo" when the Kern has no document or application, for
// example after the document was destroyed; Laden passes the user name and Speichern passes this
// as the name written into a lock file.
std::string Kern::Autor() const {
    if (dok && dok->app_) return dok->app_->userName_;
    return "Flavo";
}

// Gives nullptr under the same conditions as Autor.
Auswahl* Kern::AuswahlDerAnwendung() const {
    if (dok && dok->app_) return dok->app_->auswahl_.get();
    return nullptr;
}

}  // namespace detail

// --- Application

Application::Application() : auswahl_(std::make_shared<detail::Auswahl>()) {}
Application::~Application() {
    if (aktiv_) aktiv_ = nullptr;
}

ComPtr<Application> Application::Neu() { return ComPtr<Application>(new Application()); }

// Only the Application interface id is answered; any other gives nullptr.
void* Application::Schnittstelle(const GUID& iid) {
    if (iid == IID) return static_cast<Application*>(this);
    return nullptr;
}

Selection Application::Selection() { return word::Selection(auswahl_); }

ComPtr<Document> Application::Open(const std::filesystem::path& path, bool readOnly) {
    return Document::Open(path, ComPtr<Application>(this), readOnly);
}

ComPtr<Document> Application::ActiveDocument() const {
    if (!aktiv_) detail::Nothing();
    return ComPtr<Document>(aktiv_);
}

// One inch is both 2.54 cm and 72 points, and the result is computed in double: 2.54 cm gives 72
// pt, and 1 cm about 28.35 pt.
float Application::CentimetersToPoints(float centimeters) const {
    return static_cast<float>(static_cast<double>(centimeters) * 72.0 / 2.54);
}

std::string Application::UserName() const { return userName_; }
void Application::SetUserName(const std::string& name) { userName_ = name; }

// --- Document

Document::Document() = default;

// The Kern may outlive the document through ranges that share it; clearing dok makes Autor fall
// back to "Flavo" and AuswahlDerAnwendung to nullptr.
Document::~Document() {
    if (k_) {
        k_->dok = nullptr;
        // Closing the document ends the editing: ranges that outlive it keep no lock.
        k_->sperre.reset();
    }
    // The application's active document is cleared only while it is still this one.
    if (app_ && app_->aktiv_ == this) app_->aktiv_ = nullptr;
}

void* Document::Schnittstelle(const GUID& iid) {
    if (iid == IID) return static_cast<Document*>(this);
    return nullptr;
}

// Without an application a new one is made; the application's user name becomes the name written
// into the lock file.
ComPtr<Document> Document::Open(const std::filesystem::path& path, ComPtr<word::Application> app, bool readOnly) {
    if (!app) app = word::Application::Neu();
    auto k = std::make_shared<detail::Kern>();
    k->Laden(path, readOnly, app->UserName());
    return Aufsetzen(std::move(k), std::move(app));
}

ComPtr<Document> Document::Neu(ComPtr<word::Application> app) {
    auto k = std::make_shared<detail::Kern>();
    k->LeerAnlegen();
    return Aufsetzen(std::move(k), std::move(app));
}

// Links the Kern back to its document, makes the document the application's active one, and resets
// the application's selection to a text range at position 0 of the main story.
ComPtr<Document> Document::Aufsetzen(std::shared_ptr<detail::Kern> k, ComPtr<word::Application> app) {
    ComPtr<Document> d(new Document());
    d->k_ = k;
    k->dok = d.get();
    if (!app) app = word::Application::Neu();
    d->app_ = app;
    app->aktiv_ = d.get();
    app->auswahl_->modus = detail::Auswahl::Modus::Text;
    app->auswahl_->b = k->NeuerBereich(k->hauptG, 0, 0);
    return d;
}

// A document made by Neu has no path until SaveAs gives it one; Save writes to the path the
// document was opened or last saved under.
std::string Document::Save() {
    if (k_->pfad.empty())
        throw Laufzeitfehler(flavo::fehler::UngueltigerAufruf, "Das Dokument hat noch keinen Dateinamen.", "Word");
    return k_->Speichern(k_->pfad);
}

std::string Document::SaveAs(const std::filesystem::path& path) { return k_->Speichern(path); }

std::filesystem::path Document::FullName() const { return k_->pfad; }

// True after a read-only open or when the file could not be written; a successful save clears it.
bool Document::ReadOnly() const { return k_->schreibgeschuetzt; }

ComPtr<word::Application> Document::Application() const { return app_; }

}  // namespace flavo::word
