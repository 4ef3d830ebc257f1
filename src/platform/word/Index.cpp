// The position index of a story: the XML flattened into one unit per position.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/word/Kern.h"

namespace flavo::word::detail {

namespace {

struct Bauer {
    Index& x;
    bool haupt;  // main story: marks, comments and shapes are indexed
    Kern& k;

    int32_t pos() const { return x.Gesamt(); }

    void Einheit_(Art a, char16_t z, int32_t off, pugi::xml_node kn, pugi::xml_node abs) {
        x.e.push_back(Einheit{a, z, off, kn, abs});
    }

    bool Marke(pugi::xml_node n) {
        if (IstW(n, "commentRangeStart")) {
            auto& m = x.kommentare[n.attribute("w:id").value()];
            if (m.start < 0) m.start = pos();
            return true;
        }
        if (IstW(n, "commentRangeEnd")) {
            auto& m = x.kommentare[n.attribute("w:id").value()];
            if (m.ende < 0) m.ende = pos();
            return true;
        }
        if (IstW(n, "bookmarkStart")) {
            std::string name = n.attribute("w:name").value();
            if (!name.empty() && !x.textmarken.count(name)) {
                auto& b = x.textmarken[name];
                b.id = n.attribute("w:id").value();
                b.start = pos();
            }
            return true;
        }
        if (IstW(n, "bookmarkEnd")) {
            std::string id = n.attribute("w:id").value();
            for (auto& [name, b] : x.textmarken)
                if (b.id == id && b.ende < 0) b.ende = pos();
            return true;
        }
        return false;
    }

    void Form(pugi::xml_node aussen, pugi::xml_node absatz) {
        if (!haupt) return;
        // Floating drawings only: an anchor, or VML outside a fallback.
        pugi::xml_node docPr;
        bool schwebend = false;
        if (std::strcmp(aussen.name(), "mc:AlternateContent") == 0) {
            auto wahl = aussen.child("mc:Choice");
            auto zeichnung = wahl.child("w:drawing");
            if (auto a = zeichnung.child("wp:anchor")) {
                schwebend = true;
                docPr = a.child("wp:docPr");
            } else if (!zeichnung) {
                auto pict = aussen.child("mc:Fallback").child("w:pict");
                schwebend = static_cast<bool>(pict);
            }
        } else if (IstW(aussen, "drawing")) {
            if (auto a = aussen.child("wp:anchor")) {
                schwebend = true;
                docPr = a.child("wp:docPr");
            }
        } else if (IstW(aussen, "pict")) {
            for (auto c = aussen.first_child(); c; c = c.next_sibling())
                if (std::strncmp(c.name(), "v:", 2) == 0 && std::strcmp(c.name(), "v:shapetype") != 0) schwebend = true;
        }
        if (!schwebend) return;
        int32_t id = docPr ? static_cast<int32_t>(std::strtol(docPr.attribute("id").value(), nullptr, 10)) : 0;
        if (!docPr || id <= 0) id = k.VmlSchluessel(aussen);
        x.formen.push_back(FormInfo{id, aussen, absatz, pos()});
    }

    void Lauf(pugi::xml_node r, pugi::xml_node absatz) {
        for (auto c = r.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const char* n = c.name();
            if (IstW(c, "t")) {
                std::u16string t = TextVon(c);
                for (size_t i = 0; i < t.size(); ++i) {
                    char16_t z = t[i];
                    if (z == u'\n' || z == u'\r') z = u' ';
                    Einheit_(Art::Zeichen, z, static_cast<int32_t>(i), c, absatz);
                }
            } else if (IstW(c, "tab")) {
                Einheit_(Art::Tab, u'\t', 0, c, absatz);
            } else if (IstW(c, "br")) {
                std::string typ = c.attribute("w:type").value();
                Einheit_(Art::Umbruch, typ == "page" ? u'\f' : (typ == "column" ? char16_t(14) : u'\v'), 0, c, absatz);
            } else if (IstW(c, "cr")) {
                Einheit_(Art::Umbruch, u'\v', 0, c, absatz);
            } else if (IstW(c, "noBreakHyphen")) {
                Einheit_(Art::Tab, char16_t(30), 0, c, absatz);
            } else if (IstW(c, "softHyphen")) {
                Einheit_(Art::Tab, char16_t(31), 0, c, absatz);
            } else if (IstW(c, "commentReference")) {
                if (haupt) {
                    auto& m = x.kommentare[c.attribute("w:id").value()];
                    if (m.ref < 0) m.ref = pos();
                }
            } else if (std::strcmp(n, "mc:AlternateContent") == 0 || IstW(c, "drawing") || IstW(c, "pict")) {
                Form(c, absatz);
            }
        }
    }

    void Inline(pugi::xml_node eltern, pugi::xml_node absatz) {
        for (auto c = eltern.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "r")) {
                Lauf(c, absatz);
            } else if (IstInlineHuelle(c)) {
                Inline(c, absatz);
            } else if (IstW(c, "sdt")) {
                Inline(c.child("w:sdtContent"), absatz);
            } else if (std::strcmp(c.name(), "mc:AlternateContent") == 0) {
                Form(c, absatz);
            } else if (haupt) {
                Marke(c);
            }
        }
    }

    void Absatz(pugi::xml_node p, bool zellEnde) {
        int32_t start = pos();
        Inline(p, p);
        x.absatzNach[p.internal_object()] = static_cast<int32_t>(x.absaetze.size());
        x.absaetze.push_back(AbsatzInfo{p, start, pos()});
        Einheit_(zellEnde ? Art::Zelle : Art::Absatz, u'\r', 0, p, p);
    }

    static pugi::xml_node LetzterAbsatz(pugi::xml_node behaelter) {
        for (auto c = behaelter.last_child(); c; c = c.previous_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "p")) return c;
            if (IstW(c, "sdt")) {
                if (auto p = LetzterAbsatz(c.child("w:sdtContent"))) return p;
            } else if (IstW(c, "customXml")) {
                if (auto p = LetzterAbsatz(c)) return p;
            } else if (IstW(c, "tbl")) {
                return {};
            }
        }
        return {};
    }

    void Bloecke(pugi::xml_node behaelter, pugi::xml_node zellAbsatz, int32_t ebene) {
        for (auto c = behaelter.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "p")) {
                Absatz(c, c == zellAbsatz);
            } else if (IstW(c, "tbl")) {
                Tabelle(c, ebene + 1);
            } else if (IstW(c, "sdt")) {
                Bloecke(c.child("w:sdtContent"), zellAbsatz, ebene);
            } else if (IstW(c, "customXml")) {
                Bloecke(c, zellAbsatz, ebene);
            } else if (haupt) {
                Marke(c);
            }
        }
    }

    void Zellen(pugi::xml_node eltern, ZeilenInfo& zeile, int32_t& spalte, int32_t ebene, int32_t ti) {
        for (auto c = eltern.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "tc")) {
                ZellInfo z;
                z.tc = c;
                z.start = pos();
                z.spalte = spalte;
                auto tcPr = c.child("w:tcPr");
                if (auto gs = tcPr.child("w:gridSpan")) z.spanne = std::max(1, gs.attribute("w:val").as_int(1));
                if (auto vm = tcPr.child("w:vMerge")) {
                    std::string v = vm.attribute("w:val").value();
                    z.weiter = v.empty() || v == "continue";
                }
                if (tcPr.child("w:hMerge")) {
                    std::string v = tcPr.child("w:hMerge").attribute("w:val").value();
                    z.weiter = z.weiter || v.empty() || v == "continue";
                }
                auto letzter = LetzterAbsatz(c);
                Bloecke(c, letzter, ebene);
                if (!letzter) Einheit_(Art::Zelle, u'\r', 0, c, {});
                z.end = pos();
                spalte += z.spanne;
                (void)ti;
                zeile.zellen.push_back(z);
            } else if (IstW(c, "sdt")) {
                Zellen(c.child("w:sdtContent"), zeile, spalte, ebene, ti);
            } else if (IstW(c, "customXml")) {
                Zellen(c, zeile, spalte, ebene, ti);
            } else if (haupt) {
                Marke(c);
            }
        }
    }

    void Zeilen(pugi::xml_node eltern, int32_t ti, int32_t ebene) {
        for (auto c = eltern.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "tr")) {
                ZeilenInfo z;
                z.tr = c;
                z.start = pos();
                int32_t spalte = c.child("w:trPr").child("w:gridBefore").attribute("w:val").as_int(0);
                Zellen(c, z, spalte, ebene, ti);
                Einheit_(Art::Zeile, u'\r', 0, c, {});
                z.end = pos();
                x.tabellen[static_cast<size_t>(ti)].zeilen.push_back(std::move(z));
            } else if (IstW(c, "sdt")) {
                Zeilen(c.child("w:sdtContent"), ti, ebene);
            } else if (IstW(c, "customXml")) {
                Zeilen(c, ti, ebene);
            } else if (haupt) {
                Marke(c);
            }
        }
    }

    void Tabelle(pugi::xml_node tbl, int32_t ebene) {
        auto ti = static_cast<int32_t>(x.tabellen.size());
        x.tabellen.push_back(TabInfo{tbl, pos(), 0, ebene, {}});
        x.tabelleNach[tbl.internal_object()] = ti;
        Zeilen(tbl, ti, ebene);
        x.tabellen[static_cast<size_t>(ti)].end = pos();
    }
};

}  // namespace

const Index& Kern::Idx(Geschichte& g) {
    if (!g.gueltig) Fehler(fehler::ObjektGeloescht);
    if (g.alt) {
        g.idx = Index{};
        Bauer b{g.idx, g.typ == Geschichte::Typ::Haupt, *this};
        b.Bloecke(g.wurzel, {}, 0);
        g.alt = false;
    }
    return g.idx;
}

void Kern::Veraltet(Geschichte& g) {
    g.alt = true;
    if (g.typ == Geschichte::Typ::Kommentar && kommentarTeil) kommentarTeil->geaendert = true;
    if (g.typ != Geschichte::Typ::Kommentar && haupt) haupt->geaendert = true;
    if (g.typ == Geschichte::Typ::Textfeld) {
        Gespiegelt(g);
        // Positions of the main story do not change, but its shapes live in the same part.
        hauptG->alt = true;
    }
}

std::shared_ptr<Bereich> Kern::NeuerBereich(const std::shared_ptr<Geschichte>& g, int32_t s, int32_t e) {
    auto b = std::make_shared<Bereich>();
    b->k = shared_from_this();
    b->g = g;
    int32_t n = Idx(*g).Gesamt();
    b->s = std::clamp(std::min(s, e), 0, n);
    b->e = std::clamp(std::max(s, e), 0, n);
    auto& liste = g->bereiche;
    liste.erase(std::remove_if(liste.begin(), liste.end(), [](const auto& w) { return w.expired(); }), liste.end());
    liste.push_back(b);
    return b;
}

void Kern::NachEinfuegen(Geschichte& g, int32_t p, int32_t n) {
    if (n == 0) return;
    for (auto& w : g.bereiche) {
        auto b = w.lock();
        if (!b) continue;
        bool leer = b->s == b->e;
        if (b->s >= p) b->s += n;
        if (b->e > p || (leer && b->e == p)) b->e += n;
        if (b->e < b->s) b->e = b->s;
    }
}

void Kern::NachEntfernen(Geschichte& g, const std::vector<std::pair<int32_t, int32_t>>& stuecke) {
    if (stuecke.empty()) return;
    auto abbilden = [&](int32_t x) {
        int32_t weg = 0;
        for (auto [a, b] : stuecke) {
            if (x <= a) break;
            weg += std::min(x, b) - a;
        }
        return x - weg;
    };
    for (auto& w : g.bereiche) {
        auto b = w.lock();
        if (!b) continue;
        b->s = abbilden(b->s);
        b->e = abbilden(b->e);
    }
}

std::shared_ptr<TabellenAnker> Kern::AnkerFuer(const std::shared_ptr<Geschichte>& g, pugi::xml_node tbl) {
    for (auto& w : anker) {
        auto a = w.lock();
        if (a && !a->geloescht && a->tbl == tbl) return a;
    }
    anker.erase(std::remove_if(anker.begin(), anker.end(), [](const auto& w) { return w.expired(); }), anker.end());
    auto a = std::make_shared<TabellenAnker>();
    a->tbl = tbl;
    a->g = g;
    anker.push_back(a);
    return a;
}

const TabInfo& Kern::TabelleVon(const TabellenAnker& a) {
    if (a.geloescht) Fehler(fehler::ObjektGeloescht);
    const Index& x = Idx(*a.g);
    auto it = x.tabelleNach.find(a.tbl.internal_object());
    if (it == x.tabelleNach.end()) Fehler(fehler::ObjektGeloescht);
    return x.tabellen[static_cast<size_t>(it->second)];
}

int32_t Kern::VmlSchluessel(pugi::xml_node n) {
    auto it = vmlSchluessel.find(n.internal_object());
    if (it != vmlSchluessel.end()) return it->second;
    int32_t s = naechsterVml--;
    vmlSchluessel[n.internal_object()] = s;
    return s;
}

namespace {
bool Innerhalb(pugi::xml_node n, pugi::xml_node wurzel) {
    for (; n; n = n.parent())
        if (n == wurzel) return true;
    return false;
}
}  // namespace

void Kern::Entferne(pugi::xml_node n) {
    if (!n) return;
    for (auto& w : anker) {
        auto a = w.lock();
        if (a && !a->geloescht && Innerhalb(a->tbl, n)) a->geloescht = true;
    }
    for (auto& [id, g] : textfeldG) {
        if (g->gueltig && Innerhalb(g->wurzel, n)) g->gueltig = false;
    }
    for (auto it = kommentarG.begin(); it != kommentarG.end();) {
        if (Innerhalb(it->second->wurzel, n)) {
            it->second->gueltig = false;
            it = kommentarG.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = vmlSchluessel.begin(); it != vmlSchluessel.end();) {
        if (Innerhalb(pugi::xml_node(it->first), n))
            it = vmlSchluessel.erase(it);
        else
            ++it;
    }
    n.parent().remove_child(n);
}

pugi::xml_node Kern::KommentarKnoten(const std::string& id) {
    if (!kommentarTeil) return {};
    for (auto c = kommentarTeil->doc.document_element().child("w:comment"); c; c = c.next_sibling("w:comment"))
        if (id == c.attribute("w:id").value()) return c;
    return {};
}

std::shared_ptr<Geschichte> Kern::KommentarGeschichte(const std::string& id) {
    auto it = kommentarG.find(id);
    if (it != kommentarG.end() && it->second->gueltig) return it->second;
    auto knoten = KommentarKnoten(id);
    if (!knoten) Fehler(fehler::ObjektGeloescht);
    auto g = std::make_shared<Geschichte>();
    g->typ = Geschichte::Typ::Kommentar;
    g->wurzel = knoten;
    g->kommentarId = id;
    kommentarG[id] = g;
    return g;
}

std::shared_ptr<Geschichte> Kern::TextfeldGeschichte(int32_t formId) {
    auto it = textfeldG.find(formId);
    if (it != textfeldG.end() && it->second->gueltig) return it->second;
    FormKnoten f = Form(formId);
    pugi::xml_node haupt_, spiegel_;
    if (f.spPr) {
        haupt_ = f.spPr.parent().child("wps:txbx").child("w:txbxContent");
    }
    if (f.vml) {
        auto t = f.vml.child("v:textbox").child("w:txbxContent");
        if (!haupt_)
            haupt_ = t;
        else
            spiegel_ = t;
    }
    if (!haupt_) Fehler(fehler::ElementFehlt);
    auto g = std::make_shared<Geschichte>();
    g->typ = Geschichte::Typ::Textfeld;
    g->wurzel = haupt_;
    g->spiegel = spiegel_;
    g->formId = formId;
    textfeldG[formId] = g;
    return g;
}

std::string Kern::Text(Geschichte& g, int32_t a, int32_t b) {
    const Index& x = Idx(g);
    std::u16string t;
    a = std::clamp(a, 0, x.Gesamt());
    b = std::clamp(b, a, x.Gesamt());
    for (int32_t i = a; i < b; ++i) {
        const Einheit& u = x.e[static_cast<size_t>(i)];
        switch (u.art) {
            case Art::Zeichen:
            case Art::Tab:
            case Art::Umbruch:
                t += u.z;
                break;
            case Art::Absatz:
                t += u'\r';
                break;
            case Art::Zelle:
            case Art::Zeile:
                t += u"\r\a";
                break;
        }
    }
    return U8(t);
}

}  // namespace flavo::word::detail
