// flavo-host: opens a job (its invoice document and its database) and lets the user call the
// component's fee forms on it.
//
//   flavo-host [DOKUMENT.docx DATENBANK.sqlite]
//
// Without files the example job of the build is copied to a new folder and opened there, so the
// build's own copy stays as it was.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <filesystem>
#include <iostream>

#include "Auftrag.h"
#include "Hauptfenster.h"
#include "runtime/Laufzeitfehler.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // The application outlives main: the component's forms are its own objects and go only
    // when the process ends.
    auto* app = new QApplication(argc, argv);
    const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
    fs::path dokument, datenbank;
    if (argc == 3) {
        dokument = argv[1];
        datenbank = argv[2];
    } else if (argc == 1) {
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
    } else {
        std::cerr << "Aufruf: flavo-host [DOKUMENT.docx DATENBANK.sqlite]\n";
        return 2;
    }

    try {
        flavo::host::Auftrag auftrag(dokument, datenbank);
        const char* server = std::getenv("FLAVO_SERVER");
        auftrag.KomponenteErzeugen(server ? fs::path(server) : bin / ".." / "lib" / "libflavo_hx_02.so");
        flavo::host::Hauptfenster fenster(auftrag);
        fenster.show();
        return app->exec();
    } catch (const flavo::Laufzeitfehler& e) {
        QMessageBox::critical(nullptr, "Flavo-Host",
                              QString::fromStdString("Der Auftrag kann nicht geöffnet werden:\n" + e.Beschreibung()));
        return 1;
    }
}
