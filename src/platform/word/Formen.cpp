// Floating drawings of the main text: text boxes added and deleted by name, their fill, line and position.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/word/Kern.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::word {

using detail::Auswahl;
using detail::Fehler;
using detail::Kern;

namespace detail {

namespace {
// EMU per point, the DrawingML unit, used when writing new text boxes.
constexpr double EMU_JE_PUNKT = 12700.0;

std::string Pt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    std::string s = b;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "pt";
}

// Returns the first child in the v: namespace that is not a v:shapetype, which is the VML shape
// itself. It returns a null node if there is none.
pugi::xml_node ErsterVml(pugi::xml_node pict) {
    for (auto c = pict.first_child(); c; c = c.next_sibling())
        if (std::strncmp(c.name(), "v:", 2) == 0 && std::strcmp(c.name(), "v:shapetype") != 0) return c;
    return {};
}

// Largest numeric wp:docPr id anywhere below n. strtol reads a non-numeric id as 0.
long HoechsteDocPrId(pugi::xml_node n) {
    long m = 0;
    for (auto c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (std::strcmp(c.name(), "wp:docPr") == 0) m = std::max(m, std::strtol(c.attribute("id").value(), nullptr, 10));
        m = std::max(m, HoechsteDocPrId(c));
    }
    return m;
}
// Largest wp:anchor relativeHeight below n, used to stack a new shape above the others.
long HoechsteEbene(pugi::xml_node n) {
    long m = 0;
    for (auto c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (std::strcmp(c.name(), "wp:anchor") == 0) m = std::max(m, std::strtol(c.attribute("relativeHeight").value(), nullptr, 10));
        m = std::max(m, HoechsteEbene(c));
    }
    return m;
}
}  // namespace

// Finds the main story's shape with this id and resolves its markup. mc:AlternateContent yields
// both the DrawingML anchor and the VML fallback, a bare w:drawing yields only DrawingML, and
// anything else is read as VML. Nodes of the form not present stay null, so callers test anker,
// docPr, spPr or vml before use. An unknown id raises ObjektGeloescht.
Kern::FormKnoten Kern::Form(int32_t id) {
    // Looked up part by part: the shape's position is not needed, so no part's start is summed.
    const FormInfo* f = nullptr;
    for (const auto& s : Idx(*hauptG).stuecke) {
        for (const auto& fi : s->formen)
            if (!f && fi.id == id) f = &fi;
        if (f) break;
    }
    if (!f) Fehler(fehler::ObjektGeloescht);
    FormKnoten k;
    k.aussen = f->aussen;
    k.absatz = f->absatz;
    pugi::xml_node zeichnung;
    if (std::strcmp(f->aussen.name(), "mc:AlternateContent") == 0) {
        zeichnung = f->aussen.child("mc:Choice").child("w:drawing");
        k.vml = ErsterVml(f->aussen.child("mc:Fallback").child("w:pict"));
    } else if (IstW(f->aussen, "drawing")) {
        zeichnung = f->aussen;
    } else {
        k.vml = ErsterVml(f->aussen);
    }
    k.anker = zeichnung.child("wp:anchor");
    k.docPr = k.anker.child("wp:docPr");
    k.spPr = k.anker.child("a:graphic").child("a:graphicData").child("wps:wsp").child("wps:spPr");
    return k;
}

// Builds an anchored, page-relative rectangle text box as one run of mc:AlternateContent, with a
// wps shape and a VML v:rect fallback carrying the same position and size. It inserts the run at
// the paragraph's start and returns the new docPr id, which callers then use as the shape id.
int32_t Kern::TextfeldAnlegen(float left, float top, float width, float height, pugi::xml_node absatz) {
    // Declares the prefixes used by the fragment, so the copied nodes resolve in the main
    // document.
    NamensraumSicherstellen("mc", "http://schemas.openxmlformats.org/markup-compatibility/2006");
    NamensraumSicherstellen("wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
    NamensraumSicherstellen("wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
    NamensraumSicherstellen("a", "http://schemas.openxmlformats.org/drawingml/2006/main");
    NamensraumSicherstellen("v", "urn:schemas-microsoft-com:vml");
    NamensraumSicherstellen("o", "urn:schemas-microsoft-com:office:office");
    // Drawing ids are unique over every part (headers and footers too).
    long id = HoechsteDocPrId(haupt->doc.document_element());
    for (const auto& name : paket.Namen()) {
        if (name == hauptName || name.rfind("word/", 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0)
            continue;
        if (name.find("header") == std::string::npos && name.find("footer") == std::string::npos &&
            name.find("footnotes") == std::string::npos && name.find("endnotes") == std::string::npos)
            continue;
        if (auto* t = Teil(name, false)) id = std::max(id, HoechsteDocPrId(t->doc.document_element()));
    }
    // For example, a highest id of 7 gives id 8 and the name "Text Box 8".
    id += 1;
    // Stacks the box above every anchor of the main part, and never below 2.
    long ebene = std::max(2L, HoechsteEbene(haupt->doc.document_element()) + 1);
    std::string name = "Text Box " + std::to_string(id);
    // Points to EMU, rounded, for example 72 pt to 914400.
    auto emu = [](float pt) { return std::to_string(std::lround(static_cast<double>(pt) * EMU_JE_PUNKT)); };
    std::string cx = emu(width), cy = emu(height);
    // The DrawingML line width 9525 EMU equals the VML strokeweight of .75pt (9525 / 12700). The
    // name attributes start empty and are filled in after insertion.
    std::string x =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
        "<wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" relativeHeight=\"" +
        std::to_string(ebene) +
        "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
        "<wp:simplePos x=\"0\" y=\"0\"/>"
        "<wp:positionH relativeFrom=\"page\"><wp:posOffset>" +
        emu(left) + "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>" + emu(top) +
        "</wp:posOffset></wp:positionV><wp:extent cx=\"" + cx + "\" cy=\"" + cy +
        "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/><wp:docPr id=\"" + std::to_string(id) +
        "\" name=\"\"/><wp:cNvGraphicFramePr/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
        "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
        cx + "\" cy=\"" + cy +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
        "<a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill><a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"
        "</wps:spPr><wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>"
        "<wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"91440\" tIns=\"45720\" rIns=\"91440\" bIns=\"45720\" anchor=\"t\" anchorCtr=\"0\"><a:noAutofit/></wps:bodyPr>"
        "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:rect id=\"\" o:spid=\"_x0000_s" +
        std::to_string(1024 + id) + "\" style=\"position:absolute;margin-left:" + Pt(left) + ";margin-top:" + Pt(top) +
        ";width:" + Pt(width) + ";height:" + Pt(height) + ";z-index:" + std::to_string(ebene) +
        ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" fillcolor=\"white\" strokeweight=\".75pt\">"
        "<v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    pugi::xml_document frag;
    // The markup is parsed into a separate document. Its first child is the run to copy.
    frag.load_buffer(x.data(), x.size());
    pugi::xml_node lauf = frag.first_child();
    // At the paragraph's start, as an anchor is placed.
    pugi::xml_node vor = absatz.first_child();
    while (vor && (vor.type() != pugi::node_element || IstW(vor, "pPr"))) vor = vor.next_sibling();
    // The run is copied because frag is destroyed when this method returns.
    pugi::xml_node neu = vor ? absatz.insert_copy_before(lauf, vor) : absatz.append_copy(lauf);
    auto ac = neu.child("mc:AlternateContent");
    ac.child("mc:Choice").child("w:drawing").child("wp:anchor").child("wp:docPr").attribute("name") = name.c_str();
    ac.child("mc:Fallback").child("w:pict").child("v:rect").attribute("id") = name.c_str();
    haupt->geaendert = true;
    Geaendert(*hauptG, absatz);
    return static_cast<int32_t>(id);
}

// Removes the shape's outer element, and its run too when that run is left with no content. The
// paragraph is marked changed before the removal while f.absatz is still current. An unknown id
// raises through Form.
void Kern::FormLoeschen(int32_t id) {
    FormKnoten f = Form(id);
    pugi::xml_node lauf = f.aussen.parent();
    Geaendert(*hauptG, f.absatz);
    Entferne(f.aussen);
    if (IstW(lauf, "r") && IstInhaltLos(lauf)) lauf.parent().remove_child(lauf);
    // Drops any entry kept for this id in textfeldG.
    textfeldG.erase(id);
    haupt->geaendert = true;
}

}  // namespace detail

namespace {

// Every public entry goes through K, so a collection or shape without a Kern is handled in one
// place by detail::Nothing.
Kern& K(const std::shared_ptr<Kern>& k) {
    if (!k) detail::Nothing();
    return *k;
}

// Splits a VML style string into a key-to-value map. Parts without ':' are ignored, a later
// duplicate key wins, and nothing is trimmed. For example, "width:72pt;height:36pt" gives width to
// "72pt" and height to "36pt".
std::map<std::string, std::string> StilLesen(const std::string& s) {
    std::map<std::string, std::string> r;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find(';', i);
        std::string teil = s.substr(i, j == std::string::npos ? std::string::npos : j - i);
        auto d = teil.find(':');
        if (d != std::string::npos) r[teil.substr(0, d)] = teil.substr(d + 1);
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return r;
}

// Rewrites the style string with every part for this key replaced in place, drops empty parts and
// appends the key if it was absent. For example, "a:1;;b:2" with b set to 3 becomes "a:1;b:3". A
// null node is ignored.
void StilSetzen(pugi::xml_node vml, const std::string& schluessel, const std::string& wert) {
    if (!vml) return;
    std::string s = vml.attribute("style").value();
    std::string neu;
    bool gesetzt = false;
    size_t i = 0;
    while (i <= s.size() && !s.empty()) {
        size_t j = s.find(';', i);
        std::string teil = s.substr(i, j == std::string::npos ? std::string::npos : j - i);
        auto d = teil.find(':');
        if (d != std::string::npos && teil.substr(0, d) == schluessel) {
            teil = schluessel + ":" + wert;
            gesetzt = true;
        }
        if (!teil.empty()) neu += (neu.empty() ? "" : ";") + teil;
        if (j == std::string::npos) break;
        i = j + 1;
    }
    if (!gesetzt) neu += (neu.empty() ? "" : ";") + schluessel + ":" + wert;
    if (!vml.attribute("style")) vml.append_attribute("style");
    vml.attribute("style") = neu.c_str();
}

// Creates the attribute if missing. A null node is ignored, so callers can pass a DrawingML or VML
// node that the shape lacks.
void AttributSetzen(pugi::xml_node n, const char* name, const char* wert) {
    if (!n) return;
    if (!n.attribute(name)) n.append_attribute(name);
    n.attribute(name) = wert;
}

// Element names that count as a DrawingML fill.
bool IstFuellung(pugi::xml_node c) {
    const char* n = c.name();
    return std::strcmp(n, "a:noFill") == 0 || std::strcmp(n, "a:solidFill") == 0 || std::strcmp(n, "a:gradFill") == 0 ||
           std::strcmp(n, "a:blipFill") == 0 || std::strcmp(n, "a:pattFill") == 0 || std::strcmp(n, "a:grpFill") == 0;
}

// Removes every fill child and inserts a:solidFill with the given sRGB colour, or a:noFill. The
// new fill goes after the sibling that preceded a removed fill. Failing that, with amAnfang false,
// it goes after the last a:xfrm, a:prstGeom or a:custGeom; otherwise it is prepended. Returns the
// new fill.
pugi::xml_node FuellungSetzen(pugi::xml_node eltern, bool sichtbar, const char* farbe, bool amAnfang) {
    pugi::xml_node nach;
    for (auto c = eltern.first_child(); c;) {
        auto n = c.next_sibling();
        if (IstFuellung(c)) {
            if (!nach) nach = c.previous_sibling();
            eltern.remove_child(c);
        }
        c = n;
    }
    if (!nach && !amAnfang) {
        for (auto c = eltern.first_child(); c; c = c.next_sibling()) {
            const char* n = c.name();
            if (std::strcmp(n, "a:xfrm") == 0 || std::strcmp(n, "a:prstGeom") == 0 || std::strcmp(n, "a:custGeom") == 0) nach = c;
        }
    }
    const char* name = sichtbar ? "a:solidFill" : "a:noFill";
    pugi::xml_node f = nach ? eltern.insert_child_after(name, nach) : eltern.prepend_child(name);
    if (sichtbar) f.append_child("a:srgbClr").append_attribute("val") = farbe;
    return f;
}

// Maps a vertical relative-position value to the VML mso-position-vertical-relative keyword. Any
// other value maps to "margin".
const char* VmlBezug(int32_t i) {
    switch (i) {
        case wdRelativeVerticalPositionPage: return "page";
        case wdRelativeVerticalPositionParagraph: return "text";
        case wdRelativeVerticalPositionLine: return "line";
        default: return "margin";
    }
}

// Reads the leading number and converts by unit substring: in times 72, cm times 72/2.54, mm times
// 72/25.4, anything else as points. For example, "1in" and "2.54cm" both give 72. An empty string
// gives 0.
float PunkteAus(const std::string& laenge) {
    double v = std::strtod(laenge.c_str(), nullptr);
    if (laenge.find("in") != std::string::npos) v *= 72.0;
    if (laenge.find("cm") != std::string::npos) v *= 72.0 / 2.54;
    if (laenge.find("mm") != std::string::npos) v *= 72.0 / 25.4;
    return static_cast<float>(v);
}

}  // namespace

// --- Shapes

const std::vector<Shape>& Shapes::alle_() const {
    // Rebuilds cache_ on each call from the main story's index, piece by piece, with one Shape per
    // recorded shape id.
    Kern& k = K(k_);
    cache_.clear();
    for (const auto& s : k.Idx(*k.hauptG).stuecke)
        for (const auto& f : s->formen) cache_.push_back(Shape(k_, f.id));
    return cache_;
}
std::vector<Shape> Shapes::Alle() const { return alle_(); }
std::vector<Shape>::const_iterator Shapes::begin() const { return alle_().begin(); }
// end does not rebuild cache_, so it pairs with an earlier begin on the same object. Each begin
// clears and refills cache_, which invalidates iterators from a previous begin.
std::vector<Shape>::const_iterator Shapes::end() const { return cache_.end(); }
int32_t Shapes::Count() const { return static_cast<int32_t>(alle_().size()); }
Shape Shapes::Item(int32_t index) const {
    const auto& a = alle_();
    // Index is 1-based: Item(1) is the first shape. Anything outside 1 to Count raises
    // ElementFehlt.
    if (index < 1 || index > static_cast<int32_t>(a.size())) Fehler(fehler::ElementFehlt);
    return a[static_cast<size_t>(index - 1)];
}

namespace {
void GroessenPruefen(float left, float top, float width, float height) {
    // All four values must be finite with magnitude below 169000, and width and height must be
    // positive.
    auto ok = [](float v) { return std::isfinite(v) && std::fabs(v) < 169000.0f; };
    if (!ok(left) || !ok(top) || !ok(width) || !ok(height) || width <= 0 || height <= 0) Fehler(fehler::AusserhalbBereich);
}
void Ausrichtung(int32_t orientation) {
    // Only horizontal orientation, or 0, is accepted.
    if (orientation != msoTextOrientationHorizontal && orientation != 0)
        Fehler(flavo::fehler::UngueltigerAufruf, "Nur waagerechte Textfelder werden unterstützt.");
}
}  // namespace

// Anchors the box to the paragraph at the application selection's start when that selection lies
// in this document's main story. Failing that, it uses the previous unit's paragraph, then the
// last unit's paragraph. It raises an error when no paragraph exists.
Shape Shapes::AddTextbox(int32_t orientation, float left, float top, float width, float height) {
    Kern& k = K(k_);
    Ausrichtung(orientation);
    GroessenPruefen(left, top, width, height);
    const detail::Index& x = k.Idx(*k.hauptG);
    pugi::xml_node absatz;
    if (Auswahl* a = k.AuswahlDerAnwendung(); a && a->b && a->b->k.get() == &k && a->b->g == k.hauptG) {
        // Clamps into the valid unit range. With no units p is 0, and the following check skips
        // the lookup.
        int32_t p = std::clamp(a->b->s, 0, std::max(0, x.Gesamt() - 1));
        if (x.Gesamt() > 0) absatz = x.E(p).absatz;
        if (!absatz && p > 0) absatz = x.E(p - 1).absatz;
    }
    if (!absatz && x.Gesamt() > 0) absatz = x.E(x.Gesamt() - 1).absatz;
    if (!absatz) Fehler(flavo::fehler::UngueltigerAufruf, "Das Dokument hat keinen Absatz für den Anker.");
    return Shape(k_, k.TextfeldAnlegen(left, top, width, height, absatz));
}

// The anchor range must belong to this Kern's main story. Its start unit's paragraph is used, or
// the preceding unit's paragraph when the start has none.
Shape Shapes::AddTextbox(int32_t orientation, float left, float top, float width, float height, const Range& anchor) {
    Kern& k = K(k_);
    Ausrichtung(orientation);
    GroessenPruefen(left, top, width, height);
    auto& b = Kern::BereichVon(anchor);
    if (!b) detail::Nothing();
    if (b->k.get() != &k || b->g != k.hauptG)
        Fehler(flavo::fehler::UngueltigerAufruf, "Der Anker muss im Haupttext dieses Dokuments liegen.");
    const detail::Index& x = k.Idx(*k.hauptG);
    if (x.Gesamt() == 0) Fehler(flavo::fehler::UngueltigerAufruf);
    int32_t p = std::clamp(b->s, 0, x.Gesamt() - 1);
    pugi::xml_node absatz = x.E(p).absatz;
    if (!absatz && p > 0) absatz = x.E(p - 1).absatz;
    if (!absatz) Fehler(flavo::fehler::UngueltigerAufruf);
    return Shape(k_, k.TextfeldAnlegen(left, top, width, height, absatz));
}

// --- Shape

std::string Shape::Name() const {
    auto f = K(k_).Form(id_);
    // Prefers the DrawingML docPr name and falls back to the VML id.
    if (f.docPr) return f.docPr.attribute("name").value();
    return f.vml.attribute("id").value();
}
void Shape::SetName(const std::string& name) {
    Kern& k = K(k_);
    auto f = k.Form(id_);
    // Both names are written when present, so the DrawingML and VML forms stay in step.
    AttributSetzen(f.docPr, "name", name.c_str());
    AttributSetzen(f.vml, "id", name.c_str());
    k.haupt->geaendert = true;
}
void Shape::Delete() { K(k_).FormLoeschen(id_); }
void Shape::Select() const {
    Kern& k = K(k_);
    // Called only to raise an error if the shape has been deleted.
    k.Form(id_);
    Auswahl* a = k.AuswahlDerAnwendung();
    if (!a) detail::Nothing();
    int32_t pos = 0;
    // Takes the shape's position in the main story. pos stays 0 if the id is not listed.
    for (const auto& fi : k.Idx(*k.hauptG).Formen())
        if (fi.id == id_) pos = fi.pos;
    // Switches the selection to shape mode, clears any table selection and collapses the range at
    // the shape's position.
    a->modus = Auswahl::Modus::Form;
    a->tabelle.reset();
    a->formKern = k_;
    a->formId = id_;
    a->b = k.NeuerBereich(k.hauptG, pos, pos);
}
word::TextFrame Shape::TextFrame() const {
    // Validates the id before handing out a wrapper that keeps only the Kern and the id.
    K(k_).Form(id_);
    return word::TextFrame(k_, id_);
}
FillFormat Shape::Fill() const {
    K(k_).Form(id_);
    return FillFormat(k_, id_);
}
LineFormat Shape::Line() const {
    K(k_).Form(id_);
    return LineFormat(k_, id_);
}
int32_t Shape::RelativeVerticalPosition() const {
    // Reads positionV/relativeFrom for DrawingML, otherwise the VML style key. "paragraph" and
    // "text" both map to paragraph, and an unknown or empty value maps to margin.
    auto f = K(k_).Form(id_);
    std::string v;
    if (f.anker)
        v = f.anker.child("wp:positionV").attribute("relativeFrom").value();
    else
        v = StilLesen(f.vml.attribute("style").value())["mso-position-vertical-relative"];
    if (v == "page") return wdRelativeVerticalPositionPage;
    if (v == "paragraph" || v == "text") return wdRelativeVerticalPositionParagraph;
    if (v == "line") return wdRelativeVerticalPositionLine;
    return wdRelativeVerticalPositionMargin;
}
void Shape::SetRelativeVerticalPosition(int32_t relativeTo) {
    // The value indexes DML directly, so 0 to 3 map to margin, page, paragraph and line in this
    // order.
    static const char* const DML[] = {"margin", "page", "paragraph", "line"};
    if (relativeTo < 0 || relativeTo > 3) Fehler(fehler::AusserhalbBereich);
    Kern& k = K(k_);
    auto f = k.Form(id_);
    if (f.anker) {
        auto pv = f.anker.child("wp:positionV");
        AttributSetzen(pv, "relativeFrom", DML[relativeTo]);
    }
    StilSetzen(f.vml, "mso-position-vertical-relative", VmlBezug(relativeTo));
    k.haupt->geaendert = true;
}
float Shape::Top() const {
    auto f = K(k_).Form(id_);
    // posOffset is in EMU, so 914400 gives 72 points. A position given by wp:align has no
    // posOffset and reads as 0.
    if (f.anker) return static_cast<float>(f.anker.child("wp:positionV").child("wp:posOffset").text().as_llong() / 12700.0);
    return PunkteAus(StilLesen(f.vml.attribute("style").value())["margin-top"]);
}
void Shape::SetTop(float points) {
    if (!std::isfinite(points) || std::fabs(points) > 169000.0f) Fehler(fehler::AusserhalbBereich);
    Kern& k = K(k_);
    auto f = k.Form(id_);
    if (f.anker) {
        auto pv = f.anker.child("wp:positionV");
        // wp:align and wp:posOffset are alternatives in positionV, so align is removed before the
        // offset is written.
        if (auto al = pv.child("wp:align")) pv.remove_child(al);
        auto off = pv.child("wp:posOffset");
        if (!off) off = pv.append_child("wp:posOffset");
        off.text() = std::to_string(std::lround(static_cast<double>(points) * 12700.0)).c_str();
    }
    char b[32];
    // The VML margin-top is written with two decimals, for example 12.5 to "12.50pt".
    std::snprintf(b, sizeof b, "%.2fpt", static_cast<double>(points));
    StilSetzen(f.vml, "margin-top", b);
    k.haupt->geaendert = true;
}
float Shape::Left() const {
    auto f = K(k_).Form(id_);
    if (f.anker) return static_cast<float>(f.anker.child("wp:positionH").child("wp:posOffset").text().as_llong() / 12700.0);
    return PunkteAus(StilLesen(f.vml.attribute("style").value())["margin-left"]);
}
float Shape::Width() const {
    auto f = K(k_).Form(id_);
    // Width comes from the DrawingML extent cx in EMU, otherwise from the VML style width.
    if (f.anker) return static_cast<float>(f.anker.child("wp:extent").attribute("cx").as_llong() / 12700.0);
    return PunkteAus(StilLesen(f.vml.attribute("style").value())["width"]);
}
float Shape::Height() const {
    auto f = K(k_).Form(id_);
    if (f.anker) return static_cast<float>(f.anker.child("wp:extent").attribute("cy").as_llong() / 12700.0);
    return PunkteAus(StilLesen(f.vml.attribute("style").value())["height"]);
}

word::Range TextFrame::TextRange() const {
    Kern& k = K(k_);
    // Covers the whole text box story, from unit 0 to its total.
    auto g = k.TextfeldGeschichte(id_);
    int32_t n = k.Idx(*g).Gesamt();
    return Kern::AlsRange(k.NeuerBereich(g, 0, n));
}

// --- Fill and line

int32_t FillFormat::Visible() const {
    // The first DrawingML fill child decides, and only a:noFill means hidden. Without DrawingML,
    // the VML filled attribute is hidden only for "f" or "false". Anything else, including an
    // absent attribute, reads as visible.
    auto f = K(k_).Form(id_);
    if (f.spPr) {
        for (auto c = f.spPr.first_child(); c; c = c.next_sibling())
            if (IstFuellung(c)) return std::strcmp(c.name(), "a:noFill") == 0 ? msoFalse : msoTrue;
    }
    if (f.vml) {
        std::string v = f.vml.attribute("filled").value();
        return (v == "f" || v == "false") ? msoFalse : msoTrue;
    }
    return msoTrue;
}
void FillFormat::SetVisible(int32_t msoTriState) {
    Kern& k = K(k_);
    auto f = k.Form(id_);
    // Any value other than msoFalse turns the fill on.
    bool an = msoTriState != msoFalse;
    if (f.spPr) {
        // Transparency is read before FuellungSetzen replaces the fill, since the alpha lives
        // inside the old fill element. It is then reapplied to the new white fill: 0.25 gives
        // alpha 75000.
        float t = Transparency();
        auto fill = FuellungSetzen(f.spPr, an, "FFFFFF", false);
        if (an && t > 0) fill.first_child().append_child("a:alpha").append_attribute("val") = std::lround((1.0 - t) * 100000.0);
    }
    AttributSetzen(f.vml, "filled", an ? "t" : "f");
    k.haupt->geaendert = true;
}
float FillFormat::Transparency() const {
    auto f = K(k_).Form(id_);
    if (auto farbe = f.spPr.child("a:solidFill").first_child()) {
        // Alpha is in 1/100000 of opacity, so 75000 gives transparency 0.25.
        if (auto al = farbe.child("a:alpha")) return static_cast<float>(1.0 - al.attribute("val").as_double(100000) / 100000.0);
    }
    if (auto fill = f.vml.child("v:fill")) {
        std::string o = fill.attribute("opacity").value();
        if (!o.empty()) {
            // A VML opacity ending in 'f' is in 1/65536 units: "32768f" is opacity 0.5 and
            // transparency 0.5. A plain "0.4" gives 0.6.
            double v = o.back() == 'f' ? std::strtod(o.c_str(), nullptr) / 65536.0 : std::strtod(o.c_str(), nullptr);
            return static_cast<float>(1.0 - v);
        }
    }
    return 0.0f;
}
void FillFormat::SetTransparency(float t) {
    // Written as a negated range test so that NaN is rejected too.
    if (!(t >= 0.0f && t <= 1.0f)) Fehler(fehler::AusserhalbBereich);
    Kern& k = K(k_);
    auto f = k.Form(id_);
    if (auto farbe = f.spPr.child("a:solidFill").first_child()) {
        // The old alpha is removed first, so t = 0 leaves the colour with no alpha at all.
        if (auto al = farbe.child("a:alpha")) farbe.remove_child(al);
        if (t > 0) farbe.append_child("a:alpha").append_attribute("val") = std::lround((1.0 - t) * 100000.0);
    }
    if (f.vml) {
        auto fill = f.vml.child("v:fill");
        if (!fill) fill = f.vml.prepend_child("v:fill");
        char b[32];
        // The VML opacity is 1 - t, for example t 0.25 gives "0.75".
        std::snprintf(b, sizeof b, "%g", 1.0 - static_cast<double>(t));
        AttributSetzen(fill, "opacity", b);
    }
    k.haupt->geaendert = true;
}

int32_t LineFormat::Visible() const {
    auto f = K(k_).Form(id_);
    // With a:ln present, its first fill child decides, and a line without a fill child reads as
    // visible. Otherwise the VML stroked attribute decides, as for fills.
    if (auto ln = f.spPr.child("a:ln")) {
        for (auto c = ln.first_child(); c; c = c.next_sibling())
            if (IstFuellung(c)) return std::strcmp(c.name(), "a:noFill") == 0 ? msoFalse : msoTrue;
        return msoTrue;
    }
    if (f.vml) {
        std::string v = f.vml.attribute("stroked").value();
        return (v == "f" || v == "false") ? msoFalse : msoTrue;
    }
    return msoTrue;
}
void LineFormat::SetVisible(int32_t msoTriState) {
    Kern& k = K(k_);
    auto f = k.Form(id_);
    bool an = msoTriState != msoFalse;
    if (f.spPr) {
        auto ln = f.spPr.child("a:ln");
        if (!ln) {
            pugi::xml_node nach;
            for (auto c = f.spPr.first_child(); c; c = c.next_sibling()) {
                const char* n = c.name();
                if (IstFuellung(c) || std::strcmp(n, "a:xfrm") == 0 || std::strcmp(n, "a:prstGeom") == 0 ||
                    std::strcmp(n, "a:custGeom") == 0)
                    nach = c;
            }
            // A missing a:ln is placed after the last fill or geometry child, else appended.
            ln = nach ? f.spPr.insert_child_after("a:ln", nach) : f.spPr.append_child("a:ln");
        }
        // amAnfang true puts the line's new fill first in a:ln when it had no fill of its own.
        FuellungSetzen(ln, an, "000000", true);
    }
    AttributSetzen(f.vml, "stroked", an ? "t" : "f");
    k.haupt->geaendert = true;
}

// --- ShapeRange

Shape ShapeRange::Erster() const {
    // Every ShapeRange member below acts on the first shape only. An empty range raises
    // KeineAuswahl.
    if (s_.empty()) Fehler(fehler::KeineAuswahl);
    return s_.front();
}
int32_t ShapeRange::Count() const { return static_cast<int32_t>(s_.size()); }
std::string ShapeRange::Name() const { return Erster().Name(); }
void ShapeRange::SetName(const std::string& name) { Erster().SetName(name); }
void ShapeRange::Select() const { Erster().Select(); }
word::TextFrame ShapeRange::TextFrame() const { return Erster().TextFrame(); }
FillFormat ShapeRange::Fill() const { return Erster().Fill(); }
LineFormat ShapeRange::Line() const { return Erster().Line(); }
int32_t ShapeRange::RelativeVerticalPosition() const { return Erster().RelativeVerticalPosition(); }
void ShapeRange::SetRelativeVerticalPosition(int32_t relativeTo) { Erster().SetRelativeVerticalPosition(relativeTo); }
float ShapeRange::Top() const { return Erster().Top(); }
void ShapeRange::SetTop(float points) { Erster().SetTop(points); }

word::Shapes Document::Shapes() {
    // The collection shares the document's Kern and reads its shapes on demand.
    word::Shapes s;
    s.k_ = k_;
    return s;
}

}  // namespace flavo::word
