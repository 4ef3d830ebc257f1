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
#include "runtime/Laufzeitfehler.h"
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
    // Any entry whose central or local header carries an extra field with the ZIP64 header ID
    // 0x0001 makes the result false. A file that libzip cannot open also counts as false, so a
    // broken save fails this check too.
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    if (!za) return false;
    bool ohne = true;
    // The loop does not stop at the first hit: once `ohne` is false, the `&&` skips the remaining
    // counts, but the loop still visits every index.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        ohne = ohne && zip_file_extra_fields_count_by_id(za, static_cast<zip_uint64_t>(i), 0x0001, ZIP_FL_CENTRAL | ZIP_FL_LOCAL) == 0;
    zip_close(za);
    return ohne;
}

// ZipLesen yields entries in archive order. The map is only for lookup by part name. If a name
// appears twice, the range constructor keeps the first entry.
std::map<std::string, std::string> AlsKarte(const Eintraege& e) { return {e.begin(), e.end()}; }

// LibreOffice converts the files in one run, with a profile of its own in `ordner`.
bool Soffice(const fs::path& ordner, const std::string& ziel, const std::vector<fs::path>& dateien, const fs::path& aus) {
    // `timeout 300` ends a hanging conversion after 300 seconds, which makes the exit status
    // nonzero. A private UserInstallation keeps the run from using or locking the user's own
    // profile.
    std::string befehl = "timeout 300 soffice --headless --norestore -env:UserInstallation=file://" + (ordner / "lo-profil").string() +
                         " --convert-to " + ziel + " --outdir " + aus.string();
    for (const auto& d : dateien) befehl += " " + d.string();
    // All output goes to soffice.log, which the callers print when the conversion fails.
    befehl += " >" + (ordner / "soffice.log").string() + " 2>&1";
    return std::system(befehl.c_str()) == 0;
}

// These are the parts Bearbeiten may change: the main text, the new comments part, and the content
// types and relationships that register it. Rundreise requires every other part to come back byte
// for byte.
const std::set<std::string> BEARBEITET = {"word/document.xml", "word/comments.xml", "[Content_Types].xml",
                                          "word/_rels/document.xml.rels"};

// What the fidelity test adds: a table with texts at the end, a comment over a cell, a text box.
void Bearbeiten(Document& d) {
    // The range is collapsed to the end twice, once before and once after InsertParagraphAfter.
    // This puts the table in a fresh paragraph after the existing content rather than inside its
    // last paragraph.
    Range r = d.Content();
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    Table t = d.Tables().Add(r, 2, 3);
    for (int32_t z = 1; z <= 2; ++z)
        for (int32_t s = 1; s <= 3; ++s) t.Cell(z, s).Range().InsertAfter("Flavo-Zelle-" + std::to_string(z) + "-" + std::to_string(s));
    // The comment is anchored on cell (1,3). Pruefen looks for it there through the cell range's
    // Comments.
    d.Comments().Add(t.Cell(1, 3).Range(), "Prüfmarke");
    Shape k = d.Shapes().AddTextbox(msoTextOrientationHorizontal, 70, 700, 300, 40);
    k.SetName("Prüfkasten");
    k.TextFrame().TextRange().InsertAfter("Kasten-Text");
}

// `tabellenVorher` is the table count before Bearbeiten. The added table must be the last one, and
// its cell text ends with "\r\a", the paragraph mark followed by the end-of-cell mark.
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
    // An empty entry list means the source could not be read as a package. Nothing after that
    // would be meaningful, hence ASSERT rather than EXPECT.
    auto original = ZipLesen(quelle);
    ASSERT_FALSE(original.empty());
    auto d = Document::Open(quelle);
    int32_t tabellen = d->Tables().Count();
    std::string text = d->Content().Text();
    fs::path gleich = ordner / ("gleich-" + name);
    // An unchanged SaveAs must reproduce the package exactly, including entry order. Any part the
    // layer rewrote without cause would show up here.
    d->SaveAs(gleich);
    EXPECT_EQ(ZipLesen(gleich), original);  // every part, in the same order
    EXPECT_TRUE(OhneZip64(gleich));

    Bearbeiten(*d);
    fs::path neu = ordner / ("neu-" + name);
    d->SaveAs(neu);
    auto danach = AlsKarte(ZipLesen(neu));
    EXPECT_TRUE(OhneZip64(neu));
    // Each original part outside BEARBEITET must still exist after the edited save and keep
    // identical bytes. A missing part stops the loop through ASSERT.
    for (const auto& [teil, daten] : original) {
        if (BEARBEITET.count(teil)) continue;
        ASSERT_TRUE(danach.count(teil)) << teil;
        EXPECT_EQ(danach[teil], daten) << teil;
    }
    auto wieder = Document::Open(neu);
    Pruefen(*wieder, tabellen);
    // Both texts lose their last character before comparing. The old text, minus its final
    // paragraph mark, must then still be the start of the reopened text, because the edit only
    // appends after it.
    EXPECT_EQ(wieder->Content().Text().substr(0, text.size() - 1), text.substr(0, text.size() - 1));
    bearbeitete.push_back(neu);
}

void LibreOfficeLiest(const fs::path& ordner, const std::vector<fs::path>& dateien) {
    fs::path aus = ordner / "txt";
    fs::create_directories(aus);
    // One LibreOffice run converts every edited file. On failure its log is printed as the
    // message.
    ASSERT_TRUE(Soffice(ordner, "txt:Text", dateien, aus)) << test::DateiLesen(ordner / "soffice.log");
    for (const auto& d : dateien) {
        SCOPED_TRACE(d.filename().string());
        // LibreOffice names each output after the input's stem. For example, neu-x.docx becomes
        // txt/neu-x.txt.
        std::string txt = test::DateiLesen(aus / (d.stem().string() + ".txt"));
        for (const char* zelle : {"Flavo-Zelle-1-1", "Flavo-Zelle-1-3", "Flavo-Zelle-2-2"})
            EXPECT_NE(txt.find(zelle), std::string::npos) << zelle;
    }
}

// Only .docx files from the fixture folder are taken. They are sorted so the round trips and their
// traces come in a stable order.
std::vector<fs::path> Fremde() {
    std::vector<fs::path> r;
    for (const auto& e : fs::directory_iterator(test::Fixtures() / "foreign-docx"))
        if (e.path().extension() == ".docx") r.push_back(e.path());
    std::sort(r.begin(), r.end());
    return r;
}

// Nummer takes a callable and yields an error number, which the tests compare against the fehler
// constants.
constexpr auto Nummer = &test::Fehlernummer;

}  // namespace

TEST(Treue, FremdeDokumenteUnveraendertUndBearbeitetUndLibreOfficeLiestSie) {
    FLAVO_BRAUCHT_FIXTURES();
    auto ordner = test::Scratch();
    auto fremde = Fremde();
    // A minimum of ten fixtures keeps an incomplete fixture folder from passing with too few
    // documents.
    ASSERT_GE(fremde.size(), 10u);
    std::vector<fs::path> bearbeitete;
    // Every fixture goes through the round trip first. LibreOffice then reads all edited files in
    // a single run.
    for (const auto& f : fremde) Rundreise(f, ordner, f.filename().string(), bearbeitete);
    LibreOfficeLiest(ordner, bearbeitete);
}

TEST(Treue, EinVonLibreOfficeGeschriebenesDokument) {
    auto ordner = test::Scratch();
    auto d = Document::Neu();
    // "\r" starts a second paragraph and "\t" is a tab character, so the LibreOffice copy must
    // carry both structures back.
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
    // The filter name is quoted because it contains spaces, so the shell passes it as one
    // argument.
    ASSERT_TRUE(Soffice(ordner, "docx:\"MS Word 2007 XML\"", {eigen}, lo)) << test::DateiLesen(ordner / "soffice.log");
    fs::path loDatei = lo / "eigen.docx";
    ASSERT_TRUE(fs::exists(loDatei));
    {
        auto l = Document::Open(loDatei);
        // Before the round trip, the file LibreOffice wrote must already show the table, the cell
        // text and the comment as this layer wrote them.
        ASSERT_EQ(l->Tables().Count(), 1);
        EXPECT_EQ(l->Tables().Item(1).Cell(1, 1).Range().Text(), "alt\r\a");
        ASSERT_EQ(l->Comments().Count(), 1);
        EXPECT_EQ(l->Comments().Item(1).Range().Text(), "wynStart");
    }
    std::vector<fs::path> bearbeitete;
    // The LibreOffice-written file then goes through the same unchanged-save, edit and
    // LibreOffice-read checks as the foreign fixtures.
    Rundreise(loDatei, ordner, "lo.docx", bearbeitete);
    LibreOfficeLiest(ordner, bearbeitete);
}

TEST(Treue, BeschaedigteDateienWerdenAbgelehntUndBleibenWieSie) {
    FLAVO_BRAUCHT_FIXTURES();
    auto ordner = test::Scratch();
    // `gut` holds the entries of a known-good package, and `roh` its raw bytes. The cases below
    // derive each damaged file from one of the two.
    auto gut = ZipLesen(test::Fixtures() / "foreign-docx" / "test.docx");
    std::string roh = test::DateiLesen(test::Fixtures() / "foreign-docx" / "test.docx");
    // Returns the package without the named part. The other entries keep their order.
    auto ohne = [&](const std::string& teil) {
        Eintraege r;
        for (const auto& e : gut)
            if (e.first != teil) r.push_back(e);
        return r;
    };
    // Replaces the named part's data, or appends the part at the end if the package lacks it.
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
             // The relationship is added before the closing tag so that the main part refers to
             // the truncated comments. A broken part nobody refers to is tolerated, as
             // EinBeschaedigterUnbenutzterTeilHindertNicht shows.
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
             // The +8 skips the eight characters of "<w:body>". 80u << 20 spaces make 80 MiB,
             // which compress to a small file.
             xml.insert(xml.find("<w:body>") + 8, std::string(80u << 20, ' '));
             ZipSchreiben(p, mit("word/document.xml", xml));
             std::string z = test::DateiLesen(p);
             // Writes a 32-bit value least significant byte first, as ZIP headers store it.
             auto setzen = [&](size_t stelle, uint32_t wert) {
                 for (int i = 0; i < 4; ++i) z[stelle + static_cast<size_t>(i)] = static_cast<char>((wert >> (8 * i)) & 0xFF);
             };
             const std::string name = "word/document.xml";
             // Local headers (PK\3\4) hold the uncompressed size at offset 22, central records
             // (PK\1\2) at offset 24. Both are patched to 2048, so a reader that trusts them would
             // allocate 2 kB for 80 MiB.
             for (size_t i = 0; i + 46 < z.size(); ++i) {
                 if (z.compare(i, 4, "PK\x03\x04") == 0 && z.compare(i + 30, name.size(), name) == 0) setzen(i + 22, 2048);
                 if (z.compare(i, 4, "PK\x01\x02") == 0 && z.compare(i + 46, name.size(), name) == 0) setzen(i + 24, 2048);
             }
             // The patched bytes overwrite the file ZipSchreiben wrote, so the entry's data stays
             // unchanged and only its claimed size is false.
             std::ofstream(p, std::ios::binary) << z;
         },
         word::fehler::DateiBeschaedigt},
        {"fehlt", [&](const fs::path&) {}, flavo::fehler::DateiNichtGefunden},
    };
    // For each case the file is built, its bytes are recorded, and opening must throw a
    // Laufzeitfehler. It must carry the expected number and a message naming the file, and leave
    // the file unchanged.
    for (auto& f : faelle) {
        SCOPED_TRACE(f.name);
        fs::path p = ordner / (std::string(f.name) + ".docx");
        f.machen(p);
        // The "fehlt" case creates no file, so there are no bytes to compare later. The check
        // after the error is skipped for it.
        std::string vorher = fs::exists(p) ? test::DateiLesen(p) : "";
        // `rfind(x, 0) == 0` is a prefix test, selecting both Zip-Bombe cases.
        if (std::string(f.name).rfind("Zip-Bombe", 0) == 0) {
            // The limit is 1 << 20 bytes, 1 MiB. A bomb must be small on disk for the test to show
            // that the refusal comes from the inflated size.
            EXPECT_LT(fs::file_size(p), 1u << 20);  // small on disk, 80 MB inflated
        }
        std::string text;
        try {
            // The opened document is discarded. Only whether Open throws matters.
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
    // copy_file keeps the fixture's permissions, so write permission is added to let Save replace
    // the file.
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);  // the fixtures are read-only
    std::string vorher = test::DateiLesen(p);
    auto d = Document::Open(p);
    Bearbeiten(*d);

    // The file system refuses the bytes after the first few kilobytes.
    struct rlimit alt;
    // The old limit and the old SIGXFSZ handler are kept so both can be restored right after the
    // save.
    getrlimit(RLIMIT_FSIZE, &alt);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing the
    // test process.
    auto altesSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit eng = alt;
    // Writes past 4096 bytes fail, which is less than the saved document needs.
    eng.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &eng);
    int32_t nummer = Nummer([&] { d->Save(); });
    // Both are restored before any assertion, so later writes, including the test's own, are not
    // limited.
    setrlimit(RLIMIT_FSIZE, &alt);
    signal(SIGXFSZ, altesSignal);
    EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
    EXPECT_EQ(test::DateiLesen(p), vorher);
    // Nothing but the document and its lock while it is open.
    for (const auto& e : fs::directory_iterator(ordner))
        EXPECT_TRUE(e.path().filename() == "dokument.docx" || e.path().filename() == ".~lock.dokument.docx#") << e.path();

    // The permission case is skipped for root, because root can create files in a folder without
    // write permission.
    if (geteuid() != 0) {
        // A folder without write permission.
        fs::permissions(ordner, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(Nummer([&] { d->Save(); }), flavo::fehler::PfadZugriff);
        // Full permissions come back before the file is read and saved again, and before the
        // scratch folder is cleaned up.
        fs::permissions(ordner, fs::perms::owner_all);
        EXPECT_EQ(test::DateiLesen(p), vorher);
    }
    // The document is still whole and saves once the disk takes it.
    d->Save();
    // The 0 makes Pruefen expect exactly one table, the one Bearbeiten added. The edits must have
    // survived both failed saves.
    Pruefen(*Document::Open(p), 0);
}

// Tables as other programs write them: cells spanning grid columns, vertical merges, a nested table.
TEST(Treue, FremdeTabellenMitVerbundenenZellenUndVerschachtelung) {
    auto ordner = test::Scratch();
    auto d = Document::Neu();
    fs::path p = ordner / "vorlage.docx";
    d->SaveAs(p);
    auto e = ZipLesen(p);
    // `%` marks where the cell properties go and `$` the cell text. `tc` replaces the first
    // occurrence of each.
    const std::string zelle = "<w:tc><w:tcPr>%</w:tcPr><w:p><w:r><w:t>$</w:t></w:r></w:p></w:tc>";
    auto tc = [&](const std::string& pr, const std::string& text) {
        std::string z = zelle;
        z.replace(z.find('%'), 1, pr);
        z.replace(z.find('$'), 1, text);
        return z;
    };
    std::string innen = "<w:tbl><w:tblGrid><w:gridCol w:w=\"1000\"/></w:tblGrid><w:tr>" + tc("", "innen") + "</w:tr></w:tbl>";
    // Row 1 has A spanning two grid columns, then B. Row 2 starts a vertical merge at C, then D,
    // then a cell holding E, the nested table and an empty paragraph. Row 3 continues the merge,
    // then F and G.
    std::string body =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/>"
        "<w:gridCol w:w=\"2000\"/></w:tblGrid>"
        "<w:tr>" + tc("<w:gridSpan w:val=\"2\"/>", "A") + tc("", "B") + "</w:tr>"
        "<w:tr>" + tc("<w:vMerge w:val=\"restart\"/>", "C") + tc("", "D") +
        "<w:tc><w:p><w:r><w:t>E</w:t></w:r></w:p>" + innen + "<w:p/></w:tc></w:tr>"
        "<w:tr>" + tc("<w:vMerge/>", "") + tc("", "F") + tc("", "G") + "</w:tr></w:tbl><w:p/>";
    for (auto& [name, daten] : e)
        if (name == "word/document.xml") {
            // The body's content up to the section properties is replaced, so the template's
            // sectPr stays last.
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
            // Asking for a cell that does not exist must raise ElementFehlt, not return some
            // neighbouring cell.
            EXPECT_EQ(Nummer([&] { t.Cell(c.z, c.s); }), word::fehler::ElementFehlt);
        }
    }
    Tables innere = t.Cell(2, 3).Tables();
    ASSERT_EQ(innere.Count(), 1);
    // A table inside a cell of a top-level table has nesting level 2.
    EXPECT_EQ(innere.Item(1).NestingLevel(), 2);
    EXPECT_EQ(innere.Item(1).Cell(1, 1).Range().Text(), "innen\r\a");
    // Editing them works and survives a save.
    t.Cell(3, 2).Range().InsertAfter("+");
    innere.Item(1).Cell(1, 1).Range().InsertAfter("!");
    // The row added after a row that continues a vertical merge continues the merge as well, which
    // the check on (4,1) below relies on.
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
    // The package starts from a new document saved by this layer. Everything between <w:body> and
    // </w:body>, including the template's sectPr, is replaced by `body`.
    fs::path p = ordner / "neu-vorlage.docx";
    Document::Neu()->SaveAs(p);
    Eintraege e = ZipLesen(p);
    fs::remove(p);
    for (auto& [name, daten] : e)
        if (name == "word/document.xml") {
            auto a = daten.find("<w:body>") + 8;
            daten.replace(a, daten.find("</w:body>") - a, body);
        }
    // Extra parts are appended last and get no relationship from the main part.
    e.insert(e.end(), zusatz.begin(), zusatz.end());
    return e;
}

// The headers of one entry in the bytes of a zip file, for damaging it on purpose.
struct ZipStellen {
    // npos means no header for the name was found.
    size_t lokal = std::string::npos, zentral = std::string::npos;
};
ZipStellen Stellen(const std::string& z, const std::string& name) {
    ZipStellen s;
    // Scans every offset for either signature followed by the name at its fixed offset: 30 in a
    // local header, 46 in a central record. If there are several matches, the last one wins.
    for (size_t i = 0; i + 46 + name.size() <= z.size(); ++i) {
        if (z.compare(i, 4, "PK\x03\x04") == 0 && z.compare(i + 30, name.size(), name) == 0) s.lokal = i;
        if (z.compare(i, 4, "PK\x01\x02") == 0 && z.compare(i + 46, name.size(), name) == 0) s.zentral = i;
    }
    return s;
}
uint32_t Lesen32(const std::string& z, size_t stelle) {
    uint32_t w = 0;
    // Reads four bytes least significant first, so the bytes 01 02 00 00 give 0x201.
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
    // Offset 42 of the central record holds the start of the local header. The data starts after
    // that header's 30 fixed bytes, its name (length at 26) and its extra field (length at 28).
    size_t lokal = Lesen32(z, s.zentral + 42);
    size_t daten = lokal + 30 + (static_cast<unsigned char>(z[lokal + 26]) | static_cast<unsigned char>(z[lokal + 27]) << 8) +
                   (static_cast<unsigned char>(z[lokal + 28]) | static_cast<unsigned char>(z[lokal + 29]) << 8);
    // The length comes from the central record's compressed size at offset 20, so the bytes
    // compared are the data as stored, not as inflated.
    return z.substr(daten, Lesen32(z, s.zentral + 20));
}

// Ways of damaging one entry of a package that a tolerant reader still lists.
enum class Schaden { LokaleGroesse, Pruefsumme, LokaleKennung, Daten, GroesseUeberDasEnde };
// Each kind of damage changes only bytes belonging to the named entry, then rewrites the file in
// place. Both headers must exist or the test stops.
void Beschaedigen(const fs::path& p, const std::string& name, Schaden s) {
    std::string z = test::DateiLesen(p);
    ZipStellen st = Stellen(z, name);
    ASSERT_NE(st.lokal, std::string::npos) << name;
    ASSERT_NE(st.zentral, std::string::npos) << name;
    switch (s) {
        case Schaden::LokaleGroesse:  // the local header disagrees with the central directory
            // The local compressed size (18) grows by 7 and the uncompressed size (22) by 1000,
            // while the central record keeps the true values.
            Setzen32(z, st.lokal + 18, Lesen32(z, st.lokal + 18) + 7);
            Setzen32(z, st.lokal + 22, Lesen32(z, st.lokal + 22) + 1000);
            break;
        case Schaden::Pruefsumme:  // both headers agree on a checksum the data does not have
            // The CRC-32 sits at offset 14 locally and at 16 centrally. XOR with the same mask
            // keeps the two equal but no longer matching the data.
            Setzen32(z, st.lokal + 14, Lesen32(z, st.lokal + 14) ^ 0x5A5A5A5Au);
            Setzen32(z, st.zentral + 16, Lesen32(z, st.zentral + 16) ^ 0x5A5A5A5Au);
            break;
        case Schaden::LokaleKennung:
            // Offset 2 is the third byte of the local signature, so the central record points at a
            // header that no longer reads as PK\3\4.
            z[st.lokal + 2] = 'X';
            break;
        case Schaden::Daten: {
            // The data follows the 30 fixed bytes, the name and the extra field. Eight bytes
            // starting two bytes into the compressed data are set to 0xFF.
            size_t daten = st.lokal + 30 + name.size() + (static_cast<unsigned char>(z[st.lokal + 28]) |
                                                          static_cast<unsigned char>(z[st.lokal + 29]) << 8);
            for (size_t i = 0; i < 8; ++i) z[daten + 2 + i] = static_cast<char>(0xFF);
            break;
        }
        case Schaden::GroesseUeberDasEnde:  // the data would run past the end of the file
            // Both compressed sizes are set to four times the file size. For a 10,000-byte file
            // that claims 40,000 bytes of data.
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
    // The body holds only section properties, with no paragraph at all.
    const std::string sect = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    fs::path p = ordner / "ohne-absatz.docx";
    ZipSchreiben(p, PaketMitRumpf(ordner, sect));
    const Eintraege original = ZipLesen(p);
    {
        auto d = Document::Open(p);
        // The missing paragraph still appears as one paragraph mark: the content runs from 0 to 1.
        EXPECT_EQ(d->Content().Start(), 0);
        EXPECT_EQ(d->Content().End(), 1);
        EXPECT_EQ(d->Content().Text(), "\r");
        d->SaveAs(ordner / "unberuehrt.docx");
        // Only opening and saving, with no edit, must not add the implicit paragraph to the stored
        // body.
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
        // Each case opens the stored file again, so every insertion starts from the paragraph-less
        // body.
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
        // Only cell (2,2) gets text, which LibreOffice must then find in its plain-text output.
        d->Tables().Add(r, 2, 2).Cell(2, 2).Range().InsertAfter("Flavo-Rumpfzelle");
        d->SaveAs(bearbeitet);
    }
    std::string xml = AlsKarte(ZipLesen(bearbeitet))["word/document.xml"];
    // The inserted text must come before sectPr in the stored XML, because section properties have
    // to be the body's last element.
    EXPECT_LT(xml.find("Flavo-Rumpftext"), xml.find("<w:sectPr"));  // the section properties stay last
    auto wieder = Document::Open(bearbeitet);
    ASSERT_EQ(wieder->Tables().Count(), 1);
    EXPECT_EQ(wieder->Tables().Item(1).Cell(2, 2).Range().Text(), "Flavo-Rumpfzelle\r\a");
    // 16 is the length of "Flavo-Rumpftext" (15) plus its paragraph mark.
    EXPECT_EQ(wieder->Content().Text().substr(0, 16), "Flavo-Rumpftext\r");
    fs::path aus = ordner / "txt";
    fs::create_directories(aus);
    ASSERT_TRUE(Soffice(ordner, "txt:Text", {bearbeitet}, aus)) << test::DateiLesen(ordner / "soffice.log");
    std::string txt = test::DateiLesen(aus / "bearbeitet.txt");
    EXPECT_NE(txt.find("Flavo-Rumpftext"), std::string::npos) << txt;
    EXPECT_NE(txt.find("Flavo-Rumpfzelle"), std::string::npos) << txt;
}

// As other readers do, the central directory is the truth: a damaged part nobody reads does not
// keep the document from opening and saving, and is copied through as it was stored.
TEST(Treue, EinBeschaedigterUnbenutzterTeilHindertNicht) {
    auto ordner = test::Scratch();
    std::string fuellung;
    // 200 filler entries give the unreferenced part enough stored bytes for the damage and the
    // byte comparison to work on.
    for (int i = 0; i < 200; ++i) fuellung += "<eintrag nr=\"" + std::to_string(i) + "\">unbenutzt</eintrag>";
    const Eintraege teile = PaketMitRumpf(ordner, "<w:p><w:r><w:t>Vorher</w:t></w:r></w:p><w:sectPr/>",
                                          {{"customXml/item1.xml", "<daten>" + fuellung + "</daten>"}});
    std::vector<fs::path> gespeichert;
    // Only the two kinds of damage a central-directory reader can pass over are used here: a wrong
    // local size and a wrong checksum. Their stored bytes must survive an edit and a Save to the
    // same path.
    for (Schaden s : {Schaden::LokaleGroesse, Schaden::Pruefsumme}) {
        fs::path p = ordner / (s == Schaden::LokaleGroesse ? "lokale-groesse.docx" : "pruefsumme.docx");
        SCOPED_TRACE(p.filename().string());
        ZipSchreiben(p, teile);
        Beschaedigen(p, "customXml/item1.xml", s);
        // The data is compared as stored, so a save that inflated and recompressed the part would
        // be detected even if the text matched.
        const std::string gespeichertVorher = Gespeichert(test::DateiLesen(p), "customXml/item1.xml");
        ASSERT_FALSE(gespeichertVorher.empty());
        {
            auto d = Document::Open(p);
            EXPECT_EQ(d->Content().Text(), "Vorher\r");
            d->Content().InsertAfter(" und nachher");
            d->Save();
        }
        auto wieder = Document::Open(p);
        EXPECT_EQ(wieder->Content().Text(), "Vorher und nachher\r");
        EXPECT_EQ(Gespeichert(test::DateiLesen(p), "customXml/item1.xml"), gespeichertVorher);
        gespeichert.push_back(p);
    }
    fs::path aus = ordner / "txt";
    fs::create_directories(aus);
    // LibreOffice must read both saved files, which also shows that the carried-over damage does
    // not stop another reader.
    ASSERT_TRUE(Soffice(ordner, "txt:Text", gespeichert, aus)) << test::DateiLesen(ordner / "soffice.log");
    for (const auto& p : gespeichert)
        EXPECT_NE(test::DateiLesen(aus / (p.stem().string() + ".txt")).find("Vorher und nachher"), std::string::npos) << p;
}

// A main document, or a part it refers to, that cannot be read is still refused, naming the
// part, and the file stays as it was.
TEST(Treue, EinUnlesbarerHaupttextWirdAbgelehnt) {
    auto ordner = test::Scratch();
    std::string text;
    // 100 paragraphs make the main part long enough that the damage to its data bytes falls inside
    // the compressed stream.
    for (int i = 0; i < 100; ++i) text += "<w:p><w:r><w:t>Absatz " + std::to_string(i) + "</w:t></w:r></w:p>";
    const Eintraege teile = PaketMitRumpf(ordner, text + "<w:sectPr/>");
    struct Fall {
        const char* name;
        std::string teil;
        Schaden schaden;
    } faelle[] = {
        {"Prüfsumme", "word/document.xml", Schaden::Pruefsumme},
        {"lokale Kennung", "word/document.xml", Schaden::LokaleKennung},
        {"Daten", "word/document.xml", Schaden::Daten},
        {"Größe über das Ende", "word/document.xml", Schaden::GroesseUeberDasEnde},
        {"Prüfsumme der Stile", "word/styles.xml", Schaden::Pruefsumme},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        fs::path p = ordner / "kaputt.docx";
        // The package is written anew for every case, so each case damages an intact file.
        ZipSchreiben(p, teile);
        Beschaedigen(p, f.teil, f.schaden);
        const std::string vorher = test::DateiLesen(p);
        try {
            Document::Open(p);
            ADD_FAILURE() << "geöffnet";
        } catch (const Laufzeitfehler& e) {
            EXPECT_EQ(e.Nummer(), word::fehler::DateiBeschaedigt);
            EXPECT_NE(e.Beschreibung().find(f.teil), std::string::npos) << e.Beschreibung();
            // The message must name both the damaged part and the full path of the file.
            EXPECT_NE(e.Beschreibung().find(p.string()), std::string::npos) << e.Beschreibung();
        }
        EXPECT_EQ(test::DateiLesen(p), vorher);
        // A refused open must leave no temporary or lock file behind: the damaged file is the only
        // entry in the folder.
        for (const auto& e : fs::directory_iterator(ordner)) EXPECT_EQ(e.path().filename(), "kaputt.docx");
    }
}
