// Saving through a temporary file: a save killed at any moment leaves the old or the new
// document, and the temporary files it leaves are removed by the next save of the same document
// and by nothing else.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/word/Word.h"
#include "platform/word/Zwischendatei.h"
#include "testsupport.h"

namespace fs = std::filesystem;
using namespace flavo;
using namespace flavo::word;
using flavo::word::detail::DateiErsetzen;
using flavo::word::detail::IstZwischendateiVon;

namespace {

std::set<std::string> Namen(const fs::path& ordner) {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(ordner)) r.insert(e.path().filename().string());
    return r;
}

size_t Zwischendateien(const fs::path& ordner, const std::string& ziel) {
    size_t n = 0;
    for (const auto& name : Namen(ordner)) n += IstZwischendateiVon(name, ziel);
    return n;
}

void Schreiben(const fs::path& p, const std::string& inhalt) {
    std::ofstream o(p, std::ios::binary | std::ios::trunc);
    o << inhalt;
}

// A document of many tables, so that a save takes long enough to be killed at many moments.
std::string GrossesDokument(const fs::path& p, const std::string& marke) {
    auto d = Document::Neu();
    d->Content().InsertAfter(marke);
    for (int t = 0; t < 200; ++t) {
        Range ende = d->Content();
        ende.Collapse(wdCollapseEnd);
        Table tab = d->Tables().Add(ende, 4, 3);
        for (int z = 1; z <= 4; ++z)
            for (int s = 1; s <= 3; ++s) tab.Cell(z, s).Range().InsertAfter("Zelle " + std::to_string(t * 100 + z * 10 + s));
    }
    d->SaveAs(p);
    return test::DateiLesen(p);
}

}  // namespace

TEST(Zwischendatei, NamensmusterGenau) {
    struct Fall {
        const char* name;
        bool passt;
    };
    const Fall faelle[] = {
        {".r.docx.tmpAb12Yz", true},   {".r.docx.tmp000000", true},  {".r.docx.tmpAb12Y", false},
        {".r.docx.tmpAb12Yz7", false}, {".r.docx.tmpAb-2Yz", false}, {"r.docx.tmpAb12Yz", false},
        {".s.docx.tmpAb12Yz", false},  {".r.docx.tmp", false},       {".r.docxXtmpAb12Yz", false},
        {"r.docx", false},
    };
    for (const auto& f : faelle) EXPECT_EQ(IstZwischendateiVon(f.name, "r.docx"), f.passt) << f.name;
}

// Files a killed save left are removed; everything else in the folder stays: other names, a file
// a running save holds (locked), a link and a folder of the same pattern.
TEST(Zwischendatei, DasNaechsteSpeichernEntferntNurUebrigeDesselbenDokuments) {
    for (bool unbenannt : {true, false}) {
        SCOPED_TRACE(unbenannt ? "unnamed temporary file" : "named temporary file");
        auto ordner = test::Scratch() / (unbenannt ? "unbenannt" : "benannt");
        fs::create_directories(ordner);
        fs::path p = ordner / "r.docx";
        Schreiben(p, "alt");
        const std::set<std::string> bleiben = {
            "r.docx",         ".r.docx.tmpAb12Y",   ".r.docx.tmpAb12Yz7", "r.docx.tmpAb12Yz",
            ".s.docx.tmpAb12Yz", ".r.docx.tmpBELEGT", ".r.docx.tmpLINK01",  ".r.docx.tmpORDNER",
            "ausserhalb.txt"};
        for (const auto& name : bleiben)
            if (name != "r.docx" && name != ".r.docx.tmpLINK01" && name != ".r.docx.tmpORDNER") Schreiben(ordner / name, name);
        fs::create_symlink("ausserhalb.txt", ordner / ".r.docx.tmpLINK01");
        fs::create_directory(ordner / ".r.docx.tmpORDNER");
        Schreiben(ordner / ".r.docx.tmpUEBRIG", "von einem abgebrochenen Speichern");
        Schreiben(ordner / ".r.docx.tmp0ther1", "noch eines");
        int belegt = ::open((ordner / ".r.docx.tmpBELEGT").c_str(), O_RDONLY);
        ASSERT_GE(belegt, 0);
        ASSERT_EQ(::flock(belegt, LOCK_EX), 0);

        DateiErsetzen(p, "neu", unbenannt);
        ::close(belegt);
        EXPECT_EQ(Namen(ordner), bleiben);
        EXPECT_EQ(test::DateiLesen(p), "neu");
        EXPECT_EQ(test::DateiLesen(ordner / "ausserhalb.txt"), "ausserhalb.txt");
        // Once its save is over, the held one is a leftover too.
        DateiErsetzen(p, "neuer", unbenannt);
        EXPECT_EQ(Zwischendateien(ordner, "r.docx"), 2u);  // the link and the folder
        EXPECT_TRUE(fs::is_symlink(ordner / ".r.docx.tmpLINK01"));
    }
}

// A child process saves a large document and is killed at moments spread over its save. The
// document opens as the old or the new version every time; after one more save no temporary file
// is left.
TEST(Zwischendatei, EinGetoetetesSpeichernLaesstAltOderNeuUndKeineReste) {
    auto ordner = test::Scratch();
    fs::path p = ordner / "gross.docx";
    const std::string alt = GrossesDokument(p, "alte Fassung");
    // For the bare replacement: bytes that take a while to write.
    std::string neu(16 << 20, '\0');
    for (size_t i = 0; i < neu.size(); ++i) neu[i] = static_cast<char>((i * 2654435761u) >> 13);

    // The document's own save (an unnamed temporary file where the file system has them), and the
    // replacement with a named temporary file, as on file systems without.
    for (bool unbenannt : {true, false}) {
        SCOPED_TRACE(unbenannt ? "Document::Save" : "named temporary file");
        // Opens and edits (not timed, not killed); the function it returns saves.
        auto vorbereiten = [&]() -> std::function<void()> {
            if (!unbenannt) return [&] { DateiErsetzen(p, neu, false); };
            auto d = Document::Open(p);
            d->Content().InsertBefore("neue Fassung ");
            return [d] { d->Save(); };
        };
        auto speichern = vorbereiten();
        auto start = std::chrono::steady_clock::now();
        speichern();
        const auto dauer = std::chrono::steady_clock::now() - start;
        speichern = {};  // closed: the children open the document for editing

        const int runden = 24;
        size_t alteGesehen = 0, neueGesehen = 0, resteGesehen = 0;
        for (int i = 0; i < runden; ++i) {
            Schreiben(p, alt);
            int rohr[2];
            ASSERT_EQ(::pipe(rohr), 0);
            pid_t kind = ::fork();
            ASSERT_GE(kind, 0);
            if (kind == 0) {
                ::close(rohr[0]);
                try {
                    auto s = vorbereiten();
                    char los = 1;
                    if (::write(rohr[1], &los, 1) != 1) ::_exit(3);
                    s();
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(0);
            }
            ::close(rohr[1]);
            char los = 0;
            ASSERT_EQ(::read(rohr[0], &los, 1), 1);
            ::close(rohr[0]);
            // From at once to well after the save's own time; the last round is not killed.
            if (i < runden - 1) {
                std::this_thread::sleep_for(std::max(dauer, decltype(dauer)(std::chrono::milliseconds(10))) * 3 * i / runden);
                ::kill(kind, SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(kind, &status, 0), kind);
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "round " << i;

            bool istAlt = false, istNeu = false;
            if (unbenannt) {
                auto text = Document::Open(p)->Content().Text();
                istAlt = text.rfind("alte Fassung", 0) == 0;
                istNeu = text.rfind("neue Fassung", 0) == 0;
            } else {
                std::string roh = test::DateiLesen(p);
                istAlt = roh == alt;
                istNeu = roh == neu;
            }
            EXPECT_TRUE(istAlt || istNeu) << "round " << i;
            alteGesehen += istAlt;
            neueGesehen += istNeu;
            resteGesehen += Zwischendateien(ordner, "gross.docx");
        }
        EXPECT_GT(alteGesehen, 0u);
        EXPECT_GT(neueGesehen, 0u);
        std::printf("%s: save %lld ms, %zu old, %zu new, temporary files seen after the kills: %zu\n",
                    unbenannt ? "Document::Save" : "named",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(dauer).count()),
                    alteGesehen, neueGesehen, resteGesehen);

        vorbereiten()();
        EXPECT_EQ(Namen(ordner), std::set<std::string>{"gross.docx"});
    }
}

// The temporary name of a long file name is cut to what the folder takes (whole characters, a
// checksum of the whole name in place of the rest), so every name the file system allows can be
// replaced, in both forms; two long names that start alike keep their leftovers apart.
TEST(Zwischendatei, LangeNamenWerdenErsetzt) {
    auto ordner = test::Scratch();
    std::string anfang;
    while (anfang.size() < 240) anfang += "Rechnungsempfänger-";
    anfang.resize(240);
    while ((static_cast<unsigned char>(anfang.back()) & 0xC0) == 0xC0) anfang.pop_back();  // no cut character
    for (const std::string& name : {anfang + ".docx", std::string(255 - 5, 'r') + ".docx", std::string(250, 'r') + "a.doc"}) {
        SCOPED_TRACE(name.size());
        fs::path p = ordner / name;
        ASSERT_LE(name.size(), 255u);
        Schreiben(p, "alt");
        for (bool unbenannt : {true, false}) {
            DateiErsetzen(p, unbenannt ? "neu" : "neuer", unbenannt);
            EXPECT_EQ(test::DateiLesen(p), unbenannt ? "neu" : "neuer");
        }
        fs::remove(p);
    }
    EXPECT_TRUE(fs::is_empty(ordner));
    // The temporary file of a long name, seen while the save runs: within the bound, known as
    // that name's and not as the one of another name that starts alike; a save stopped before its
    // rename takes it away and leaves the file as it was.
    const std::string a = std::string(250, 'r') + ".docx", b = std::string(250, 'r') + ".docm";
    Schreiben(ordner / a, "a");
    Schreiben(ordner / b, "b");
    std::set<std::string> waehrend;
    EXPECT_THROW(DateiErsetzen(ordner / b, "nie", false,
                               [&] {
                                   waehrend = Namen(ordner);
                                   throw std::runtime_error("stopped");
                               }),
                 std::runtime_error);
    ASSERT_EQ(waehrend.size(), 3u);
    for (const auto& n : waehrend) {
        if (n == a || n == b) continue;
        EXPECT_LE(n.size(), 255u);
        EXPECT_TRUE(IstZwischendateiVon(n, b)) << n;
        EXPECT_FALSE(IstZwischendateiVon(n, a)) << n;
    }
    EXPECT_EQ(Namen(ordner), (std::set<std::string>{a, b}));
    EXPECT_EQ(test::DateiLesen(ordner / b), "b");
}
