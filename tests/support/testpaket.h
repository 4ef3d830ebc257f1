#pragma once
// The parts of a .docx package read and written directly: to look at the XML a writer left, and
// to hand the document layer a package whose XML a test wrote by hand.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace flavo::test {

// The parts in the order the package stores them, for tests that compare or rebuild a package
// entry by entry.
using Eintraege = std::vector<std::pair<std::string, std::string>>;

// Every part of the package in stored order; empty when the file is no readable package.
Eintraege PaketEintraege(const std::filesystem::path& datei);
// Every part of the package by name; empty when the file is no readable package.
std::map<std::string, std::string> PaketTeile(const std::filesystem::path& datei);

// Writes a package of exactly these parts, in this order (replacing the file); false when it
// could not.
bool PaketEintraegeSchreiben(const std::filesystem::path& datei, const Eintraege& teile);
bool PaketSchreiben(const std::filesystem::path& datei, const std::map<std::string, std::string>& teile);

}  // namespace flavo::test
