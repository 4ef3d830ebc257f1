#pragma once
// The unattended run of the example job: the host's window driven the way a clerk works it,
// with real mouse clicks and key presses, through what the window and the forms show (no calls
// into the forms' code), so it keeps working whatever the forms do inside.
//
// It opens each of the four fee forms from the Gebühren menu, enters a few lines in each
// (clicks a cell, F2, types, Return; the insert button for a further line), confirms with OK,
// opens one form again to show its read-back, saves with Ctrl+S, converts the document to PDF
// when LibreOffice is installed and takes screenshots of the host with a form open. Dialogs
// that come up on their own are answered (the table choice) or counted as failures (messages).
#include <filesystem>
#include <string>
#include <vector>

namespace flavo::host {

class Hauptfenster;

struct Probelaufergebnis {
    std::filesystem::path Dokument;
    std::filesystem::path Pdf;  // empty without LibreOffice
    std::vector<std::filesystem::path> Bildschirmfotos;
    std::filesystem::path Protokoll;  // "Brex.log"
    std::vector<std::string> Fehler;  // what failed, one line each; empty when all went well
};

// Runs the steps on the shown window; the results go to `ausgabe` (the PDF, the screenshots).
Probelaufergebnis Probelauf(Hauptfenster& fenster, const std::filesystem::path& ausgabe);

}  // namespace flavo::host
