#pragma once
// The parts of a .docx package read and written directly: to look at the XML a writer left, and
// to hand the document layer a package whose XML a test wrote by hand.
#include <filesystem>
#include <map>
#include <string>

namespace flavo::test {

// Every part of the package by name; empty when the file is no readable package.
std::map<std::string, std::string> PaketTeile(const std::filesystem::path& datei);

// Writes a package of exactly these parts (replacing the file); false when it could not.
bool PaketSchreiben(const std::filesystem::path& datei, const std::map<std::string, std::string>& teile);

}  // namespace flavo::test
