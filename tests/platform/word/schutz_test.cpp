// The document file guarded as a word processor guards it: one writer (LibreOffice's lock file,
// honoured and written), no save over what another program wrote, read-only files and users
// without permission respected, symbolic links, modes and groups kept.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::word;
namespace fs = std::filesystem;

namespace {

constexpr uid_t Niemand = 65534;
constexpr gid_t Gruppe = 100;  // a group "nobody" is made a member of for the shared-file case

fs::path Neu(const fs::path& p, const std::string& text) {
    auto d = Document::Neu();
    d->Content().InsertAfter(text);
    d->SaveAs(p);
    return p;
}

std::string Text(const fs::path& p) { return Document::Open(p, {}, true)->Content().Text(); }

fs::path Sperrdatei(const fs::path& p) { return p.parent_path() / (".~lock." + p.filename().string() + "#"); }

std::set<std::string> Namen(const fs::path& ordner) {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(ordner)) r.insert(e.path().filename().string());
    return r;
}

// The error of f: its number and text (0 when it did not fail).
std::pair<int32_t, std::string> Fehler(const std::function<void()>& f) {
    try {
        f();
    } catch (const Laufzeitfehler& e) {
        return {e.Nummer(), e.Beschreibung()};
    }
    return {0, {}};
}

// Runs f in a child process; its result is the exit code (99 for an exception, -1 for a signal).
int ImKind(const std::function<int()>& f) {
    std::fflush(nullptr);
    pid_t kind = ::fork();
    if (kind == 0) {
        int r = 99;
        try {
            r = f();
        } catch (...) {
        }
        ::_exit(r);
    }
    int status = 0;
    ::waitpid(kind, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: gives up root for the user "nobody" (with the extra groups); false when it cannot.
bool AlsNiemand(std::vector<gid_t> gruppen = {}) {
    return ::setgroups(gruppen.size(), gruppen.data()) == 0 && ::setgid(Niemand) == 0 && ::setuid(Niemand) == 0;
}

std::string Hostname() {
    char n[256] = {};
    ::gethostname(n, sizeof n - 1);
    return n;
}

}  // namespace

// The layer's lock file is LibreOffice's: ".~lock.NAME#" with five comma-separated fields ending
// in ';', there while the document is open for editing and gone when it closes.
TEST(Schutz, DieSperrdateiHatDasFormatDerBueroprogrammeUndGehtMitDemDokument) {
    auto ordner = test::Scratch();
    fs::path p = Neu(ordner / "Rechnung.docx", "Text");
    {
        auto app = Application::Neu();
        app->SetUserName("Erika Muster");
        auto d = app->Open(p);
        ASSERT_TRUE(fs::exists(Sperrdatei(p)));
        std::string inhalt = test::DateiLesen(Sperrdatei(p));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(inhalt, m, std::regex("Erika Muster,([^,]+),([^,]+),(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d),file://[^,;]+;")))
            << inhalt;
        EXPECT_EQ(m[2].str(), Hostname());
        EXPECT_FALSE(d->ReadOnly());
        // A second document of the same process shares the lock; the file stays until both are closed.
        auto zweites = Document::Open(p);
        zweites = nullptr;
        EXPECT_TRUE(fs::exists(Sperrdatei(p)));
    }
    EXPECT_EQ(Namen(ordner), std::set<std::string>{"Rechnung.docx"});
    // Read-only: no lock.
    auto r = Document::Open(p, {}, true);
    EXPECT_TRUE(r->ReadOnly());
    EXPECT_FALSE(fs::exists(Sperrdatei(p)));
}

// A lock file as LibreOffice writes it, of another user or machine, or of LibreOffice itself
// running for this user: the open for editing is refused naming who and since when, the lock
// file is left alone, and read-only the document opens.
TEST(Schutz, EineFremdeSperreWirdRespektiert) {
    auto ordner = test::Scratch();
    fs::path p = Neu(ordner / "Rechnung.docx", "Text");
    struct Fall {
        const char* name;
        std::string sperre;
        std::vector<std::string> genannt;
    } faelle[] = {
        {"anderer Benutzer und Rechner", "Anna Schmidt,anna,buero-pc,03.12.2026 09:41,file:///home/anna/.config/libreoffice/4;",
         {"Anna Schmidt", "anna", "buero-pc", "03.12.2026 09:41"}},
        {"LibreOffice auf diesem Rechner", ",root," + Hostname() + ",16.12.2026 08:00,file:///root/.config/libreoffice/4;",
         {"root", "16.12.2026 08:00"}},
        {"mit maskierten Zeichen", "Meier\\, Hans,hm,pc\\;1,01.01.2026 00:00,file:///x;", {"Meier, Hans", "pc;1"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        std::ofstream(Sperrdatei(p), std::ios::binary) << f.sperre;
        auto [nummer, text] = Fehler([&] { Document::Open(p); });
        EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
        EXPECT_NE(text.find(fs::absolute(p).string()), std::string::npos) << text;
        EXPECT_NE(text.find("gesperrt"), std::string::npos) << text;
        for (const auto& n : f.genannt) EXPECT_NE(text.find(n), std::string::npos) << n << " in " << text;
        EXPECT_EQ(test::DateiLesen(Sperrdatei(p)), f.sperre);
        auto r = Document::Open(p, {}, true);
        EXPECT_EQ(r->Content().Text(), "Text\r");
        EXPECT_NE(Fehler([&] { r->Save(); }).first, 0);
        r = nullptr;
        EXPECT_EQ(test::DateiLesen(Sperrdatei(p)), f.sperre);
    }
    fs::remove(Sperrdatei(p));
    EXPECT_EQ(Fehler([&] { Document::Open(p)->Save(); }).first, 0);
}

// Two processes on one document: the second is refused while the first has it open, so no edit
// is lost; a lock left by a process that ended is taken over.
TEST(Schutz, ZweiProzesseEinDokument) {
    auto ordner = test::Scratch();
    fs::path p = Neu(ordner / "Rechnung.docx", "Anfang");
    {
        auto d = Document::Open(p);
        d->Content().InsertAfter(" erster");
        // 0: refused as locked; 1: opened.
        int kind = ImKind([&] {
            auto [nummer, text] = Fehler([&] {
                auto e = Document::Open(p);
                e->Content().InsertAfter(" zweiter");
                e->Save();
            });
            return nummer == flavo::fehler::PfadZugriff && text.find("gesperrt") != std::string::npos ? 0 : 1;
        });
        EXPECT_EQ(kind, 0);
        // Read-only the child may read, but not write over the first one's file.
        kind = ImKind([&] {
            auto e = Document::Open(p, {}, true);
            e->Content().InsertAfter(" zweiter");
            return Fehler([&] { e->Save(); }).first == flavo::fehler::PfadZugriff ? 0 : 1;
        });
        EXPECT_EQ(kind, 0);
        // A child made by fork that lets go of the document it inherited leaves the parent's lock.
        EXPECT_EQ(ImKind([&] {
                      d = nullptr;
                      return 0;
                  }),
                  0);
        EXPECT_TRUE(fs::exists(Sperrdatei(p)));
        d->Save();
    }
    EXPECT_EQ(Text(p), "Anfang erster\r");

    // A process that ends without closing leaves its lock file, which nobody holds any more.
    EXPECT_EQ(ImKind([&] {
                  auto e = Document::Open(p);
                  ::_exit(fs::exists(Sperrdatei(p)) ? 0 : 1);
                  return 1;
              }),
              0);
    ASSERT_TRUE(fs::exists(Sperrdatei(p)));
    {
        auto d = Document::Open(p);
        d->Content().InsertAfter(" dritter");
        d->Save();
    }
    EXPECT_EQ(Text(p), "Anfang erster dritter\r");
    EXPECT_EQ(Namen(ordner), std::set<std::string>{"Rechnung.docx"});
}

// A save never overwrites what was written since the document was opened or saved last, by
// another program or by another document of this process; SaveAs to another name still works.
TEST(Schutz, EineInzwischenGeaenderteDateiWirdNichtUeberschrieben) {
    auto ordner = test::Scratch();
    fs::path p = Neu(ordner / "Rechnung.docx", "Anfang");
    auto d = Document::Open(p);
    d->Content().InsertAfter(" unseres");
    d->Save();  // its own save is no change by another
    fs::path fremd = Neu(ordner / "fremd.docx", "von LibreOffice");
    std::string fremdeBytes = test::DateiLesen(fremd);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << fremdeBytes;  // written in place, as some programs do
    auto [nummer, text] = Fehler([&] { d->Save(); });
    EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
    EXPECT_NE(text.find("geändert"), std::string::npos) << text;
    EXPECT_NE(text.find(fs::absolute(p).string()), std::string::npos) << text;
    EXPECT_EQ(test::DateiLesen(p), fremdeBytes);
    d->SaveAs(ordner / "Rechnung-2.docx");
    EXPECT_EQ(Text(ordner / "Rechnung-2.docx"), "Anfang unseres\r");
    EXPECT_FALSE(fs::exists(Sperrdatei(p)));  // the lock went with the name
    EXPECT_TRUE(fs::exists(Sperrdatei(ordner / "Rechnung-2.docx")));
    d = nullptr;

    // Two documents of one process on one file: the later save of the older one is refused.
    auto a = Document::Open(p);
    auto b = Document::Open(p);
    b->Content().InsertAfter(" b");
    b->Save();
    a->Content().InsertAfter(" a");
    EXPECT_EQ(Fehler([&] { a->Save(); }).first, flavo::fehler::PfadZugriff);
    EXPECT_EQ(Text(p), "von LibreOffice b\r");
}

// Files the user may not write: a file without write bits and one of another user, saved by an
// unprivileged user, fail with the file-access error and a German text; the file is unchanged.
TEST(Schutz, EineSchreibgeschuetzteDateiBleibt) {
    auto ordner = test::Scratch();
    fs::path ohneBit = Neu(ordner / "schreibgeschuetzt.docx", "alt");
    fs::path fremd = Neu(ordner / "fremd.docx", "alt");
    fs::permissions(ohneBit, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const bool root = ::geteuid() == 0;
    if (root) {
        // The folder is the user's, so only the files' own permissions stand in the way.
        ASSERT_EQ(::chown(ordner.c_str(), Niemand, Niemand), 0);
        ASSERT_EQ(::chown(ohneBit.c_str(), Niemand, Niemand), 0);
    }
    const std::string vorher = test::DateiLesen(ohneBit), fremdVorher = test::DateiLesen(fremd);
    auto versuchen = [&]() -> int {
        if (root && !AlsNiemand()) return 10;
        int r = 0;
        for (const fs::path& p : root ? std::vector<fs::path>{ohneBit, fremd} : std::vector<fs::path>{ohneBit}) {
            auto d = Document::Open(p);
            if (!d->ReadOnly()) r |= 1;
            d->Content().InsertAfter(" neu");
            auto [nummer, text] = Fehler([&] { d->Save(); });
            if (nummer != flavo::fehler::PfadZugriff) r |= 2;
            if (text.find("schreibgeschützt") == std::string::npos && text.find("Berechtigung") == std::string::npos) r |= 4;
            if (text.find("Operation not permitted") != std::string::npos || text.find("denied") != std::string::npos) r |= 8;
        }
        return r;
    };
    int r = root ? ImKind(versuchen) : versuchen();
    if (r == 10) GTEST_SKIP() << "cannot run as the user nobody";
    EXPECT_EQ(r, 0);
    EXPECT_EQ(test::DateiLesen(ohneBit), vorher);
    EXPECT_EQ(test::DateiLesen(fremd), fremdVorher);
    EXPECT_EQ(fs::status(ohneBit).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Through a symbolic link the save writes the file the link names, in its folder; the link stays.
TEST(Schutz, EineVerknuepfungBleibtUndIhrZielWirdGeschrieben) {
    auto ordner = test::Scratch();
    fs::create_directories(ordner / "ablage");
    fs::path ziel = Neu(ordner / "ablage" / "Rechnung.docx", "alt");
    fs::path link = ordner / "Verknüpfung.docx";
    fs::create_symlink("ablage/Rechnung.docx", link);
    {
        auto d = Document::Open(link);
        EXPECT_TRUE(fs::exists(Sperrdatei(ziel)));  // where other programs look for it
        d->Content().InsertAfter(" neu");
        d->Save();
        EXPECT_EQ(d->FullName(), link);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "ablage/Rechnung.docx");
    EXPECT_EQ(Text(ziel), "alt neu\r");
    EXPECT_EQ(Namen(ordner), (std::set<std::string>{"ablage", "Verknüpfung.docx"}));
    EXPECT_EQ(Namen(ordner / "ablage"), std::set<std::string>{"Rechnung.docx"});
}

// The saved file keeps the mode and group of the one it replaces (and, for root, its owner): a
// shared file of an office group saved by a member stays the group's.
TEST(Schutz, ModusGruppeUndEignerBleiben) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another owner and group";
    auto ordner = test::Scratch();
    fs::path p = Neu(ordner / "Rechnung.docx", "alt");
    ASSERT_EQ(::chown(p.c_str(), Niemand, Gruppe), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    {
        auto d = Document::Open(p);
        d->Content().InsertAfter(" root");
        d->Save();
    }
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Niemand);
    EXPECT_EQ(st.st_gid, Gruppe);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A member of the group saves the group's file in the group's folder.
    ASSERT_EQ(::chown(p.c_str(), 0, Gruppe), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0664), 0);
    ASSERT_EQ(::chown(ordner.c_str(), 0, Gruppe), 0);
    ASSERT_EQ(::chmod(ordner.c_str(), 0775), 0);
    int r = ImKind([&] {
        if (!AlsNiemand({Gruppe})) return 10;
        auto d = Document::Open(p);
        d->Content().InsertAfter(" Mitglied");
        d->Save();
        return 0;
    });
    if (r == 10) GTEST_SKIP() << "cannot run as the user nobody";
    ASSERT_EQ(r, 0);
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, Gruppe);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(Text(p), "alt root Mitglied\r");
}

// A failed save names the file with its absolute path and says in German why: a missing folder,
// a full disk, a read-only file system (the last two on a small tmpfs, where one can be mounted).
TEST(Schutz, ZugriffsfehlerNennenDenGrundUndDenVollenPfad) {
    auto ordner = test::Scratch();
    auto d = Document::Neu();
    // Text that does not compress, so that it does not fit a small disk.
    std::string text(300000, 'a');
    uint32_t z = 1;
    for (char& c : text) c = static_cast<char>('a' + ((z = z * 1103515245u + 12345u) >> 16) % 26);
    d->Content().InsertAfter(text);
    const fs::path vorher = fs::current_path();
    fs::current_path(ordner);
    auto [nummer, meldung] = Fehler([&] { d->SaveAs("fehlt/Rechnung.docx"); });
    fs::current_path(vorher);
    EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
    EXPECT_NE(meldung.find((ordner / "fehlt" / "Rechnung.docx").string()), std::string::npos) << meldung;
    EXPECT_NE(meldung.find("existiert nicht"), std::string::npos) << meldung;

    auto einhaengen = [&](const fs::path& wo, const std::string& optionen) {
        fs::create_directories(wo);
        return ::geteuid() == 0 && std::system(("mount -t tmpfs -o " + optionen + " tmpfs " + wo.string() + " 2>/dev/null").c_str()) == 0;
    };
    const struct {
        const char* ordner;
        const char* optionen;
        const char* grund;
    } faelle[] = {{"voll", "size=64k", "nicht genug Platz"}, {"nurlesen", "ro,size=64k", "Dateisystem ist schreibgeschützt"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ordner);
        fs::path wo = ordner / f.ordner;
        if (!einhaengen(wo, f.optionen)) {
            std::printf("no tmpfs could be mounted at %s: skipped\n", wo.c_str());
            continue;
        }
        auto [n, t] = Fehler([&] { d->SaveAs(wo / "Rechnung.docx"); });
        EXPECT_EQ(n, flavo::fehler::PfadZugriff);
        EXPECT_NE(t.find((wo / "Rechnung.docx").string()), std::string::npos) << t;
        EXPECT_NE(t.find(f.grund), std::string::npos) << t;
        EXPECT_TRUE(fs::is_empty(wo));
        EXPECT_EQ(std::system(("umount " + wo.string()).c_str()), 0);
    }
}
