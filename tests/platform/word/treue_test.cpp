// Fidelity: foreign documents open, save unchanged part for part, and after our edits open again
// in this layer and in LibreOffice. Damaged files are refused and a failing save leaves the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "platform/word/Word.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"
#include "dokumente.h"
#include "testsupport.h"
#include "zipeintraege.h"

using namespace flavo;
using namespace flavo::word;
using flavo::test::Eintraege;
using flavo::test::ZipLesen;
using flavo::test::ZipSchreiben;
namespace fs = std::filesystem;

namespace {

// Office refuses or repairs small files with ZIP64 records.
bool OhneZip64(const fs::path& p) {
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    if (!za) return false;
    bool ohne = true;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        ohne = ohne && zip_file_extra_fields_count_by_id(za, static_cast<zip_uint64_t>(i), 0x0001, ZIP_FL_CENTRAL | ZIP_FL_LOCAL) == 0;
    zip_close(za);
    return ohne;
}

std::map<std::string, std::string> AlsKarte(const Eintraege& e) { return {e.begin(), e.end()}; }

// LibreOffice converts the files in one run, with a profile of its own in `ordner`.
bool Soffice(const fs::path& ordner, const std::string& ziel, const std::vector<fs::path>& dateien, const fs::path& aus) {
    std::string befehl = "timeout 300 soffice --headless --norestore -env:UserInstallation=file://" + (ordner / "lo-profil").string() +
                         " --convert-to " + ziel + " --outdir " + aus.string();
    for (const auto& d : dateien) befehl += " " + d.string();
    befehl += " >" + (ordner / "soffice.log").string() + " 2>&1";
    return std::system(befehl.c_str()) == 0;
}

// LibreOffice's text export of each file; a failed conversion is a test failure (and no texts).
std::map<fs::path, std::string> LibreOfficeTexte(const fs::path& ordner, const std::vector<fs::path>& dateien) {
    const fs::path aus = ordner / "txt";
    fs::create_directories(aus);
    std::map<fs::path, std::string> r;
    if (!Soffice(ordner, "txt:Text", dateien, aus)) {
        ADD_FAILURE() << test::DateiLesen(ordner / "soffice.log");
        return r;
    }
    for (const auto& d : dateien) r[d] = test::DateiLesen(aus / (d.stem().string() + ".txt"));
    return r;
}

// Paragraphs "Absatz 0" to "Absatz n-1".
std::string Absaetze(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "<w:p><w:r><w:t>Absatz " + std::to_string(i) + "</w:t></w:r></w:p>";
    return text;
}

const std::set<std::string> BEARBEITET = {"word/document.xml", "word/comments.xml", "[Content_Types].xml",
                                          "word/_rels/document.xml.rels"};

// What the fidelity test adds: a table with texts at the end, a comment over a cell, a text box.
void Bearbeiten(Document& d) {
    Range r = d.Content();
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    Table t = d.Tables().Add(r, 2, 3);
    for (int32_t z = 1; z <= 2; ++z)
        for (int32_t s = 1; s <= 3; ++s) t.Cell(z, s).Range().InsertAfter("Flavo-Zelle-" + std::to_string(z) + "-" + std::to_string(s));
    d.Comments().Add(t.Cell(1, 3).Range(), "Prüfmarke");
    Shape k = d.Shapes().AddTextbox(msoTextOrientationHorizontal, 70, 700, 300, 40);
    k.SetName("Prüfkasten");
    k.TextFrame().TextRange().InsertAfter("Kasten-Text");
}

void Pruefen(Document& d, int32_t tabellenVorher) {
    ASSERT_EQ(d.Tables().Count(), tabellenVorher + 1);
    Table t = d.Tables().Item(d.Tables().Count());
    EXPECT_EQ(t.Cell(2, 2).Range().Text(), "Flavo-Zelle-2-2\r\a");
    ASSERT_EQ(t.Cell(1, 3).Range().Comments().Count(), 1);
    EXPECT_EQ(t.Cell(1, 3).Range().Comments().Item(1).Range().Text(), "Prüfmarke");
    bool kasten = false;
    for (const Shape& s : d.Shapes())
        if (s.Name() == "Prüfkasten") kasten = s.TextFrame().TextRange().Text() == "Kasten-Text\r";
    EXPECT_TRUE(kasten);
}

// Unchanged save, then edit, save, reopen; every part the edit did not touch stays byte-identical.
void Rundreise(const fs::path& quelle, const fs::path& ordner, const std::string& name, std::vector<fs::path>& bearbeitete) {
    SCOPED_TRACE(name);
    auto original = ZipLesen(quelle);
    ASSERT_FALSE(original.empty());
    auto d = Document::Open(quelle);
    int32_t tabellen = d->Tables().Count();
    std::string text = d->Content().Text();
    fs::path gleich = ordner / ("gleich-" + name);
    d->SaveAs(gleich);
    EXPECT_EQ(ZipLesen(gleich), original);  // every part, in the same order
    EXPECT_TRUE(OhneZip64(gleich));

    Bearbeiten(*d);
    fs::path neu = ordner / ("neu-" + name);
    d->SaveAs(neu);
    auto danach = AlsKarte(ZipLesen(neu));
    EXPECT_TRUE(OhneZip64(neu));
    for (const auto& [teil, daten] : original) {
        if (BEARBEITET.count(teil)) continue;
        ASSERT_TRUE(danach.count(teil)) << teil;
        EXPECT_EQ(danach[teil], daten) << teil;
    }
    auto wieder = Document::Open(neu);
    Pruefen(*wieder, tabellen);
    EXPECT_EQ(wieder->Content().Text().substr(0, text.size() - 1), text.substr(0, text.size() - 1));
    bearbeitete.push_back(neu);
}

void LibreOfficeLiest(const fs::path& ordner, const std::vector<fs::path>& dateien) {
    fs::path aus = ordner / "txt";
    fs::create_directories(aus);
    ASSERT_TRUE(Soffice(ordner, "txt:Text", dateien, aus)) << test::DateiLesen(ordner / "soffice.log");
    for (const auto& d : dateien) {
        SCOPED_TRACE(d.filename().string());
        std::string txt = test::DateiLesen(aus / (d.stem().string() + ".txt"));
        for (const char* zelle : {"Flavo-Zelle-1-1", "Flavo-Zelle-1-3", "Flavo-Zelle-2-2"})
            EXPECT_NE(txt.find(zelle), std::string::npos) << zelle;
    }
}

std::vector<fs::path> Fremde() {
    std::vector<fs::path> r;
    for (const auto& e : fs::directory_iterator(test::Fixtures() / "foreign-docx"))
        if (e.path().extension() == ".docx") r.push_back(e.path());
    std::sort(r.begin(), r.end());
    return r;
}

constexpr auto Nummer = &test::Fehlernummer;

}  // namespace

TEST(Treue, FremdeDokumenteUnveraendertUndBearbeitetUndLibreOfficeLiestSie) {
    FLAVO_BRAUCHT_FIXTURES();
    auto ordner = test::Scratch();
    auto fremde = Fremde();
    ASSERT_GE(fremde.size(), 10u);
    std::vector<fs::path> bearbeitete;
    for (const auto& f : fremde) Rundreise(f, ordner, f.filename().string(), bearbeitete);
    LibreOfficeLiest(ordner, bearbeitete);
}

TEST(Treue, EinVonLibreOfficeGeschriebenesDokument) {
    auto ordner = test::Scratch();
    auto d = Document::Neu();
    d->Content().InsertAfter("Rechnung Nr. 1\rZwischen\tzwei Tabs");
    Range ende = d->Content();
    ende.Collapse(wdCollapseEnd);
    Table t = d->Tables().Add(ende, 2, 2);
    t.Cell(1, 1).Range().InsertAfter("alt");
    d->Comments().Add(t.Cell(1, 1).Range(), "wynStart");
    fs::path eigen = ordner / "eigen.docx";
    d->SaveAs(eigen);
    fs::path lo = ordner / "lo";
    fs::create_directories(lo);
    ASSERT_TRUE(Soffice(ordner, "docx:\"MS Word 2007 XML\"", {eigen}, lo)) << test::DateiLesen(ordner / "soffice.log");
    fs::path loDatei = lo / "eigen.docx";
    ASSERT_TRUE(fs::exists(loDatei));
    {
        auto l = Document::Open(loDatei);
        ASSERT_EQ(l->Tables().Count(), 1);
        EXPECT_EQ(l->Tables().Item(1).Cell(1, 1).Range().Text(), "alt\r\a");
        ASSERT_EQ(l->Comments().Count(), 1);
        EXPECT_EQ(l->Comments().Item(1).Range().Text(), "wynStart");
    }
    std::vector<fs::path> bearbeitete;
    Rundreise(loDatei, ordner, "lo.docx", bearbeitete);
    LibreOfficeLiest(ordner, bearbeitete);
}

TEST(Treue, BeschaedigteDateienWerdenAbgelehntUndBleibenWieSie) {
    FLAVO_BRAUCHT_FIXTURES();
    auto ordner = test::Scratch();
    auto gut = ZipLesen(test::Fixtures() / "foreign-docx" / "test.docx");
    std::string roh = test::DateiLesen(test::Fixtures() / "foreign-docx" / "test.docx");
    auto ohne = [&](const std::string& teil) {
        Eintraege r;
        for (const auto& e : gut)
            if (e.first != teil) r.push_back(e);
        return r;
    };
    auto mit = [&](const std::string& teil, const std::string& daten) {
        Eintraege r = gut;
        bool da = false;
        for (auto& e : r)
            if (e.first == teil) {
                e.second = daten;
                da = true;
            }
        if (!da) r.push_back({teil, daten});
        return r;
    };
    struct Fall {
        const char* name;
        std::function<void(const fs::path&)> machen;
        int32_t nummer;
        const char* grund = "";  // in German, in the message (the archive library's own text only after it)
    } faelle[] = {
        {"abgeschnitten", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << roh.substr(0, roh.size() / 2); },
         word::fehler::DateiBeschaedigt, "ist kein ZIP-Archiv"},
        {"abgeschnittenes Inhaltsverzeichnis",
         [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << roh.substr(0, roh.size() - 30) + roh.substr(roh.size() - 22); },
         word::fehler::DateiBeschaedigt, "widerspricht"},
        {"kein Zip", [&](const fs::path& p) { std::ofstream(p) << "Dies ist kein Dokument."; }, word::fehler::DateiBeschaedigt,
         "ist kein ZIP-Archiv (Not a zip archive)"},
        {"leer", [&](const fs::path& p) { std::ofstream(p) << ""; }, word::fehler::DateiBeschaedigt},
        {"ohne Haupttext", [&](const fs::path& p) { ZipSchreiben(p, ohne("word/document.xml")); }, word::fehler::DateiBeschaedigt},
        {"fehlerhaftes XML", [&](const fs::path& p) { ZipSchreiben(p, mit("word/document.xml", "<w:document><w:body><w:p>")); },
         word::fehler::DateiBeschaedigt},
        {"fehlerhafte Kommentare",
         [&](const fs::path& p) {
             // A comments part the main part refers to, cut off in the middle.
             Eintraege e = mit("word/comments.xml", "<w:comments><w:comment");
             for (auto& x : e)
                 if (x.first == "word/_rels/document.xml.rels")
                     x.second.insert(x.second.find("</Relationships>"),
                                     "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                     "relationships/comments\" Target=\"comments.xml\"/>");
             ZipSchreiben(p, e);
         },
         word::fehler::DateiBeschaedigt},
        {"Zip-Bombe", [&](const fs::path& p) { ZipSchreiben(p, mit("word/media/bombe.bin", std::string(80u << 20, '\0'))); },
         word::fehler::DateiBeschaedigt},
        {"Zip-Bombe mit falscher Größe",
         [&](const fs::path& p) {
             // The main part inflates to 80 MB while its headers claim 2 kB: reading stops at the bound.
             std::string xml = AlsKarte(gut)["word/document.xml"];
             xml.insert(xml.find("<w:body>") + 8, std::string(80u << 20, ' '));
             ZipSchreiben(p, mit("word/document.xml", xml));
             std::string z = test::DateiLesen(p);
             auto setzen = [&](size_t stelle, uint32_t wert) {
                 for (int i = 0; i < 4; ++i) z[stelle + static_cast<size_t>(i)] = static_cast<char>((wert >> (8 * i)) & 0xFF);
             };
             const std::string name = "word/document.xml";
             for (size_t i = 0; i + 46 < z.size(); ++i) {
                 if (z.compare(i, 4, "PK\x03\x04") == 0 && z.compare(i + 30, name.size(), name) == 0) setzen(i + 22, 2048);
                 if (z.compare(i, 4, "PK\x01\x02") == 0 && z.compare(i + 46, name.size(), name) == 0) setzen(i + 24, 2048);
             }
             std::ofstream(p, std::ios::binary) << z;
         },
         word::fehler::DateiBeschaedigt},
        {"fehlt", [&](const fs::path&) {}, flavo::fehler::DateiNichtGefunden},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.name);
        fs::path p = ordner / (std::string(f.name) + ".docx");
        f.machen(p);
        std::string vorher = fs::exists(p) ? test::DateiLesen(p) : "";
        if (std::string(f.name).rfind("Zip-Bombe", 0) == 0) {
            EXPECT_LT(fs::file_size(p), 1u << 20);  // small on disk, 80 MB inflated
        }
        std::string text;
        try {
            Document::Open(p);
            ADD_FAILURE() << "geöffnet";
        } catch (const Laufzeitfehler& e) {
            EXPECT_EQ(e.Nummer(), f.nummer);
            text = e.Beschreibung();
        }
        EXPECT_NE(text.find(p.filename().string()), std::string::npos) << text;  // the message names the file
        EXPECT_NE(text.find(f.grund), std::string::npos) << text;
        if (fs::exists(p)) {
            EXPECT_EQ(test::DateiLesen(p), vorher);
        }
    }
}

TEST(Treue, EinSpeichernDasMittendrinScheitertLaesstDasOriginal) {
    FLAVO_BRAUCHT_FIXTURES();
    auto ordner = test::Scratch();
    fs::path p = ordner / "dokument.docx";
    fs::copy_file(test::Fixtures() / "foreign-docx" / "having-images.docx", p);
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);  // the fixtures are read-only
    std::string vorher = test::DateiLesen(p);
    auto d = Document::Open(p);
    Bearbeiten(*d);

    // The file system refuses the bytes after the first few kilobytes.
    struct rlimit alt;
    getrlimit(RLIMIT_FSIZE, &alt);
    auto altesSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit eng = alt;
    eng.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &eng);
    int32_t nummer = Nummer([&] { d->Save(); });
    setrlimit(RLIMIT_FSIZE, &alt);
    signal(SIGXFSZ, altesSignal);
    EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
    EXPECT_EQ(test::DateiLesen(p), vorher);
    // Nothing but the document and its lock while it is open.
    for (const auto& e : fs::directory_iterator(ordner))
        EXPECT_TRUE(e.path().filename() == "dokument.docx" || e.path().filename() == ".~lock.dokument.docx#") << e.path();

    if (geteuid() != 0) {
        // A folder without write permission.
        fs::permissions(ordner, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(Nummer([&] { d->Save(); }), flavo::fehler::PfadZugriff);
        fs::permissions(ordner, fs::perms::owner_all);
        EXPECT_EQ(test::DateiLesen(p), vorher);
    }
    // The document is still whole and saves once the disk takes it.
    d->Save();
    Pruefen(*Document::Open(p), 0);
}

// Tables as other programs write them: cells spanning grid columns, vertical merges, a nested table.
TEST(Treue, FremdeTabellenMitVerbundenenZellenUndVerschachtelung) {
    auto ordner = test::Scratch();
    auto d = Document::Neu();
    fs::path p = ordner / "vorlage.docx";
    d->SaveAs(p);
    auto e = ZipLesen(p);
    const std::string zelle = "<w:tc><w:tcPr>%</w:tcPr><w:p><w:r><w:t>$</w:t></w:r></w:p></w:tc>";
    auto tc = [&](const std::string& pr, const std::string& text) {
        std::string z = zelle;
        z.replace(z.find('%'), 1, pr);
        z.replace(z.find('$'), 1, text);
        return z;
    };
    std::string innen = "<w:tbl><w:tblGrid><w:gridCol w:w=\"1000\"/></w:tblGrid><w:tr>" + tc("", "innen") + "</w:tr></w:tbl>";
    std::string body =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/>"
        "<w:gridCol w:w=\"2000\"/></w:tblGrid>"
        "<w:tr>" + tc("<w:gridSpan w:val=\"2\"/>", "A") + tc("", "B") + "</w:tr>"
        "<w:tr>" + tc("<w:vMerge w:val=\"restart\"/>", "C") + tc("", "D") +
        "<w:tc><w:p><w:r><w:t>E</w:t></w:r></w:p>" + innen + "<w:p/></w:tc></w:tr>"
        "<w:tr>" + tc("<w:vMerge/>", "") + tc("", "F") + tc("", "G") + "</w:tr></w:tbl><w:p/>";
    for (auto& [name, daten] : e)
        if (name == "word/document.xml") {
            auto a = daten.find("<w:body>") + 8;
            auto b = daten.find("<w:sectPr");
            daten.replace(a, b - a, body);
        }
    ZipSchreiben(p, e);

    auto f = Document::Open(p);
    ASSERT_EQ(f->Tables().Count(), 1);
    Table t = f->Tables().Item(1);
    EXPECT_EQ(t.Rows().Count(), 3);
    EXPECT_EQ(t.Columns().Count(), 3);
    struct Fall {
        int32_t z, s;
        const char* text;  // nullptr: the cell does not exist
    } faelle[] = {{1, 1, "A\r\a"}, {1, 2, "B\r\a"}, {1, 3, nullptr}, {2, 1, "C\r\a"}, {2, 3, "E\rinnen\r\a\r\a\r\a"},
                  {3, 1, nullptr}, {3, 2, "F\r\a"}, {3, 3, "G\r\a"}};
    for (auto& c : faelle) {
        SCOPED_TRACE(std::to_string(c.z) + "," + std::to_string(c.s));
        if (c.text) {
            EXPECT_EQ(t.Cell(c.z, c.s).Range().Text(), c.text);
        } else {
            EXPECT_EQ(Nummer([&] { t.Cell(c.z, c.s); }), word::fehler::ElementFehlt);
        }
    }
    Tables innere = t.Cell(2, 3).Tables();
    ASSERT_EQ(innere.Count(), 1);
    EXPECT_EQ(innere.Item(1).NestingLevel(), 2);
    EXPECT_EQ(innere.Item(1).Cell(1, 1).Range().Text(), "innen\r\a");
    // Editing them works and survives a save.
    t.Cell(3, 2).Range().InsertAfter("+");
    innere.Item(1).Cell(1, 1).Range().InsertAfter("!");
    t.Rows().Add();
    f->Comments().Add(t.Cell(1, 1).Range(), "über zwei Spalten");
    fs::path neu = ordner / "neu.docx";
    f->SaveAs(neu);
    auto g = Document::Open(neu);
    Table u = g->Tables().Item(1);
    EXPECT_EQ(u.Rows().Count(), 4);
    EXPECT_EQ(u.Cell(3, 2).Range().Text(), "F+\r\a");
    EXPECT_EQ(u.Cell(2, 3).Tables().Item(1).Cell(1, 1).Range().Text(), "innen!\r\a");
    EXPECT_EQ(u.Cell(1, 1).Range().Comments().Item(1).Range().Text(), "über zwei Spalten");
    EXPECT_EQ(Nummer([&] { u.Cell(4, 1); }), word::fehler::ElementFehlt);  // the new row continues the merge
    EXPECT_EQ(u.Cell(4, 3).Range().Text(), "\r\a");
}

namespace {

// A new document's package with `body` as the body of its main part and `zusatz` as parts nobody
// refers to.
Eintraege PaketMitRumpf(const fs::path& ordner, const std::string& body, const Eintraege& zusatz = {}) {
    fs::path p = ordner / "neu-vorlage.docx";
    Document::Neu()->SaveAs(p);
    Eintraege e = ZipLesen(p);
    fs::remove(p);
    for (auto& [name, daten] : e)
        if (name == "word/document.xml") {
            auto a = daten.find("<w:body>") + 8;
            daten.replace(a, daten.find("</w:body>") - a, body);
        }
    e.insert(e.end(), zusatz.begin(), zusatz.end());
    return e;
}

// The headers of one entry in the bytes of a zip file, for damaging it on purpose.
struct ZipStellen {
    size_t lokal = std::string::npos, zentral = std::string::npos;
};
ZipStellen Stellen(const std::string& z, const std::string& name) {
    ZipStellen s;
    for (size_t i = 0; i + 46 + name.size() <= z.size(); ++i) {
        if (z.compare(i, 4, "PK\x03\x04") == 0 && z.compare(i + 30, name.size(), name) == 0) s.lokal = i;
        if (z.compare(i, 4, "PK\x01\x02") == 0 && z.compare(i + 46, name.size(), name) == 0) s.zentral = i;
    }
    return s;
}
uint32_t Lesen32(const std::string& z, size_t stelle) {
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(z[stelle + static_cast<size_t>(i)]);
    return w;
}
void Setzen32(std::string& z, size_t stelle, uint32_t wert) {
    for (int i = 0; i < 4; ++i) z[stelle + static_cast<size_t>(i)] = static_cast<char>((wert >> (8 * i)) & 0xFF);
}
// The entry's data as stored (compressed), found through its central directory record.
std::string Gespeichert(const std::string& z, const std::string& name) {
    ZipStellen s = Stellen(z, name);
    if (s.zentral == std::string::npos) return {};
    size_t lokal = Lesen32(z, s.zentral + 42);
    size_t daten = lokal + 30 + (static_cast<unsigned char>(z[lokal + 26]) | static_cast<unsigned char>(z[lokal + 27]) << 8) +
                   (static_cast<unsigned char>(z[lokal + 28]) | static_cast<unsigned char>(z[lokal + 29]) << 8);
    return z.substr(daten, Lesen32(z, s.zentral + 20));
}

// Ways of damaging one entry of a package that a tolerant reader still lists.
enum class Schaden { LokaleGroesse, Pruefsumme, LokaleKennung, Daten, GroesseUeberDasEnde, AndererName, KopfZuLang };
void Beschaedigen(const fs::path& p, const std::string& name, Schaden s) {
    std::string z = test::DateiLesen(p);
    ZipStellen st = Stellen(z, name);
    ASSERT_NE(st.lokal, std::string::npos) << name;
    ASSERT_NE(st.zentral, std::string::npos) << name;
    switch (s) {
        case Schaden::LokaleGroesse:  // the local header disagrees with the central directory
            Setzen32(z, st.lokal + 18, Lesen32(z, st.lokal + 18) + 7);
            Setzen32(z, st.lokal + 22, Lesen32(z, st.lokal + 22) + 1000);
            break;
        case Schaden::Pruefsumme:  // both headers agree on a checksum the data does not have
            Setzen32(z, st.lokal + 14, Lesen32(z, st.lokal + 14) ^ 0x5A5A5A5Au);
            Setzen32(z, st.zentral + 16, Lesen32(z, st.zentral + 16) ^ 0x5A5A5A5Au);
            break;
        case Schaden::LokaleKennung:
            z[st.lokal + 2] = 'X';
            break;
        case Schaden::Daten: {
            size_t daten = st.lokal + 30 + name.size() + (static_cast<unsigned char>(z[st.lokal + 28]) |
                                                          static_cast<unsigned char>(z[st.lokal + 29]) << 8);
            for (size_t i = 0; i < 8; ++i) z[daten + 2 + i] = static_cast<char>(0xFF);
            break;
        }
        case Schaden::AndererName:  // the local header names another part
            z[st.lokal + 30 + name.size() - 1] ^= 0x01;
            break;
        case Schaden::KopfZuLang:  // the local header's name runs past everything after it
            z[st.lokal + 26] = z[st.lokal + 27] = static_cast<char>(0xFF);
            break;
        case Schaden::GroesseUeberDasEnde:  // the data would run past the end of the file
            Setzen32(z, st.zentral + 20, static_cast<uint32_t>(z.size()) * 4);
            Setzen32(z, st.lokal + 18, static_cast<uint32_t>(z.size()) * 4);
            break;
    }
    std::ofstream(p, std::ios::binary | std::ios::trunc) << z;
}

}  // namespace

// The word processor always has a final paragraph mark, also in a body stored without any
// paragraph: every way of inserting works there, and an untouched body is saved as it was.
TEST(Treue, EinRumpfOhneAbsatzNimmtTextUndTabellen) {
    auto ordner = test::Scratch();
    const std::string sect = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    fs::path p = ordner / "ohne-absatz.docx";
    ZipSchreiben(p, PaketMitRumpf(ordner, sect));
    const Eintraege original = ZipLesen(p);
    {
        auto d = Document::Open(p);
        EXPECT_EQ(d->Content().Start(), 0);
        EXPECT_EQ(d->Content().End(), 1);
        EXPECT_EQ(d->Content().Text(), "\r");
        d->SaveAs(ordner / "unberuehrt.docx");
        EXPECT_EQ(ZipLesen(ordner / "unberuehrt.docx"), original);
    }
    struct Fall {
        const char* name;
        std::function<void(Document&)> einfuegen;
        std::string text;
    } faelle[] = {
        {"InsertAfter", [](Document& d) { d.Content().InsertAfter("Rechnung"); }, "Rechnung\r"},
        {"InsertBefore", [](Document& d) { d.Content().InsertBefore("Rechnung"); }, "Rechnung\r"},
        {"InsertParagraphAfter", [](Document& d) { d.Content().InsertParagraphAfter(); }, "\r\r"},
        {"Tables.Add am Ende",
         [](Document& d) {
             Range r = d.Content();
             r.Collapse(wdCollapseEnd);
             d.Tables().Add(r, 1, 1);
         },
         "\r\a\r\a\r"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        auto d = Document::Open(p);
        f.einfuegen(*d);
        EXPECT_EQ(d->Content().Text(), f.text);
    }

    // Text and a table, saved and opened again here and in LibreOffice.
    fs::path bearbeitet = ordner / "bearbeitet.docx";
    {
        auto d = Document::Open(p);
        d->Content().InsertAfter("Flavo-Rumpftext");
        Range r = d->Content();
        r.Collapse(wdCollapseEnd);
        r.InsertParagraphAfter();
        r.Collapse(wdCollapseEnd);
        d->Tables().Add(r, 2, 2).Cell(2, 2).Range().InsertAfter("Flavo-Rumpfzelle");
        d->SaveAs(bearbeitet);
    }
    std::string xml = AlsKarte(ZipLesen(bearbeitet))["word/document.xml"];
    EXPECT_LT(xml.find("Flavo-Rumpftext"), xml.find("<w:sectPr"));  // the section properties stay last
    auto wieder = Document::Open(bearbeitet);
    ASSERT_EQ(wieder->Tables().Count(), 1);
    EXPECT_EQ(wieder->Tables().Item(1).Cell(2, 2).Range().Text(), "Flavo-Rumpfzelle\r\a");
    EXPECT_EQ(wieder->Content().Text().substr(0, 16), "Flavo-Rumpftext\r");
    fs::path aus = ordner / "txt";
    fs::create_directories(aus);
    ASSERT_TRUE(Soffice(ordner, "txt:Text", {bearbeitet}, aus)) << test::DateiLesen(ordner / "soffice.log");
    std::string txt = test::DateiLesen(aus / "bearbeitet.txt");
    EXPECT_NE(txt.find("Flavo-Rumpftext"), std::string::npos) << txt;
    EXPECT_NE(txt.find("Flavo-Rumpfzelle"), std::string::npos) << txt;
}

// As other readers do, the central directory is the truth: a damaged part nobody reads does not
// keep the document from opening and saving, and is copied through as it was stored, also where
// its sizes run past its data. One whose bytes cannot be found keeps the save from happening,
// naming the part.
TEST(Treue, EinBeschaedigterUnbenutzterTeilHindertNicht) {
    auto ordner = test::Scratch();
    std::string fuellung;
    for (int i = 0; i < 200; ++i) fuellung += "<eintrag nr=\"" + std::to_string(i) + "\">unbenutzt</eintrag>";
    const Eintraege teile = PaketMitRumpf(ordner, "<w:p><w:r><w:t>Vorher</w:t></w:r></w:p><w:sectPr/>",
                                          {{"customXml/item1.xml", "<daten>" + fuellung + "</daten>"},
                                           {"customXml/item2.xml", "<daten>dahinter</daten>"}});
    struct Fall {
        const char* name;
        std::string teil;
        Schaden schaden;
    } faelle[] = {
        {"lokale-groesse", "customXml/item1.xml", Schaden::LokaleGroesse},
        {"pruefsumme", "customXml/item1.xml", Schaden::Pruefsumme},
        {"groesse-ueber-den-naechsten", "customXml/item1.xml", Schaden::GroesseUeberDasEnde},
        {"groesse-ueber-das-ende", "customXml/item2.xml", Schaden::GroesseUeberDasEnde},
    };
    std::vector<fs::path> gespeichert;
    for (const auto& f : faelle) {
        fs::path p = ordner / (std::string(f.name) + ".docx");
        SCOPED_TRACE(p.filename().string());
        ZipSchreiben(p, teile);
        const std::string gespeichertVorher = Gespeichert(test::DateiLesen(p), f.teil);
        ASSERT_FALSE(gespeichertVorher.empty());
        Beschaedigen(p, f.teil, f.schaden);
        {
            auto d = Document::Open(p);
            EXPECT_EQ(d->Content().Text(), "Vorher\r");
            d->Content().InsertAfter(" und nachher");
            d->Save();
            d->SaveAs(ordner / ("unter-" + p.filename().string()));
        }
        for (const fs::path& q : {p, ordner / ("unter-" + p.filename().string())}) {
            auto wieder = Document::Open(q);
            EXPECT_EQ(wieder->Content().Text(), "Vorher und nachher\r");
            EXPECT_EQ(Gespeichert(test::DateiLesen(q), f.teil), gespeichertVorher);
        }
        gespeichert.push_back(p);
    }
    for (const auto& [p, txt] : LibreOfficeTexte(ordner, gespeichert))
        EXPECT_NE(txt.find("Vorher und nachher"), std::string::npos) << p;

    // A local header that says its data start behind the next entry: nothing to copy, the file stays.
    fs::path p = ordner / "ohne-kopf.docx";
    ZipSchreiben(p, teile);
    Beschaedigen(p, "customXml/item1.xml", Schaden::KopfZuLang);
    const std::string vorher = test::DateiLesen(p);
    auto d = Document::Open(p);
    d->Content().InsertAfter(" und nachher");
    try {
        d->Save();
        ADD_FAILURE() << "gespeichert";
    } catch (const Laufzeitfehler& e) {
        EXPECT_EQ(e.Nummer(), flavo::fehler::PfadZugriff);
        EXPECT_NE(e.Beschreibung().find("customXml/item1.xml"), std::string::npos) << e.Beschreibung();
    }
    EXPECT_EQ(test::DateiLesen(p), vorher);
}

// A main document, or a part it refers to, that cannot be read is still refused, naming the
// part, and the file stays as it was.
TEST(Treue, EinUnlesbarerHaupttextWirdAbgelehnt) {
    auto ordner = test::Scratch();
    const std::string text = Absaetze(100);
    const Eintraege teile = PaketMitRumpf(ordner, text + "<w:sectPr/>");
    struct Fall {
        const char* name;
        std::string teil;
        Schaden schaden;
    } faelle[] = {
        {"Prüfsumme", "word/document.xml", Schaden::Pruefsumme},
        {"lokale Kennung", "word/document.xml", Schaden::LokaleKennung},
        {"Daten", "word/document.xml", Schaden::Daten},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        fs::path p = ordner / "kaputt.docx";
        ZipSchreiben(p, teile);
        Beschaedigen(p, f.teil, f.schaden);
        const std::string vorher = test::DateiLesen(p);
        try {
            Document::Open(p);
            ADD_FAILURE() << "geöffnet";
        } catch (const Laufzeitfehler& e) {
            EXPECT_EQ(e.Nummer(), word::fehler::DateiBeschaedigt);
            EXPECT_NE(e.Beschreibung().find(f.teil), std::string::npos) << e.Beschreibung();
            EXPECT_NE(e.Beschreibung().find(p.string()), std::string::npos) << e.Beschreibung();
        }
        EXPECT_EQ(test::DateiLesen(p), vorher);
        for (const auto& e : fs::directory_iterator(ordner)) EXPECT_EQ(e.path().filename(), "kaputt.docx");
    }
}

// A story that ends with a table, stored without the paragraph the word processor keeps after it
// (a body of only a table, a paragraph then a table, an empty text box), gets that paragraph when
// it is measured: text and a table go at the end, the untouched document is saved as it was, and
// LibreOffice reads what was added.
TEST(Treue, EineGeschichteDieMitEinerTabelleEndetNimmtTextUndTabellen) {
    auto ordner = test::Scratch();
    const std::string tabelle =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
        "<w:tr><w:tc><w:p><w:r><w:t>Flavo-Alt</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    const std::string sect = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    // A new document's text box, with both its stories emptied.
    Eintraege kasten;
    {
        auto d = Document::Neu();
        d->Content().InsertAfter("Flavo-Vorn");
        d->Shapes().AddTextbox(msoTextOrientationHorizontal, 70, 100, 200, 40, d->Range(0, 0));
        d->SaveAs(ordner / "kasten.docx");
        kasten = ZipLesen(ordner / "kasten.docx");
        for (auto& [name, xml] : kasten)
            if (name == "word/document.xml")
                for (size_t a; (a = xml.find("<w:txbxContent>")) != std::string::npos;)
                    xml.replace(a, xml.find("</w:txbxContent>", a) + 16 - a, "<w:txbxContent/>");
    }
    struct Fall {
        const char* name;
        Eintraege paket;
        std::string text;  // Content.Text as opened
    } faelle[] = {
        {"nur-tabelle", PaketMitRumpf(ordner, tabelle + sect), "Flavo-Alt\r\a\r\a\r"},
        {"absatz-und-tabelle", PaketMitRumpf(ordner, "<w:p><w:r><w:t>Flavo-Vorn</w:t></w:r></w:p>" + tabelle + sect),
         "Flavo-Vorn\rFlavo-Alt\r\a\r\a\r"},
        {"leeres-textfeld", kasten, "Flavo-Vorn\r"},
    };
    std::vector<fs::path> bearbeitet;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        fs::path p = ordner / (std::string(f.name) + ".docx");
        ZipSchreiben(p, f.paket);
        const Eintraege original = ZipLesen(p);
        auto d = Document::Open(p);
        EXPECT_EQ(d->Content().Text(), f.text);
        d->SaveAs(ordner / "unberuehrt.docx");
        EXPECT_EQ(ZipLesen(ordner / "unberuehrt.docx"), original);
        if (d->Shapes().Count() > 0) {
            Range t = d->Shapes().Item(1).TextFrame().TextRange();
            EXPECT_EQ(t.Text(), "\r");
            t.InsertAfter("Flavo-Kasten");
        }
        d->Content().InsertAfter("Flavo-Danach");
        Range ende = d->Content();
        ende.Collapse(wdCollapseEnd);
        ende.InsertParagraphAfter();
        ende.Collapse(wdCollapseEnd);
        d->Tables().Add(ende, 1, 2).Cell(1, 2).Range().InsertAfter("Flavo-Neuzelle");
        fs::path neu = ordner / ("neu-" + std::string(f.name) + ".docx");
        d->SaveAs(neu);
        auto wieder = Document::Open(neu);
        EXPECT_EQ(wieder->Content().Text(), d->Content().Text());
        EXPECT_EQ(wieder->Tables().Item(wieder->Tables().Count()).Cell(1, 2).Range().Text(), "Flavo-Neuzelle\r\a");
        if (wieder->Shapes().Count() > 0) {
            EXPECT_EQ(wieder->Shapes().Item(1).TextFrame().TextRange().Text(), "Flavo-Kasten\r");
        }
        bearbeitet.push_back(neu);
    }
    for (const auto& [p, txt] : LibreOfficeTexte(ordner, bearbeitet)) {
        SCOPED_TRACE(p.filename().string());
        const bool nurTabelle = p.string().find("nur-tabelle") != std::string::npos;
        const bool textfeld = p.string().find("textfeld") != std::string::npos;
        for (const char* s : {"Flavo-Danach", "Flavo-Neuzelle"}) EXPECT_NE(txt.find(s), std::string::npos) << s << "\n" << txt;
        EXPECT_EQ(txt.find("Flavo-Vorn") != std::string::npos, !nurTabelle) << txt;
        EXPECT_EQ(txt.find("Flavo-Alt") != std::string::npos, !textfeld) << txt;
    }

    // A comment whose text is only a table.
    fs::path k = test::MitKoerper(ordner, R"(<w:p><w:commentRangeStart w:id="0"/><w:r><w:t>Netto</w:t></w:r>)"
                                          R"(<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r></w:p>)");
    Eintraege e = ZipLesen(k);
    for (auto& [name, xml] : e)
        if (name == "word/comments.xml") {
            const size_t a = xml.find(">", xml.find("<w:comment w:id=\"0\"")) + 1;
            xml.replace(a, xml.find("</w:comment>", a) - a, tabelle);
        }
    ZipSchreiben(k, e);
    {
        auto d = Document::Open(k);
        Range r = d->Comments().Item(1).Range();
        EXPECT_EQ(r.Text(), "Flavo-Alt\r\a\r\a");
        r.Collapse(wdCollapseEnd);
        r.InsertAfter("Flavo-Kommentar");
        d->Save();
    }
    EXPECT_EQ(Document::Open(k)->Comments().Item(1).Range().Text(), "Flavo-Alt\r\a\r\aFlavo-Kommentar");
}

// What the log receives from the layer, as "module.procedure: text".
std::vector<std::string> protokoll;
void Mitschreiben(const std::string& modul, const std::string& prozedur) {
    protokoll.push_back(modul + "." + prozedur + ": " + Err().Beschreibung);
}

// A styles part that cannot be read opens as a document with the default styles, logged with the
// part's name; the part is saved back as it was stored.
TEST(Treue, UnlesbareFormatvorlagenGebenDieStandardvorlagen) {
    auto ordner = test::Scratch();
    const std::string text = Absaetze(20);
    const Eintraege teile = PaketMitRumpf(ordner, text + "<w:sectPr/>");
    const std::string stile = "word/styles.xml";
    struct Fall {
        const char* name;
        Schaden schaden;
    } faelle[] = {
        {"gekipptes-byte", Schaden::Daten},
        {"pruefsumme", Schaden::Pruefsumme},
        {"lokale-kennung", Schaden::LokaleKennung},
        {"anderer-name", Schaden::AndererName},
        // Sizes past the end with the data whole: the styles are read from the bytes that are there.
        {"groesse-ueber-das-ende", Schaden::GroesseUeberDasEnde},
        {"groesse-ueber-das-ende-und-gekipptes-byte", Schaden::GroesseUeberDasEnde},
    };
    const Protokollierer vorher = AktuellerProtokollierer();
    SetzeProtokollierer(Mitschreiben);
    std::vector<fs::path> gespeichert;
    for (const auto& f : faelle) {
        fs::path p = ordner / (std::string(f.name) + ".docx");
        SCOPED_TRACE(p.filename().string());
        ZipSchreiben(p, teile);
        const std::string heil = Gespeichert(test::DateiLesen(p), stile);
        Beschaedigen(p, stile, f.schaden);
        const bool auchDaten = std::string(f.name).ends_with("gekipptes-byte");
        if (auchDaten && f.schaden != Schaden::Daten) Beschaedigen(p, stile, Schaden::Daten);
        // The bytes as stored; where the sizes run past the end, the ones that are there.
        std::string gespeichertVorher = Gespeichert(test::DateiLesen(p), stile);
        if (f.schaden == Schaden::GroesseUeberDasEnde) gespeichertVorher = heil;
        if (f.schaden == Schaden::GroesseUeberDasEnde && auchDaten) {
            std::string z = test::DateiLesen(p);
            ZipStellen st = Stellen(z, stile);
            gespeichertVorher = z.substr(st.lokal + 30 + stile.size(), heil.size());
        }
        const bool lesbar = f.schaden == Schaden::GroesseUeberDasEnde && !auchDaten;
        protokoll.clear();
        {
            auto d = Document::Open(p);
            ASSERT_EQ(protokoll.size(), lesbar ? 0u : 1u);
            if (!lesbar) {
                EXPECT_NE(protokoll[0].find(stile), std::string::npos) << protokoll[0];
                EXPECT_NE(protokoll[0].find(p.string()), std::string::npos) << protokoll[0];
            }
            EXPECT_EQ(d->Content().Text().substr(0, 9), "Absatz 0\r");
            d->Content().InsertAfter("Flavo-Neu");
            Range ende = d->Content();
            ende.Collapse(wdCollapseEnd);
            Table t = d->Tables().Add(ende, 1, 1);
            t.Cell(1, 1).Range().InsertAfter("Flavo-Zelle");
            t.Cell(1, 1).Range().SetBold(true);
            EXPECT_EQ(t.Cell(1, 1).Range().Font().Size(), lesbar ? 11.0f : 10.0f);  // the styles' 11 pt, or the default 10
            d->Save();
        }
        auto wieder = Document::Open(p);
        EXPECT_NE(wieder->Content().Text().find("Absatz 19Flavo-Neu\r"), std::string::npos);
        EXPECT_EQ(wieder->Tables().Item(1).Cell(1, 1).Range().Text(), "Flavo-Zelle\r\a");
        EXPECT_EQ(Gespeichert(test::DateiLesen(p), stile), gespeichertVorher);
        gespeichert.push_back(p);
    }
    SetzeProtokollierer(vorher);
    for (const auto& [p, txt] : LibreOfficeTexte(ordner, gespeichert)) {
        EXPECT_NE(txt.find("Absatz 19Flavo-Neu"), std::string::npos) << p;
        EXPECT_NE(txt.find("Flavo-Zelle"), std::string::npos) << p;
    }
}

// A part name outside ASCII that the central directory spells in UTF-8 and the local header in
// code page 437 (as older zip programs wrote it) is the same name.
TEST(Treue, EinNameInCodepage437IstDerselbeName) {
    auto ordner = test::Scratch();
    const std::string utf8 = "word/dokument-\xC3\xBC.xml", cp437 = "word/dokument-\x81.xml";
    Eintraege teile = PaketMitRumpf(ordner, "<w:p><w:r><w:t>Flavo-Text</w:t></w:r></w:p><w:sectPr/>");
    // The main part goes last under its new name, so that only its local header moves the directory.
    std::pair<std::string, std::string> haupt;
    for (auto it = teile.begin(); it != teile.end(); ++it)
        if (it->first == "word/document.xml") {
            haupt = {utf8, it->second};
            teile.erase(it);
            break;
        }
    for (auto& [name, daten] : teile)
        if (name == "_rels/.rels" || name == "[Content_Types].xml")
            daten.replace(daten.find("word/document.xml"), 17, utf8);
    teile.push_back(haupt);
    fs::path p = ordner / "codepage.docx";
    ZipSchreiben(p, teile);
    std::string z = test::DateiLesen(p);
    ZipStellen st = Stellen(z, utf8);
    ASSERT_NE(st.lokal, std::string::npos);
    // The local header: code page 437 without the UTF-8 flag, one byte shorter.
    z.replace(st.lokal + 30, utf8.size(), cp437);
    z[st.lokal + 26] = static_cast<char>(cp437.size());
    z[st.lokal + 7] = static_cast<char>(static_cast<unsigned char>(z[st.lokal + 7]) & ~0x08);
    const size_t ende = z.rfind("PK\x05\x06");
    Setzen32(z, ende + 16, Lesen32(z, ende + 16) - 1);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << z;

    {
        auto d = Document::Open(p);
        EXPECT_EQ(d->Content().Text(), "Flavo-Text\r");
        d->Content().InsertAfter(" und mehr");
        d->Save();
    }
    EXPECT_EQ(Document::Open(p)->Content().Text(), "Flavo-Text und mehr\r");
}

// A main part whose compressed size runs past its data (LibreOffice opens such a file with its text
// intact) is read from the bytes that are there, when they inflate to exactly the size and the
// checksum the directory gives; damaged data besides is still refused.
TEST(Treue, EinHaupttextMitZuGrosserGepackterGroesseWirdGelesen) {
    auto ordner = test::Scratch();
    const std::string text = Absaetze(100);
    const Eintraege teile = PaketMitRumpf(ordner, text + "<w:sectPr/>");
    fs::path p = ordner / "zu-gross.docx";
    ZipSchreiben(p, teile);
    Beschaedigen(p, "word/document.xml", Schaden::GroesseUeberDasEnde);
    {
        auto d = Document::Open(p, {}, true);
        EXPECT_EQ(d->Content().Text().substr(0, 9), "Absatz 0\r");
        EXPECT_NE(d->Content().Text().find("Absatz 99\r"), std::string::npos);
        d->SaveAs(ordner / "unberuehrt.docx");
        EXPECT_EQ(Document::Open(ordner / "unberuehrt.docx")->Content().Text(), d->Content().Text());
    }
    {
        auto d = Document::Open(p);
        d->Content().InsertAfter(" und nachher");
        d->Save();
    }
    EXPECT_NE(Document::Open(p)->Content().Text().find("Absatz 99 und nachher\r"), std::string::npos);
    auto texte = LibreOfficeTexte(ordner, {p, ordner / "unberuehrt.docx"});
    EXPECT_NE(texte[p].find("Absatz 99 und nachher"), std::string::npos);
    EXPECT_NE(texte[ordner / "unberuehrt.docx"].find("Absatz 99"), std::string::npos);

    fs::path q = ordner / "zu-gross-und-kaputt.docx";
    ZipSchreiben(q, teile);
    Beschaedigen(q, "word/document.xml", Schaden::GroesseUeberDasEnde);
    Beschaedigen(q, "word/document.xml", Schaden::Daten);
    const std::string vorher = test::DateiLesen(q);
    EXPECT_EQ(Nummer([&] { Document::Open(q); }), word::fehler::DateiBeschaedigt);
    EXPECT_EQ(test::DateiLesen(q), vorher);
}
