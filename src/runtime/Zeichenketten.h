#pragma once
// The string functions of the original language. Strings are UTF-8 in memory; positions and
// lengths count UTF-16 units as the original's strings did ("Gebühr" has 6 characters).
#include <cstdint>
#include <string>

namespace flavo {

std::u16string Utf16(const std::string& s);
std::string Utf8(const std::u16string& s);
// Appends the code point as UTF-8 (a lone surrogate too, as Utf8 keeps it).
void Utf8Anhängen(std::string& s, uint32_t c);

int32_t Len(const std::string& s);
std::string Left(const std::string& s, int32_t n);   // 5 for a negative n
std::string Right(const std::string& s, int32_t n);  // 5 for a negative n
// 1-based start; 5 for start < 1 or a negative length; a length of -1 means "to the end".
std::string Mid(const std::string& s, int32_t start, int32_t laenge = -1);
// 1-based position of the first occurrence at or after start, 0 when there is none; exact comparison.
int32_t InStr(int32_t start, const std::string& s, const std::string& suche);
inline int32_t InStr(const std::string& s, const std::string& suche) { return InStr(1, s, suche); }
int32_t InStrRev(const std::string& s, const std::string& suche);

std::string LTrim(const std::string& s);  // blanks only, as the language trims
std::string RTrim(const std::string& s);
std::string Trim(const std::string& s);
std::string Space(int32_t n);
std::string Chr(int32_t code);            // the character with that UTF-16 code
int32_t AscW(const std::string& s);       // code of the first UTF-16 unit; 5 for empty text
std::string Replace(const std::string& s, const std::string& suche, const std::string& ersatz);

// Cell and line control characters of the word processor, as text.
inline const std::string vbCr = "\r";
inline const std::string vbLf = "\n";
inline const std::string vbCrLf = "\r\n";
inline const std::string vbTab = "\t";
inline const std::string vbZeile = "\v";  // Chr(11): a line break inside a paragraph or cell
inline const std::string vbZelle = "\a";  // Chr(7): part of the end-of-cell mark

}  // namespace flavo
