// The checkpoint of a document: its changed parts written out, the places of the live ranges and
// tables, the selection; and the way back to it.
//
// Going back parses the changed parts again, so every XML node the layer held is gone. What
// refers to nodes is mended or dropped: the stories' indexes are built again on their next use,
// the main story keeps its object (ranges into it stay valid), comment stories find their
// comment again by its id, text box stories their shape by its key, and a table handle finds its
// table again by its place among the tables of its story as it was at the checkpoint. Handles of
// things made after the checkpoint are marked deleted; ranges made after it are clamped.
#include <algorithm>
#include <cstring>

#include "platform/word/Kern.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::word {

namespace detail {

struct Sicherungspunkt {
    struct Teilstand {
        bool geaendert = false;
        std::string xml;  // the part as written out, when it was changed since the last save
    };
    std::map<std::string, Teilstand> teile;
    std::string kommentarName, stilName;
    struct Bereichsstand {
        std::weak_ptr<Bereich> b;
        int32_t s, e;
    };
    std::vector<Bereichsstand> bereiche;
    struct Tabellenstand {
        std::weak_ptr<TabellenAnker> a;
        size_t nr;  // place among the tables of its story, in document order
    };
    std::vector<Tabellenstand> tabellen;
    std::map<std::string, std::shared_ptr<Geschichte>> kommentarG;
    std::map<int32_t, std::shared_ptr<Geschichte>> textfeldG;
    std::optional<Auswahl> auswahl;
    std::vector<int32_t> vml;  // the keys of the main story's VML-only shapes, in document order
};

Kern::Kern() = default;
Kern::~Kern() = default;

namespace {

// The tables of a story in document order, nested ones after the table holding them. Paragraphs
// and property elements hold no table of the story (a text box's tables are its own story's).
void TabellenSammeln(pugi::xml_node n, std::vector<pugi::xml_node>& aus) {
    for (auto c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || IstW(c, "p")) continue;
        const char* name = c.name();
        const size_t l = std::strlen(name);
        if (l > 2 && std::strcmp(name + l - 2, "Pr") == 0) continue;
        if (IstW(c, "tbl")) aus.push_back(c);
        TabellenSammeln(c, aus);
    }
}

template <class Karte>
void BereicheMerken(const Karte& geschichten, std::vector<Sicherungspunkt::Bereichsstand>& aus) {
    for (const auto& [schluessel, g] : geschichten)
        for (auto& w : g->bereiche)
            if (auto b = w.lock()) aus.push_back({w, b->s, b->e});
}

}  // namespace

void Kern::SicherungSetzen() {
    auto p = std::make_unique<Sicherungspunkt>();
    for (auto& [name, t] : teile) {
        Sicherungspunkt::Teilstand& st = p->teile[name];
        st.geaendert = t->geaendert;
        // An unchanged part is the package's; only a changed one has to be kept here.
        if (t->geaendert || !paket.Hat(name)) XmlSchreiben(t->doc, st.xml, name);
    }
    if (kommentarTeil) p->kommentarName = kommentarTeil->name;
    if (stile) p->stilName = stile->name;
    BereicheMerken(std::map<int, std::shared_ptr<Geschichte>>{{0, hauptG}}, p->bereiche);
    BereicheMerken(kommentarG, p->bereiche);
    BereicheMerken(textfeldG, p->bereiche);
    // Each story's tables are numbered once, and only when a handle of one of them is alive.
    std::map<Geschichte*, std::unordered_map<pugi::xml_node_struct*, size_t>> nummern;
    for (auto& [knoten, w] : anker) {
        auto a = w.lock();
        if (!a || a->geloescht || !a->g || !a->g->gueltig) continue;
        auto& nr = nummern[a->g.get()];
        if (nr.empty()) {
            std::vector<pugi::xml_node> tabs;
            TabellenSammeln(a->g->wurzel, tabs);
            for (size_t i = 0; i < tabs.size(); ++i) nr[tabs[i].internal_object()] = i;
        }
        auto it = nr.find(a->tbl.internal_object());
        if (it != nr.end()) p->tabellen.push_back({a, it->second});
    }
    // A VML-only shape has no id of its own in the XML, only the key the layer gave it: going
    // back gives each such shape again the key it had here, by its place among them.
    for (const FormInfo& f : Idx(*hauptG).Formen())
        if (f.id < 0) p->vml.push_back(f.id);
    p->kommentarG = kommentarG;
    p->textfeldG = textfeldG;
    if (Auswahl* a = AuswahlDerAnwendung()) p->auswahl = *a;
    sicherung = std::move(p);
}

void Kern::SicherungVerwerfen() { sicherung.reset(); }

void Kern::SicherungZurueck() {
    if (!sicherung) Fehler(flavo::fehler::UngueltigerAufruf, "Das Dokument hat keinen Sicherungspunkt.");
    std::unique_ptr<Sicherungspunkt> p = std::move(sicherung);

    // The parts: a part changed since the checkpoint is read again, from the checkpoint or from
    // the package; one made or read since then goes (it is read from the package when needed).
    // Every part is read before the first one is replaced: a part that cannot be read leaves the
    // document as it is, changes and checkpoint included, never half back.
    std::map<std::string, std::unique_ptr<pugi::xml_document>> gelesen;
    for (auto& [name, teil] : teile) {
        auto st = p->teile.find(name);
        if (st == p->teile.end() || !(teil->geaendert || st->second.geaendert)) continue;
        const bool ausPaket = st->second.xml.empty();
        auto doc = std::make_unique<pugi::xml_document>();
        try {
            const std::string text = ausPaket ? paket.Lesen(name) : st->second.xml;
            if (!doc->load_buffer(text.data(), text.size(), XmlLesart, ausPaket ? pugi::encoding_auto : pugi::encoding_utf8))
                Fehler(fehler::DateiBeschaedigt, "Der Sicherungspunkt des Teils " + name + " ist unlesbar.");
        } catch (...) {
            sicherung = std::move(p);
            throw;
        }
        gelesen[name] = std::move(doc);
    }
    bool neuGelesen = false;
    for (auto it = teile.begin(); it != teile.end();) {
        XmlTeil& t = *it->second;
        auto st = p->teile.find(it->first);
        if (st == p->teile.end()) {
            if (t.geaendert || !paket.Hat(it->first)) {
                it = teile.erase(it);
                neuGelesen = true;
                continue;
            }
        } else if (auto neu = gelesen.find(it->first); neu != gelesen.end()) {
            t.doc = std::move(*neu->second);
            t.geaendert = st->second.geaendert;
            neuGelesen = true;
        }
        ++it;
    }
    // Parts of the checkpoint that were dropped since (none is ever dropped but here): made again.
    for (auto& [name, st] : p->teile) {
        if (teile.count(name) || st.xml.empty()) continue;
        TeilAnlegen(name, st.xml)->geaendert = st.geaendert;
        neuGelesen = true;
    }
    auto teil = [&](const std::string& name) -> XmlTeil* {
        auto it = teile.find(name);
        return name.empty() || it == teile.end() ? nullptr : it->second.get();
    };
    haupt = teil(hauptName);
    if (!haupt) haupt = Teil(hauptName, true);
    kommentarTeil = p->kommentarName.empty() ? nullptr : teil(p->kommentarName);
    if (!kommentarTeil && !p->kommentarName.empty()) kommentarTeil = Teil(p->kommentarName, true);
    stile = p->stilName.empty() ? nullptr : teil(p->stilName);
    if (!stile && !p->stilName.empty()) stile = Teil(p->stilName, true);

    if (neuGelesen) {
        stilNach.clear();
        if (stile)
            for (auto s = stile->doc.document_element().child("w:style"); s; s = s.next_sibling("w:style"))
                stilNach.emplace(s.attribute("w:styleId").value(), s);
        kommentarNachGueltig = false;
        kommentarNach.clear();
        vmlSchluessel.clear();

        auto nochmal = [](Geschichte& g) {
            g.alt = true;
            g.neu.clear();
            g.idx = Index{};
        };
        hauptG->wurzel = haupt->doc.document_element().child("w:body");
        nochmal(*hauptG);
        if (!p->vml.empty()) {
            std::vector<pugi::xml_node> vml;
            for (const FormInfo& f : Idx(*hauptG).Formen())
                if (f.id < 0) vml.push_back(f.aussen);
            vmlSchluessel.clear();
            if (vml.size() == p->vml.size())
                for (size_t i = 0; i < vml.size(); ++i) vmlSchluessel[vml[i].internal_object()] = p->vml[i];
            nochmal(*hauptG);
        }
        // Stories made since the checkpoint are gone with their comments and boxes.
        for (auto& [id, g] : kommentarG)
            if (!p->kommentarG.count(id) || p->kommentarG[id] != g) g->gueltig = false;
        for (auto& [id, g] : textfeldG)
            if (!p->textfeldG.count(id) || p->textfeldG[id] != g) g->gueltig = false;
        kommentarG.clear();
        for (auto& [id, g] : p->kommentarG) {
            g->wurzel = KommentarKnoten(id);
            g->gueltig = static_cast<bool>(g->wurzel);
            nochmal(*g);
            if (g->gueltig) kommentarG[id] = g;
        }
        textfeldG.clear();
        for (auto& [id, g] : p->textfeldG) {
            try {
                TextfeldWurzeln(id, g->wurzel, g->spiegel);
                g->gueltig = true;
                textfeldG[id] = g;
            } catch (const Laufzeitfehler&) {
                g->gueltig = false;
            }
            nochmal(*g);
        }

        // Tables: every handle alive now is deleted unless it had its table at the checkpoint.
        for (auto& [knoten, w] : anker)
            if (auto a = w.lock()) a->geloescht = true;
        anker.clear();
        std::map<Geschichte*, std::vector<pugi::xml_node>> tabellen;
        for (auto& st : p->tabellen) {
            auto a = st.a.lock();
            if (!a || !a->g || !a->g->gueltig) continue;
            auto& tabs = tabellen[a->g.get()];
            if (tabs.empty()) TabellenSammeln(a->g->wurzel, tabs);
            if (st.nr >= tabs.size()) continue;
            a->tbl = tabs[st.nr];
            a->geloescht = false;
            anker[a->tbl.internal_object()] = a;
        }
    }

    // Ranges: those of the checkpoint back to their places; later ones inside the text.
    for (auto& st : p->bereiche)
        if (auto b = st.b.lock()) {
            b->s = st.s;
            b->e = st.e;
        }
    auto klemmen = [&](Geschichte& g) {
        if (!g.gueltig) return;
        const int32_t n = Idx(g).Gesamt();
        for (auto& w : g.bereiche)
            if (auto b = w.lock()) {
                b->s = std::clamp(b->s, 0, n);
                b->e = std::clamp(b->e, b->s, n);
            }
    };
    klemmen(*hauptG);
    for (auto& [id, g] : kommentarG) klemmen(*g);
    for (auto& [id, g] : textfeldG) klemmen(*g);
    if (p->auswahl)
        if (Auswahl* a = AuswahlDerAnwendung()) *a = *p->auswahl;
}

}  // namespace detail

void Document::SicherungspunktSetzen() { k_->SicherungSetzen(); }
void Document::ZumSicherungspunkt() { k_->SicherungZurueck(); }
void Document::SicherungspunktVerwerfen() { k_->SicherungVerwerfen(); }
bool Document::HatSicherungspunkt() const { return static_cast<bool>(k_->sicherung); }

}  // namespace flavo::word
