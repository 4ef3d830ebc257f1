#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/Datum.h"
#include "runtime/Falle.h"
#include "runtime/Gebietsschema.h"
#include "runtime/Laufzeitfehler.h"
#include "shared/Fehlerprotokoll.h"
#include "testsupport.h"

using namespace flavo;

namespace {

class Fehlerprotokoll : public ::testing::Test {
protected:
    void SetUp() override {
        test::Deutsch();
        SetzeUhr([] { return DatumAus(2008, 3, 3, 14, 5, 27); });
        ordner_ = test::Scratch();
        SetzeProtokollOrdner(ordner_);
        FehlerprotokollEinrichten();
        LetzterFehler = Flavo_Error{};
    }
    void TearDown() override {
        SetzeUhr({});
        SetzeProtokollOrdner({});
        SetzeDaoFehlerDurchlauf(nullptr);
        test::Deutsch();
    }
    std::string Log() const { return test::DateiLesen(ordner_ / "Brex.log"); }

    std::filesystem::path ordner_;
};

const std::string TypenBlock =
    "3.3.08 14:05   Error 13: \r\n"
    "Typen unverträglich\r\n"
    "Zeile: 400\r\n"
    "Ort  : Rechnung.Show\r\n"
    "User : , \r\n"
    "\r\n";

int daoDurchlaeufe = 0;

// Fails a step without the superuser's rights; exits 0 when the procedure went on.
[[noreturn]] void FehlschlagOhneRechte() {
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
    Falle f{"Rechnung", "Show"};
    bool weiter = false;
    f(400, [] { throw Laufzeitfehler(fehler::Typen); });
    f(101, [&] { weiter = true; });
    std::_Exit(weiter && LetzterFehler.strNr == "13" ? 0 : 1);
}

}  // namespace

TEST_F(Fehlerprotokoll, RegistersItselfWithTheTrapsWhenLoaded) {
    SetzeProtokollierer(nullptr);
    FehlerprotokollEinrichten();
    EXPECT_NE(AktuellerProtokollierer(), nullptr);
}

TEST_F(Fehlerprotokoll, FailingStepWritesTheSixLineBlockByteForByte) {
    Falle f{"Rechnung", "Show"};
    bool weiter = false;
    f(400, [] { throw Laufzeitfehler(fehler::Typen); });
    f(101, [&] { weiter = true; });
    EXPECT_TRUE(weiter);
    EXPECT_EQ(Log(), TypenBlock);
    EXPECT_EQ(LetzterFehler.Funktionsname, "RechnungShow");
    EXPECT_EQ(LetzterFehler.strFehler, "Typen unverträglich");
    EXPECT_EQ(LetzterFehler.strModul, "Rechnung");
    EXPECT_EQ(LetzterFehler.strFunktion, "Show");
    EXPECT_EQ(LetzterFehler.strNr, "13");
    EXPECT_EQ(LetzterFehler.Hinweis, 400);
    EXPECT_EQ(Err().Nummer, 0);  // the trap resumes with a cleared error
}

TEST_F(Fehlerprotokoll, DateAndTimeUseTheLocaleSeparatorsAndDescriptionsKeepTheirLineBreaks) {
    Gebietsschema g = Gebietsschema::Englisch();
    g.ZeitTrenner = ".";
    Gebietsschema::Setze(g);
    SetzeUhr([] { return DatumAus(2026, 12, 16, 9, 7, 0); });
    Falle f{"GebührenTabelle", "SummeBilden"};
    f(130, [] { throw Laufzeitfehler(fehler::AutomatisierungsFehler); });
    EXPECT_EQ(Log(),
              "16/12/26 09.07   Error -2147467259: \r\nAutomatisierungsfehler\r\nUnbekannter Fehler\r\n"
              "Zeile: 130\r\nOrt  : GebührenTabelle.SummeBilden\r\nUser : , \r\n\r\n");
}

TEST_F(Fehlerprotokoll, TwoFailuresInOneProcedureWriteTwoBlocksAndKeepTheFirstRecord) {
    Falle f{"Rechnung", "Show"};
    f(400, [] { throw Laufzeitfehler(fehler::Typen); });
    f(101, [] { throw Laufzeitfehler(fehler::ObjektNichtFestgelegt); });
    EXPECT_EQ(Log(), TypenBlock +
                         "3.3.08 14:05   Error 91: \r\n"
                         "Objektvariable oder With-Blockvariable nicht festgelegt\r\n"
                         "Zeile: 101\r\nOrt  : Rechnung.Show\r\nUser : , \r\n\r\n");
    EXPECT_EQ(LetzterFehler.strNr, "13");
    EXPECT_EQ(LetzterFehler.Hinweis, 400);

    // A failure in another procedure replaces the record.
    Falle g{"Funktionen", "CVal"};
    g(160, [] { throw Laufzeitfehler(fehler::Typen); });
    EXPECT_EQ(LetzterFehler.Funktionsname, "FunktionenCVal");
    EXPECT_EQ(LetzterFehler.Hinweis, 160);
}

TEST_F(Fehlerprotokoll, UnwritableLogLeavesNoTraceAndTheProcedureGoesOn) {
    // Where the file cannot be opened: a folder that does not exist, and a log name taken by a folder.
    const std::filesystem::path orte[] = {ordner_ / "fehlt" / "auch", ordner_ / "belegt"};
    std::filesystem::create_directories(ordner_ / "belegt" / "Brex.log");
    for (const auto& ort : orte) {
        SetzeProtokollOrdner(ort);
        LetzterFehler = Flavo_Error{};
        Falle f{"Rechnung", "Show"};
        int schritte = 0;
        f(400, [] { throw Laufzeitfehler(fehler::Typen); });
        f(101, [&] { ++schritte; });
        EXPECT_EQ(schritte, 1);
        EXPECT_EQ(LetzterFehler.strNr, "13");  // the record is still kept
    }
    EXPECT_FALSE(std::filesystem::exists(ordner_ / "fehlt"));
    EXPECT_TRUE(std::filesystem::is_empty(ordner_ / "belegt" / "Brex.log"));
}

TEST_F(Fehlerprotokoll, ReadOnlyFolderLeavesNoTrace) {
    namespace fs = std::filesystem;
    fs::permissions(ordner_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // In a child process, which gives up the superuser's rights so that the permissions bind.
    EXPECT_EXIT(FehlschlagOhneRechte(), ::testing::ExitedWithCode(0), "");
    fs::permissions(ordner_, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(ordner_));
}

TEST_F(Fehlerprotokoll, Error3146WalksTheDatabaseErrorsAndLogsOnlyItsOwnText) {
    daoDurchlaeufe = 0;
    SetzeDaoFehlerDurchlauf([] {
        ++daoDurchlaeufe;
        throw Laufzeitfehler(fehler::Index);  // a failing walk stays silent
    });
    Falle f{"GebührenTabelle", "SummeBilden"};
    f(300, [] { throw Laufzeitfehler(3146, "ODBC-Aufruf fehlgeschlagen."); });
    f(310, [] { throw Laufzeitfehler(fehler::Typen); });
    EXPECT_EQ(daoDurchlaeufe, 1);
    std::string log = Log();
    EXPECT_EQ(log.substr(0, log.find("Zeile")), "3.3.08 14:05   Error 3146: \r\nODBC-Aufruf fehlgeschlagen.\r\n");
    EXPECT_NE(log.find("Error 13: "), std::string::npos);
}

TEST_F(Fehlerprotokoll, DirectCallReadsTheCurrentErrorAndReturnsFive) {
    Err().Nummer = 3021;
    Err().Beschreibung = "Kein aktueller Datensatz.";
    Err().Zeile = 0;
    EXPECT_EQ(FehlerProtokollieren("WB_WordAuto", "TabelleErmitteln"), "5");
    EXPECT_EQ(Err().Nummer, 3021);  // the current error is left as it was
    Err().Clear();
    EXPECT_EQ(Log(),
              "3.3.08 14:05   Error 3021: \r\nKein aktueller Datensatz.\r\nZeile: 0\r\n"
              "Ort  : WB_WordAuto.TabelleErmitteln\r\nUser : , \r\n\r\n");
}

TEST(FehlerprotokollOrt, DefaultsToTheFolderOfTheLibraries) {
    SetzeProtokollOrdner({});
    EXPECT_EQ(std::filesystem::canonical(ProtokollDatei().parent_path()),
              std::filesystem::canonical(test::BuildDir() / "lib"));
    EXPECT_EQ(ProtokollDatei().filename(), "Brex.log");
}

namespace {

void Fehlschlag() {
    Falle f{"Rechnung", "Show"};
    f(400, [] { throw Laufzeitfehler(fehler::Typen); });
}

}  // namespace

// "Brex.log" in place of a link is refused, the link's target (existing or not) untouched, and
// the procedure goes on as with any log that cannot be written.
TEST_F(Fehlerprotokoll, ALogThatIsALinkIsNotFollowed) {
    namespace fs = std::filesystem;
    std::ofstream(ordner_ / "anderswo.txt") << "fremd";
    for (const char* ziel : {"anderswo.txt", "fehlt.txt"}) {
        SCOPED_TRACE(ziel);
        fs::remove(ordner_ / "Brex.log");
        fs::create_symlink(ziel, ordner_ / "Brex.log");
        LetzterFehler = Flavo_Error{};
        Fehlschlag();
        EXPECT_EQ(LetzterFehler.strNr, "13");
        EXPECT_TRUE(fs::is_symlink(ordner_ / "Brex.log"));
    }
    EXPECT_EQ(test::DateiLesen(ordner_ / "anderswo.txt"), "fremd");
    EXPECT_FALSE(fs::exists(ordner_ / "fehlt.txt"));
}

// On a full disk a block is written whole or not at all, so the next block starts on a line of
// its own: on a small tmpfs where one can be mounted, and with a file size limit, which cuts a
// write short as a full disk does.
TEST_F(Fehlerprotokoll, AFullDiskLeavesNoCutBlock) {
    namespace fs = std::filesystem;
    fs::path klein = ordner_ / "klein";
    fs::create_directories(klein);
    const bool tmpfs = ::geteuid() == 0 && std::system(("mount -t tmpfs -o size=12k tmpfs " + klein.string() + " 2>/dev/null").c_str()) == 0;
    if (tmpfs) {
        SetzeProtokollOrdner(klein);
        Fehlschlag();
        ASSERT_EQ(test::DateiLesen(klein / "Brex.log"), TypenBlock);
        // Fill the disk up to less than a block.
        std::string fuellung(4096, 'x');
        {
            std::ofstream voll(klein / "voll", std::ios::binary);
            while (voll.write(fuellung.data(), static_cast<std::streamsize>(fuellung.size()))) {
            }
        }
        // The blocks that still fit the log's last page, then none; never a part of one.
        auto nurGanze = [&](size_t& bloecke) {
            std::string log = test::DateiLesen(klein / "Brex.log");
            bloecke = log.size() / TypenBlock.size();
            std::string ganze;
            for (size_t i = 0; i < bloecke; ++i) ganze += TypenBlock;
            return log == ganze;
        };
        for (int i = 0; i < 100; ++i) Fehlschlag();
        size_t bloecke = 0;
        EXPECT_TRUE(nurGanze(bloecke));
        EXPECT_LT(bloecke, 60u);  // the disk was full
        fs::remove(klein / "voll");
        Fehlschlag();
        size_t danach = 0;
        EXPECT_TRUE(nurGanze(danach));
        EXPECT_EQ(danach, bloecke + 1);
        SetzeProtokollOrdner(ordner_);
        EXPECT_EQ(std::system(("umount " + klein.string()).c_str()), 0);
    } else {
        std::printf("no tmpfs could be mounted; the file size limit alone stands for a full disk\n");
    }

    Fehlschlag();
    ASSERT_EQ(Log(), TypenBlock);
    struct rlimit alt;
    ::getrlimit(RLIMIT_FSIZE, &alt);
    auto altesSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit eng = alt;
    eng.rlim_cur = TypenBlock.size() + 40;  // room for part of a second block
    ::setrlimit(RLIMIT_FSIZE, &eng);
    Fehlschlag();
    ::setrlimit(RLIMIT_FSIZE, &alt);
    ::signal(SIGXFSZ, altesSignal);
    EXPECT_EQ(Log(), TypenBlock);
    Fehlschlag();
    EXPECT_EQ(Log(), TypenBlock + TypenBlock);
}

// Where the library folder is not the user's to write (an installed library), the log goes to
// the user's state folder: $XDG_STATE_HOME/flavo, by default ~/.local/state/flavo.
TEST(FehlerprotokollOrt, WithoutAWritableLibraryFolderTheUsersStateFolder) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user who may not write the build's library folder";
    fs::path ordner = test::ScratchFuerAndere();
    ASSERT_EQ(::chown(ordner.c_str(), 65534, 65534), 0);
    std::fflush(nullptr);
    pid_t kind = ::fork();
    if (kind == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        SetzeProtokollOrdner({});
        ::setenv("XDG_STATE_HOME", (ordner / "zustand").c_str(), 1);
        if (ProtokollDatei() != ordner / "zustand" / "flavo" / "Brex.log") ::_exit(1);
        Fehlschlag();
        if (!fs::exists(ordner / "zustand" / "flavo" / "Brex.log")) ::_exit(2);
        ::unsetenv("XDG_STATE_HOME");
        ::setenv("HOME", (ordner / "heim").c_str(), 1);
        if (ProtokollDatei() != ordner / "heim" / ".local" / "state" / "flavo" / "Brex.log") ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot run as the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whether the log may go beside the libraries is what the kernel answers for this user: an
// existing "Brex.log" is used only when it opens for appending, whatever its folder allows (a
// program on a shared drive, the log made there by another user); a missing one only in a folder
// the user may write. Otherwise the block goes to the user's state folder.
TEST(FehlerprotokollOrt, TheLibraryFolderOnlyWhereThisUserMayAppendToTheLog) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's log and to run as a user";
    fs::path ordner = test::ScratchFuerAndere();
    struct Fall {
        const char* name;
        mode_t ordnerModus;
        int logModus;  // -1: no log
        bool daneben;
    } faelle[] = {
        {"another user's log in a folder everyone may write", 01777, 0644, false},
        {"another user's log that everyone may append to", 0755, 0666, true},
        {"no log in a folder everyone may write", 0777, -1, true},
        {"no log in a folder only its owner may write", 0755, -1, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        fs::path bibliothek = ordner / "lib";
        fs::remove_all(bibliothek);
        fs::create_directories(bibliothek);
        ASSERT_EQ(::chmod(bibliothek.c_str(), f.ordnerModus), 0);
        if (f.logModus >= 0) {
            std::ofstream(bibliothek / "Brex.log") << "";
            ASSERT_EQ(::chmod((bibliothek / "Brex.log").c_str(), static_cast<mode_t>(f.logModus)), 0);
        }
        std::fflush(nullptr);
        pid_t kind = ::fork();
        if (kind == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
            ::setenv("XDG_STATE_HOME", (ordner / "zustand").c_str(), 1);
            const fs::path erwartet = f.daneben ? bibliothek : ordner / "zustand" / "flavo";
            ::_exit(ProtokollOrdnerBei(bibliothek) == erwartet ? 0 : 1);
        }
        int status = 0;
        ::waitpid(kind, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot run as the user nobody";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
