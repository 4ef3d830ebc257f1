/*
 * Builds .docx test documents from descriptions and hands them to tests, and also captures trap
 * reports and drives the table dialog. Bereitstellen writes each description with Schreiben. For
 * LibreOffice it converts them in one shared run, guarded by a file lock and a stored description
 * key, then copies the results into a per-process folder. Öffnen makes the opened document the
 * session's Doc and WordApp, which CursorInTabelle and the dialog then use. Mitschreiben must run
 * before the code under test so that Protokoll holds only that test's reports. A DialogFühren
 * observer stays installed until DialogBeenden.
 */
#include "dokumente.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <cstdlib>
#include <map>
#include <set>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

#include "component/sitzung/SitzungsDaten.h"
#include "document/G_frmTabelle.h"
#include "platform/ui/Einstellungen.h"
#include "runtime/Falle.h"
#include "testsupport.h"

namespace tabtest {

using namespace flavo;

Element Absatz(std::string text, std::string kommentar) {
    Element e;
    e.text = std::move(text);
    e.kommentar = std::move(kommentar);
    return e;
}

// Note the argument order, columns before rows. With no cell texts, Schreiben fills every cell
// with a placeholder.
Element Tabelle(std::vector<Kommentar> kommentare, int spalten, int zeilen) {
    Element e;
    e.tabelle = true;
    e.spalten = spalten;
    e.zeilen = zeilen;
    e.kommentare = std::move(kommentare);
    return e;
}

Element Markiert(const std::string& marke) { return Tabelle({{1, 5, marke}}); }

namespace {

// A new paragraph at the end of the main text, holding `text`; returns the range of the text.
word::Range AbsatzAnhängen(word::Document& d, const std::string& text) {
    // The text is inserted at the collapsed end, so r grows over exactly that text. The paragraph
    // mark goes in through a separate end range, so r excludes it and a comment added on r covers
    // only the text.
    word::Range r = d.Content();
    r.Collapse(word::wdCollapseEnd);
    r.InsertAfter(text);
    word::Range ende = d.Content();
    ende.Collapse(word::wdCollapseEnd);
    ende.InsertParagraphAfter();
    return r;
}

}  // namespace

void Schreiben(const Beschreibung& b, const fs::path& datei) {
    ComPtr<word::Document> d = word::Document::Neu();
    // Set after each table; the next table then gets a separating paragraph first, so consecutive
    // tables stay two tables.
    bool nachTabelle = false;
    int nr = 0;
    for (const Element& e : b) {
        if (!e.tabelle) {
            word::Range r = AbsatzAnhängen(*d, e.text);
            if (!e.kommentar.empty()) d->Comments().Add(r, e.kommentar);
            nachTabelle = false;
            continue;
        }
        if (nachTabelle) AbsatzAnhängen(*d, "Zwischen den Tabellen");
        // Numbers tables from 1 for the placeholders. For example, row 1, column 3 of the second
        // table reads "T2 1,3".
        ++nr;
        word::Range r = d->Content();
        r.Collapse(word::wdCollapseEnd);
        word::Table t = d->Tables().Add(r, e.zeilen, e.spalten);
        for (int z = 1; z <= e.zeilen; ++z)
            for (int s = 1; s <= e.spalten; ++s) {
                std::string text = "T" + std::to_string(nr) + " " + std::to_string(z) + "," + std::to_string(s);
                // A given text replaces the placeholder only when both its row and column exist in
                // zellen. An empty given text leaves the cell blank, which is how rows with no
                // amount are built.
                if (z - 1 < static_cast<int>(e.zellen.size()) && s - 1 < static_cast<int>(e.zellen[z - 1].size()))
                    text = e.zellen[z - 1][s - 1];
                if (!text.empty()) t.Cell(z, s).Range().InsertAfter(text);
            }
        // Comments are added after all cell texts, anchored on the full cell ranges.
        for (const Kommentar& k : e.kommentare) d->Comments().Add(t.Cell(k.zeile, k.spalte).Range(), k.text);
        nachTabelle = true;
    }
    // The closing paragraph means the last table is never the document's final element.
    AbsatzAnhängen(*d, "Ende");
    d->SaveAs(datei);
}

const char* Name(Quelle q) { return q == Quelle::Schicht ? "Schicht" : "LibreOffice"; }

void MitLibreOffice(const std::vector<fs::path>& dateien, const fs::path& zielordner) {
    fs::create_directories(zielordner);
    // A profile per process id keeps LibreOffice runs of parallel test processes from sharing one
    // user installation.
    fs::path profil = test::BuildDir() / "scratch" / ("lo-profil-" + std::to_string(getpid()));
    std::string befehl = "soffice -env:UserInstallation=file://" + profil.string() +
                         " --headless --norestore --convert-to docx --outdir '" + zielordner.string() + "'";
    for (const fs::path& p : dateien) befehl += " '" + p.string() + "'";
    befehl += " >'" + (zielordner / "soffice.log").string() + "' 2>&1";
    // One soffice call converts every file. Its output goes to soffice.log, which is printed with
    // any failure.
    int rc = std::system(befehl.c_str());
    ASSERT_EQ(rc, 0) << befehl << "\n" << test::DateiLesen(zielordner / "soffice.log");
    // An exit code of 0 is not enough: each expected output file must exist.
    for (const fs::path& p : dateien)
        ASSERT_TRUE(fs::exists(zielordner / p.filename()))
            << p.filename() << " not written by LibreOffice:\n" << test::DateiLesen(zielordner / "soffice.log");
}

namespace {

// The whole description as text: LibreOffice's rewrites are shared between test processes as long
// as the documents they were made from are described the same.
std::string Schlüssel(const std::vector<std::pair<std::string, Beschreibung>>& dokumente) {
    // Names, element kinds, sizes, texts, comments and cell texts all go into the key, so any
    // change to a description forces a new conversion. For example, a table of 2 rows and 5
    // columns adds "|T2x5".
    std::string k;
    for (const auto& [name, b] : dokumente) {
        k += "#" + name;
        for (const Element& e : b) {
            k += e.tabelle ? "|T" + std::to_string(e.zeilen) + "x" + std::to_string(e.spalten) : "|A" + e.text + "/" + e.kommentar;
            for (const Kommentar& c : e.kommentare)
                k += ";" + std::to_string(c.zeile) + "," + std::to_string(c.spalte) + "=" + c.text;
            for (const auto& zeile : e.zellen)
                for (const std::string& z : zeile) k += "~" + z;
        }
    }
    return k;
}

}  // namespace

std::vector<fs::path> Bereitstellen(const std::string& ordner,
                                    const std::vector<std::pair<std::string, Beschreibung>>& dokumente, Quelle q) {
    std::vector<fs::path> dateien;
    if (q == Quelle::Schicht) {
        // Once per process and folder.
        static std::set<std::string> geschrieben;
        fs::path schicht = test::BuildDir() / "scratch" / ("tabellen-" + std::to_string(getpid())) / ordner;
        for (const auto& [name, b] : dokumente) dateien.push_back(schicht / (name + ".docx"));
        if (!geschrieben.count(ordner)) {
            fs::remove_all(schicht);
            fs::create_directories(schicht);
            for (size_t i = 0; i < dokumente.size(); ++i) Schreiben(dokumente[i].second, dateien[i]);
            geschrieben.insert(ordner);
        }
        return dateien;
    }

    // One LibreOffice run per folder for all test processes: the first one makes the files under
    // a lock, the others wait for it and take them.
    fs::path basis = test::BuildDir() / "scratch" / "tabellen-libreoffice" / ordner;
    fs::create_directories(basis);
    std::string schlüssel = Schlüssel(dokumente);
    // The lock file serializes processes, and flock blocks until the holder closes its descriptor.
    // If open fails, the failure is recorded and the code goes on without the lock.
    int sperre = open((basis / "sperre").c_str(), O_RDWR | O_CREAT, 0644);
    EXPECT_GE(sperre, 0);
    if (sperre >= 0) flock(sperre, LOCK_EX);
    fs::path schicht = basis / "schicht", lo = basis / "libreoffice";
    for (const auto& [name, b] : dokumente) dateien.push_back(lo / (name + ".docx"));
    // Reuse needs the stored key to equal the current one and every converted file to exist.
    // Otherwise both folders and the key are rebuilt.
    bool vorhanden = test::DateiLesen(basis / "schluessel") == schlüssel;
    for (const fs::path& p : dateien) vorhanden = vorhanden && fs::exists(p);
    if (!vorhanden) {
        fs::remove_all(schicht);
        fs::remove_all(lo);
        fs::remove(basis / "schluessel");
        fs::create_directories(schicht);
        std::vector<fs::path> quellen;
        for (const auto& [name, b] : dokumente) {
            quellen.push_back(schicht / (name + ".docx"));
            Schreiben(b, quellen.back());
        }
        MitLibreOffice(quellen, lo);
        // The key is written only after a successful conversion, so a failed run is retried by the
        // next process.
        if (!::testing::Test::HasFatalFailure()) {
            std::ofstream(basis / "schluessel", std::ios::binary) << schlüssel;
        }
    }
    if (sperre >= 0) close(sperre);  // releases the lock
    // Each process edits copies of its own: a document is open for editing in one process at a time.
    fs::path eigen = test::BuildDir() / "scratch" / ("tabellen-" + std::to_string(getpid())) / (ordner + "-libreoffice");
    fs::remove_all(eigen);
    fs::create_directories(eigen);
    for (fs::path& p : dateien) {
        // A missing file is not copied, but the path still points to the private folder, so a
        // later open fails instead of opening the shared file.
        if (fs::exists(p)) fs::copy_file(p, eigen / p.filename());
        p = eigen / p.filename();
    }
    return dateien;
}

ComPtr<word::Document> Öffnen(const fs::path& datei) {
    ComPtr<word::Document> d = word::Document::Open(datei);
    Sitzung().Doc = d;
    Sitzung().WordApp = d->Application();
    return d;
}

void CursorInTabelle(int k) {
    word::Range r = Sitzung().Doc->Tables().Item(k).Cell(1, 1).Range();
    // A collapsed selection at the start of cell (1,1): an insertion point, not a selection of the
    // cell.
    Sitzung().WordApp->Selection().SetRange(r.Start(), r.Start());
}

std::vector<std::string>& Protokoll() {
    // Static, so it outlives single tests; Mitschreiben clears it.
    static std::vector<std::string> p;
    return p;
}

void Mitschreiben() {
    Protokoll().clear();
    SetzeProtokollierer([](const std::string& modul, const std::string& prozedur) {
        // Each report records the module, the procedure and the Err number current at the moment
        // of reporting.
        Protokoll().push_back(modul + "." + prozedur + " " + std::to_string(Err().Nummer));
    });
}

int Anzahl(const std::string& ort) {
    int n = 0;
    for (const std::string& z : Protokoll())
        if (z.rfind(ort + " ", 0) == 0) ++n;
    return n;
}

namespace {

void Klicken(QAbstractButton& knopf) {
    // On the indicator / the caption's start: the button's centre may lie beyond a short caption.
    QTest::mouseClick(&knopf, Qt::LeftButton, {}, QPoint(6, knopf.height() / 2));
}

std::string Gewählt(G_frmTabelle& frm) {
    if (frm.optNeu.Value()) return "optNeu";
    if (frm.optAktTabelle.Value()) return "optAktTabelle";
    // Checked in a fixed order: optNeu, optAktTabelle, then optTabelle(0) to (4). The first set
    // option wins, and "" means none is set.
    for (int i = 0; i < 5; ++i)
        if (frm.optTabelle(i).Value()) return "optTabelle(" + std::to_string(i) + ")";
    return "";
}

}  // namespace

void DialogFühren(std::string aktion, Dialogbesuch& besuch, const fs::path& bild) {
    // aktion and bild are captured by value and besuch by reference, so besuch must live until
    // DialogBeenden.
    ui::Form::SetzeModalBeobachter([aktion, &besuch, bild](ui::Form& form) {
        auto& frm = dynamic_cast<G_frmTabelle&>(form);
        besuch.gezeigt = true;
        besuch.wählbar.clear();
        // For example, "110001" means options 0 and 1 are enabled, 2 to 4 are disabled, and
        // optAktTabelle is enabled.
        for (int i = 0; i < 5; ++i) besuch.wählbar += frm.optTabelle(i).Enabled() ? '1' : '0';
        besuch.wählbar += frm.optAktTabelle.Enabled() ? '1' : '0';
        besuch.neuWählbar = frm.optNeu.Enabled();
        besuch.gewählt = Gewählt(frm);
        if (aktion == "schliessen") {
            frm.close();
            return;
        }
        if (aktion == "optNeu") Klicken(frm.optNeu);
        if (aktion == "optAktTabelle") Klicken(frm.optAktTabelle);
        // aktion[11] is the character right after "optTabelle(", so only a single-digit index is
        // read.
        if (aktion.rfind("optTabelle(", 0) == 0) Klicken(frm.optTabelle(aktion[11] - '0'));
        if (!bild.empty()) {
            fs::create_directories(bild.parent_path());
            // The picture is taken after the click and before OK, so it shows the chosen option.
            frm.grab().save(QString::fromStdString(bild.string()));
        }
        // Every action except "schliessen" ends with cmdEnde.
        Klicken(frm.cmdEnde);
    });
}

void DialogBeenden() { ui::Form::SetzeModalBeobachter({}); }

void DialogEntladen() {
    G_frmTabelle& frm = G_frmTabelle::Instanz();
    // Unloads only a loaded form, so calling this twice does no harm.
    if (frm.Loaded()) frm.Unload();
}

void EinstellungenAbseits(const fs::path& ordner) { ui::SetzeEinstellungsOrdner(ordner); }

}  // namespace tabtest
