// The document file guarded as a word processor guards it: one writer (LibreOffice's lock file,
// honoured and written), no save over what another program wrote, read-only files and users
// without permission respected, symbolic links, modes and groups kept.
#include <gtest/gtest.h>
#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <stdexcept>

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

// Two documents of one process on one file, opened by the paths a and b: they share one lock
// file, and the later save of the older one is refused.
void ZweiDokumenteEinerDatei(const fs::path& a, const fs::path& b, const std::string& text) {
    auto erstes = Document::Open(a);
    auto zweites = Document::Open(b);
    size_t sperren = 0;
    for (const auto& n : Namen(fs::canonical(a).parent_path())) sperren += n.rfind(".~lock.", 0) == 0;
    EXPECT_EQ(sperren, 1u);
    zweites->Content().InsertAfter(" b");
    zweites->Save();
    erstes->Content().InsertAfter(" a");
    EXPECT_EQ(Fehler([&] { erstes->Save(); }).first, flavo::fehler::PfadZugriff);
    EXPECT_EQ(Text(a), text + " b\r");
}

std::string Benutzername() {
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return std::to_string(::geteuid());
}

std::string Hostname() {
    char n[256] = {};
    ::gethostname(n, sizeof n - 1);
    return n;
}

}  // namespace

// The layer's lock file is LibreOffice's: ".~lock.NAME#" with five comma-separated fields ending
// in ';' (escaped), there while the document is open for editing and gone when it closes.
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
    r = nullptr;

    // The writer escapes ',' ';' and '\' in every field, so that another program reads the name
    // back whole: a second process is refused naming the user as set.
    auto app = Application::Neu();
    app->SetUserName("Meier, Hans; C:\\Daten");
    auto d = app->Open(p);
    const std::string inhalt = test::DateiLesen(Sperrdatei(p));
    EXPECT_EQ(inhalt.rfind("Meier\\, Hans\\; C:\\\\Daten," + Benutzername() + "," + Hostname() + ",", 0), 0u) << inhalt;
    EXPECT_EQ(inhalt.back(), ';');
    EXPECT_EQ(ImKind([&] {
                  auto [nummer, text] = Fehler([&] { Document::Open(p); });
                  return nummer == flavo::fehler::PfadZugriff && text.find("Meier, Hans; C:\\Daten (") != std::string::npos ? 0 : 1;
              }),
              0);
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

    ZweiDokumenteEinerDatei(p, p, "von LibreOffice");
}

// Files the user may not write: a file without write bits and one of another user, saved by an
// unprivileged user, fail with the file-access error and a German text; the file is unchanged.
TEST(Schutz, EineSchreibgeschuetzteDateiBleibt) {
    auto ordner = ::geteuid() == 0 ? test::ScratchFuerAndere() : test::Scratch();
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
    auto ordner = test::ScratchFuerAndere();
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

namespace {

// The names in a folder tree below `ordner`, relative to it, links not followed.
std::set<std::string> Baum(const fs::path& ordner, const fs::path& unter = {}) {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(ordner / unter)) {
        const fs::path name = unter / e.path().filename();
        r.insert(name.string());
        if (fs::is_directory(fs::symlink_status(e.path())))
            for (const auto& tiefer : Baum(ordner, name)) r.insert(tiefer);
    }
    return r;
}

}  // namespace

// The file a path names is the one the kernel opens: each link hop starts in the real folder of
// the link, also where the path's text suggests another folder (a folder link followed by "..").
// A decoy folder stands where a textual resolution would land. The save goes into the real file,
// every link stays a link, the lock file stands beside the real file, and nothing else appears.
TEST(Schutz, JedeFormVonVerknuepfungSpeichertInDieDateiDieDerKernOeffnet) {
    auto ordner = test::Scratch();
    fs::create_directories(ordner / "share" / "Ablage");
    fs::create_directories(ordner / "share" / "Auftraege");
    fs::create_directories(ordner / "heim" / "Ablage");  // the decoy
    fs::create_directories(ordner / "zwischen");
    const fs::path ziel = Neu(ordner / "share" / "Ablage" / "Rechnung.docx", "alt");
    fs::create_directory_symlink(ordner / "share" / "Auftraege", ordner / "heim" / "Auftraege");
    fs::create_symlink("../Ablage/Rechnung.docx", ordner / "share" / "Auftraege" / "Rechnung.docx");
    fs::create_symlink("share/Ablage/Rechnung.docx", ordner / "relativ.docx");
    fs::create_symlink(ziel, ordner / "absolut.docx");
    fs::create_symlink("zwischen/zwei.docx", ordner / "kette.docx");
    fs::create_symlink("../heim/Auftraege/Rechnung.docx", ordner / "zwischen" / "zwei.docx");
    const std::set<std::string> vorher = Baum(ordner);
    struct Fall {
        const char* name;
        fs::path pfad;
    } faelle[] = {
        {"relative link", ordner / "relativ.docx"},
        {"absolute link", ordner / "absolut.docx"},
        {"chain of links through a folder link", ordner / "kette.docx"},
        {"relative link in a linked folder", ordner / "heim" / "Auftraege" / "Rechnung.docx"},
        {"folder link followed by ..", ordner / "heim" / "Auftraege" / ".." / "Ablage" / "Rechnung.docx"},
    };
    std::string erwartet = "alt";
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        {
            auto d = Document::Open(f.pfad);
            EXPECT_TRUE(fs::exists(Sperrdatei(ziel)));
            EXPECT_EQ(Baum(ordner).size(), vorher.size() + 1);  // the lock file and nothing else
            d->Content().InsertAfter(" " + std::string(f.name));
            erwartet += " " + std::string(f.name);
            EXPECT_EQ(d->Save(), "");
            EXPECT_EQ(d->FullName(), f.pfad);
        }
        EXPECT_EQ(Text(ziel), erwartet + "\r");
        EXPECT_EQ(Text(f.pfad), erwartet + "\r");
        EXPECT_EQ(Baum(ordner), vorher);
        EXPECT_TRUE(fs::is_symlink(ordner / "share" / "Auftraege" / "Rechnung.docx"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ziel)));
    }
    EXPECT_TRUE(fs::is_empty(ordner / "heim" / "Ablage"));

    // A loop leads nowhere: open and save say so and touch nothing.
    fs::create_symlink("schleife-b.docx", ordner / "schleife-a.docx");
    fs::create_symlink("schleife-a.docx", ordner / "schleife-b.docx");
    for (auto versuch : std::vector<std::function<void()>>{[&] { Document::Open(ordner / "schleife-a.docx"); },
                                                          [&] { Neu(ordner / "schleife-a.docx", "neu"); }}) {
        auto [nummer, text] = Fehler(versuch);
        EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
        EXPECT_NE(text.find("zu viele symbolische Verknüpfungen"), std::string::npos) << text;
    }
    EXPECT_EQ(fs::read_symlink(ordner / "schleife-a.docx"), "schleife-b.docx");
    EXPECT_EQ(Baum(ordner).size(), vorher.size() + 2);
}

// The open file named by another of its paths (its real folder and name reached through a folder
// link or "..") is the open file: Save As to it saves it (with its
// lock and its check for changes by others), and two documents of one process that opened it by
// different paths share one lock and keep their saves apart.
TEST(Schutz, DieOffeneDateiUnterEinemAnderenPfadIstDieselbe) {
    auto ordner = test::Scratch();
    fs::create_directories(ordner / "echt");
    fs::create_directory_symlink("echt", ordner / "link");
    const fs::path p = Neu(ordner / "echt" / "Rechnung.docx", "alt");
    // The same folder mounted a second time: another path text even after every link, the same
    // folder by device and inode.
    fs::create_directories(ordner / "zweimal");
    const bool gebunden =
        ::geteuid() == 0 &&
        std::system(("mount --bind " + (ordner / "echt").string() + " " + (ordner / "zweimal").string() + " 2>/dev/null").c_str()) == 0;
    if (!gebunden) std::printf("no bind mount could be made: the folder mounted twice is not tried\n");
    std::vector<fs::path> andere{ordner / "link" / "Rechnung.docx", ordner / "link" / ".." / "echt" / "Rechnung.docx"};
    if (gebunden) andere.push_back(ordner / "zweimal" / "Rechnung.docx");
    auto d = Document::Open(p);
    std::string erwartet = "alt";
    for (const fs::path& anders : andere) {
        SCOPED_TRACE(anders.string());
        d->Content().InsertAfter(" +");
        erwartet += " +";
        auto [nummer, text] = Fehler([&] { d->SaveAs(anders); });
        EXPECT_EQ(nummer, 0) << text;
        EXPECT_EQ(Text(anders), erwartet + "\r");
        EXPECT_EQ(Namen(ordner / "echt"), (std::set<std::string>{"Rechnung.docx", Sperrdatei(p).filename().string()}));
    }
    d->SaveAs(p);
    // Changed by another program meanwhile: Save As by another path is refused like Save.
    fs::path fremd = Neu(ordner / "fremd.docx", "fremd");
    fs::copy_file(fremd, p, fs::copy_options::overwrite_existing);
    for (const auto& anders : andere) {
        EXPECT_EQ(Fehler([&] { d->SaveAs(anders); }).first, flavo::fehler::PfadZugriff) << anders;
    }
    if (gebunden) {
        EXPECT_EQ(std::system(("umount " + (ordner / "zweimal").string()).c_str()), 0);
    }
    EXPECT_EQ(Text(p), "fremd\r");
    d = nullptr;

    ZweiDokumenteEinerDatei(p, ordner / "link" / "Rechnung.docx", "fremd");
}

// A change in place that keeps the size and puts the times back (cp -p, rsync --inplace -t,
// touch -r) still shows in the status time: the save is refused and writes nothing.
TEST(Schutz, EineAenderungMitGleicherGroesseUndAltenZeitenWirdErkannt) {
    auto ordner = test::Scratch();
    fs::path p = Neu(ordner / "Rechnung.docx", "Anfang");
    auto d = Document::Open(p);
    d->Content().InsertAfter(" unseres");
    struct stat vorher;
    ASSERT_EQ(::stat(p.c_str(), &vorher), 0);
    std::string bytes = test::DateiLesen(p);
    bytes[bytes.size() / 2] ^= 0x55;
    {
        std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const struct timespec zeiten[2] = {vorher.st_atim, vorher.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), zeiten, 0), 0);
    struct stat nachher;
    ASSERT_EQ(::stat(p.c_str(), &nachher), 0);
    ASSERT_EQ(nachher.st_size, vorher.st_size);
    ASSERT_EQ(nachher.st_ino, vorher.st_ino);
    ASSERT_EQ(nachher.st_mtim.tv_nsec, vorher.st_mtim.tv_nsec);
    auto [nummer, text] = Fehler([&] { d->Save(); });
    EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
    EXPECT_NE(text.find("geändert"), std::string::npos) << text;
    EXPECT_EQ(test::DateiLesen(p), bytes);
    EXPECT_EQ(Namen(ordner), (std::set<std::string>{"Rechnung.docx", Sperrdatei(p).filename().string()}));
}

// What stands in the lock file decides: only this layer's own lock of this user on this machine
// that no process holds is taken over; everything else refuses the open for editing, naming the
// lock file and what it says, and leaves it as it was, while a read-only open still works.
TEST(Schutz, NurDieEigeneVerwaisteSperreWirdUebernommen) {
    auto ordner = test::Scratch();
    fs::path p = Neu(ordner / "Rechnung.docx", "Text");
    const std::string ich = Benutzername(), hier = Hostname();
    struct Fall {
        const char* name;
        std::string sperre;
        bool uebernommen;
        std::vector<std::string> genannt;
    } faelle[] = {
        {"this layer's, left by a process that ended", "Flavo," + ich + "," + hier + ",01.12.2026 08:00,file:///root/.config/flavo;",
         true, {}},
        {"LibreOffice's of another user and machine", "Anna Schmidt,anna,buero-pc,03.12.2026 09:41,file:///home/anna/.config/libreoffice/4;",
         false, {"Anna Schmidt", "anna", "buero-pc", "03.12.2026 09:41"}},
        {"LibreOffice's of this user", "," + ich + "," + hier + ",16.12.2026 08:00,file:///root/.config/libreoffice/4;", false,
         {ich, "16.12.2026 08:00"}},
        {"this layer's of another user", "Anna,anna," + hier + ",02.12.2026 10:00,file:///home/anna/.config/flavo;", false,
         {"anna", hier}},
        {"this layer's of another machine", "Flavo," + ich + ",anderer-pc,02.12.2026 10:00,file:///root/.config/flavo;", false,
         {"anderer-pc"}},
        {"escaped characters", "Meier\\, Hans,hm,pc\\;1,01.01.2026 00:00,file:///x\\\\y;", false, {"Meier, Hans", "pc;1"}},
        {"unparseable: no final ;", "Flavo," + ich + "," + hier + ",01.12.2026 08:00,file:///root/.config/flavo", false,
         {"kein Sperreintrag", "01.12.2026 08:00"}},
        {"unparseable: a sixth field", "Flavo," + ich + "," + hier + ",01.12.2026 08:00,file:///root/.config/flavo,mehr;", false,
         {"kein Sperreintrag", ",mehr;"}},
        {"empty", "", false, {"ist leer"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        std::ofstream(Sperrdatei(p), std::ios::binary | std::ios::trunc) << f.sperre;
        auto [nummer, text] = Fehler([&] {
            auto app = Application::Neu();
            app->SetUserName("Erika");
            auto d = app->Open(p);
            d->Content().InsertAfter("!");
            d->Save();
            // Now the lock file is this layer's, with this document's user.
            if (test::DateiLesen(Sperrdatei(p)).rfind("Erika," + ich + "," + hier + ",", 0) != 0) throw std::runtime_error("not ours");
        });
        if (f.uebernommen) {
            EXPECT_EQ(nummer, 0) << text;
            EXPECT_FALSE(fs::exists(Sperrdatei(p)));
            continue;
        }
        EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
        EXPECT_NE(text.find("gesperrt"), std::string::npos) << text;
        EXPECT_NE(text.find(Sperrdatei(p).string()), std::string::npos) << text;
        for (const auto& n : f.genannt) EXPECT_NE(text.find(n), std::string::npos) << n << " in " << text;
        EXPECT_EQ(test::DateiLesen(Sperrdatei(p)), f.sperre);
        EXPECT_EQ(Document::Open(p, {}, true)->Content().Text().substr(0, 4), "Text");
        EXPECT_EQ(test::DateiLesen(Sperrdatei(p)), f.sperre);
    }
    fs::remove(Sperrdatei(p));
}

// Every name the file system takes can be saved in place while its lock file's name fits too;
// where that name ("~lock." and "#" around the file's) would be longer than the folder takes, the
// open for editing says so instead of editing without a lock, and read-only it opens.
TEST(Schutz, LangeNamen) {
    auto ordner = test::Scratch();
    const fs::path vorlage = Neu(ordner / "vorlage.docx", "lang");
    auto name = [](size_t laenge) {
        std::string n = "Rechnung-Müller-";
        while (n.size() < laenge - 5) n += (n.size() % 7 == 0) ? "ä" : "x";
        while (n.size() > laenge - 5) n.pop_back();
        return n + ".docx";
    };
    for (size_t laenge : {240u, 245u, 247u}) {
        SCOPED_TRACE(laenge);
        fs::path p = ordner / name(laenge);
        ASSERT_EQ(p.filename().string().size(), laenge);
        fs::copy_file(vorlage, p);
        {
            auto d = Document::Open(p);
            EXPECT_FALSE(d->ReadOnly());
            EXPECT_TRUE(fs::exists(Sperrdatei(p)));
            d->Content().InsertAfter(" gespeichert");
            auto [nummer, text] = Fehler([&] { d->Save(); });
            EXPECT_EQ(nummer, 0) << text;
        }
        EXPECT_EQ(Text(p), "lang gespeichert\r");
        fs::remove(p);
    }
    for (size_t laenge : {248u, 255u}) {
        SCOPED_TRACE(laenge);
        fs::path p = ordner / name(laenge);
        fs::copy_file(vorlage, p);
        auto [nummer, text] = Fehler([&] { Document::Open(p); });
        EXPECT_EQ(nummer, flavo::fehler::PfadZugriff);
        EXPECT_NE(text.find("Sperrdatei"), std::string::npos) << text;
        EXPECT_NE(text.find("zu lang"), std::string::npos) << text;
        EXPECT_EQ(Text(p), "lang\r");
        fs::remove(p);
    }
    EXPECT_EQ(Namen(ordner), std::set<std::string>{"vorlage.docx"});
}

// The saved file keeps its access control list and its extended attributes, saved by its owner
// and by a member of its group (both unprivileged); the group bits stay the owning group's,
// never the list's mask. What the saver cannot keep is taken away, never widened, and the save's
// result says so: the owner for a member, and for a user who may write only through the list,
// the group, which then has no rights (the saver's own group does not get the old group's).
TEST(Schutz, ZugriffslisteUndErweiterteAttributeBleiben) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users and to run as one";
    auto ordner = test::ScratchFuerAndere();
    ASSERT_EQ(::chmod(ordner.c_str(), 0777), 0);
    struct Fall {
        const char* name;
        uid_t eigner;
        std::vector<gid_t> gruppen;  // of the saver, nobody
        const char* liste;
        const char* hinweis;  // in the save's result; nothing expected when empty
        const char* listeDanach = nullptr;  // when not the same
        gid_t gruppeDanach = Gruppe;
    } faelle[] = {
        {"owner", Niemand, {Gruppe}, "u::rw-,u:4242:rw-,g::r--,g:4343:r--,m::rw-,o::---", ""},
        {"member of the group", 0, {Gruppe}, "u::rw-,u:4242:rw-,g::rw-,m::rw-,o::r--", "gehört nun nobody statt root"},
        {"named user of the list", 0, {}, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---", "diese Gruppe hat keine Rechte",
         "u::rw-,u:65534:rw-,g::---,m::rw-,o::---", Niemand},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        fs::path p = Neu(ordner / "Rechnung.docx", "alt");
        ASSERT_EQ(::chown(p.c_str(), f.eigner, Gruppe), 0);
        acl_t liste = acl_from_text(f.liste);
        ASSERT_NE(liste, nullptr);
        const int gesetzt = acl_set_file(p.c_str(), ACL_TYPE_ACCESS, liste);
        acl_free(liste);
        if (gesetzt != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
            GTEST_SKIP() << "the file system of " << ordner << " keeps no access control lists";
        ASSERT_EQ(gesetzt, 0);
        if (::setxattr(p.c_str(), "user.flavo.auftrag", "2026-0057", 9, 0) != 0)
            GTEST_SKIP() << "the file system of " << ordner << " keeps no user attributes";
        auto listeVon = [](const fs::path& datei) {
            acl_t a = acl_get_file(datei.c_str(), ACL_TYPE_ACCESS);
            char* t = acl_to_any_text(a, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
            std::string r = t ? t : "";
            acl_free(t);
            acl_free(a);
            return r;
        };
        const std::string vorher = listeVon(p);
        struct stat st;
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        const mode_t modus = st.st_mode & 07777;
        // 0: saved with the expected result.
        int r = ImKind([&] {
            if (!AlsNiemand(f.gruppen)) return 10;
            auto d = Document::Open(p);
            d->Content().InsertAfter(" neu");
            const std::string hinweis = d->Save();
            if (std::string(f.hinweis).empty() ? !hinweis.empty() : hinweis.find(f.hinweis) == std::string::npos) {
                std::printf("result of the save: %s\n", hinweis.c_str());
                return 1;
            }
            return 0;
        });
        if (r == 10) GTEST_SKIP() << "cannot run as the user nobody";
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Text(p), "alt neu\r");
        EXPECT_EQ(listeVon(p), f.listeDanach ? f.listeDanach : vorher);
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, modus);
        EXPECT_EQ(st.st_gid, f.gruppeDanach);
        char wert[32] = {};
        EXPECT_EQ(::getxattr(p.c_str(), "user.flavo.auftrag", wert, sizeof wert), 9);
        EXPECT_STREQ(wert, "2026-0057");
        fs::remove(p);
    }
}
