// flavo-host: opens a job (its invoice document and its database) and lets the user call the
// component's fee forms on it.
//
//   flavo-host [--unattended] [DOKUMENT.docx DATENBANK.sqlite]
//
// Without files the example job of the build is copied to a new folder and opened there, so the
// build's own copy stays as it was.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "Auftrag.h"
#include "Hauptfenster.h"
#include "Probelauf.h"
#include "runtime/Laufzeitfehler.h"

namespace fs = std::filesystem;

namespace {

// Printed by --help, and also before exit code 2 when an option is unknown or the number of files
// is wrong.
constexpr const char* Aufruf = "Aufruf: flavo-host [--unattended] [DOKUMENT.docx DATENBANK.sqlite]\n";

void Hilfe() {
    std::cout << Aufruf
              << "\n"
                 "Öffnet einen Auftrag (Rechnungsdokument und Datenbank) und ruft die Gebührenformulare\n"
                 "der Komponente über das Menü Gebühren auf. Ohne Dateien wird das Beispiel des Builds\n"
                 "in einen neuen Ordner kopiert und dort geöffnet.\n"
                 "\n"
                 "  --unattended  führt das Beispiel unbeaufsichtigt vor: füllt die vier Gebührenformulare\n"
                 "                mit Tastatureingaben, bestätigt mit OK, öffnet eines wieder, speichert,\n"
                 "                wandelt in PDF (mit LibreOffice) und schreibt Bildschirmfotos in den Ordner\n"
                 "                des Dokuments; Ende mit 0, oder 1 und dem, was fehlschlug\n"
                 "  --help        diese Hilfe\n"
                 "  --version     die Version\n"
                 "\n"
                 "FLAVO_SERVER: Pfad der Komponente (sonst lib/libflavo_hx_02.so neben bin/).\n";
}

// Qt's own texts (file dialog, standard buttons) in the user's language; C and POSIX carry no
// language, and then the program's own, German, holds.
void Übersetzungen(QApplication& app) {
    QLocale sprache = QLocale::system();
    if (sprache.language() == QLocale::C) sprache = QLocale(QLocale::German, QLocale::Germany);
    // The translator is parented to the application and lives as long as it does; when no qtbase
    // catalogue for the language loads, it is never installed and Qt keeps its built-in texts.
    auto* qt = new QTranslator(&app);
    if (qt->load(sprache, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
}

}  // namespace

int main(int argc, char** argv) {
    bool unbeaufsichtigt = false;
    std::vector<std::string> dateien;
    // Arguments are read left to right, so --help or --version ends the run as soon as it is
    // reached, even if a later argument would be rejected.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Hilfe();
            return 0;
        }
        if (a == "--version") {
            std::cout << "flavo-host " << FLAVO_VERSION << "\n";
            return 0;
        }
        if (a == "--unattended") {
            unbeaufsichtigt = true;
        } else if (a.rfind("-", 0) == 0) {
            std::cerr << "flavo-host: unbekannte Option " << a << "\n" << Aufruf << "Mehr mit --help.\n";
            return 2;
        } else {
            dateien.push_back(a);
        }
    }
    // Only none or exactly two paths are accepted; one path, for example, ends with exit code 2
    // and "1 angegeben".
    if (dateien.size() != 0 && dateien.size() != 2) {
        std::cerr << "flavo-host: zwei Dateien erwartet (Dokument und Datenbank), " << dateien.size()
                  << " angegeben\n"
                  << Aufruf;
        return 2;
    }

    // The application outlives main: the component's forms are its own objects and go only
    // when the process ends.
    auto* app = new QApplication(argc, argv);
    Übersetzungen(*app);
    const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
    fs::path dokument, datenbank;
    if (dateien.size() == 2) {
        dokument = dateien[0];
        datenbank = dateien[1];
    } else {
        // QTemporaryDir replaces the Xs with a unique suffix; without setAutoRemove(false), its
        // destructor at the end of this block would delete the copies the job is about to open.
        QTemporaryDir ordner(QDir::tempPath() + "/flavo-job-XXXXXX");
        ordner.setAutoRemove(false);
        const fs::path ziel = ordner.path().toStdString();
        std::error_code fehler;
        for (const char* name : {"Rechnung.docx", "Rechnung.sqlite"})
            fs::copy_file(bin / ".." / "examples" / name, ziel / name, fehler);
        if (fehler) {
            std::cerr << "flavo-host: das Beispiel des Builds fehlt (" << fehler.message() << ")\n";
            return 1;
        }
        dokument = ziel / "Rechnung.docx";
        datenbank = ziel / "Rechnung.sqlite";
        std::cout << "flavo-host: Beispielauftrag in " << ziel.string() << "\n";
    }

    try {
        // Any Laufzeitfehler from opening the job, creating the component or building the window
        // lands in the catch below.
        flavo::host::Auftrag auftrag(dokument, datenbank);
        const char* server = std::getenv("FLAVO_SERVER");
        // FLAVO_SERVER, when set, replaces the default path lib/libflavo_hx_02.so beside bin.
        auftrag.KomponenteErzeugen(server ? fs::path(server) : bin / ".." / "lib" / "libflavo_hx_02.so");
        flavo::host::Hauptfenster fenster(auftrag);
        fenster.show();
        if (!unbeaufsichtigt) return app->exec();

        // Starts at 1, so the run counts as failed unless the queued step below reaches its end
        // and sets it.
        int ende = 1;
        // A zero-delay timer runs the steps only once the event loop is running, so the shown
        // window can process the clicks and key presses. With fenster as the context object, the
        // call is dropped if the window is destroyed first.
        QTimer::singleShot(0, &fenster, [&] {
            const auto ergebnis = flavo::host::Probelauf(fenster, fs::absolute(dokument).parent_path());
            std::cout << "Dokument: " << ergebnis.Dokument.string() << "\n";
            std::cout << "PDF: " << (ergebnis.Pdf.empty() ? "(kein LibreOffice)" : ergebnis.Pdf.string()) << "\n";
            for (const auto& bild : ergebnis.Bildschirmfotos) std::cout << "Bildschirmfoto: " << bild.string() << "\n";
            std::cout << "Brex.log: " << ergebnis.Protokoll.string() << "\n";
            for (const auto& f : ergebnis.Fehler) std::cerr << "flavo-host: fehlgeschlagen: " << f << "\n";
            ende = ergebnis.Fehler.empty() ? 0 : 1;
            fenster.close();
            // Makes app->exec() below return; ende is set before this call and returned after exec
            // returns.
            QApplication::exit(ende);
        });
        app->exec();
        return ende;
    } catch (const flavo::Laufzeitfehler& e) {
        // Unattended runs report on stderr instead of a modal box, which would wait for a click
        // that never comes.
        if (unbeaufsichtigt) {
            std::cerr << "flavo-host: fehlgeschlagen: Der Auftrag kann nicht geöffnet werden: " << e.Beschreibung() << "\n";
            return 1;
        }
        QMessageBox::critical(nullptr, "Flavo-Host",
                              QString::fromStdString("Der Auftrag kann nicht geöffnet werden:\n" + e.Beschreibung()));
        return 1;
    }
}
