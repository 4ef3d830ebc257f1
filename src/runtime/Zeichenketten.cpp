/*
 * Converts between the UTF-8 kept in memory and UTF-16 units, and implements the string functions
 * on UTF-16 positions. Len and Left skip the conversion for pure ASCII text, where bytes and units
 * coincide; the others convert, work on the u16string and convert back. Invalid UTF-8 becomes
 * U+FFFD, and lone surrogates pass through Utf8 as three-byte sequences. InStr and InStrRev
 * convert both arguments; Replace and the trims work directly on bytes.
 */
#include "runtime/Zeichenketten.h"

#include "runtime/Laufzeitfehler.h"

namespace flavo {

// The lead byte fixes the length of the sequence, and each continuation byte adds six bits: "ü" is
// C3 BC, giving (0x03 << 6) | 0x3C = 0xFC. A byte that cannot start a sequence becomes one U+FFFD,
// and decoding resumes at the next byte.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence cut off by the end of the text yields one U+FFFD, and its remaining bytes are
        // dropped.
        if (i + n > s.size()) { out.push_back(0xFFFD); break; }
        bool gut = true;
        for (size_t k = 1; k < n; ++k) {
            unsigned char f = static_cast<unsigned char>(s[i + k]);
            if ((f >> 6) != 2) { gut = false; break; }
            cp = (cp << 6) | (f & 0x3F);
        }
        // Only the lead byte is replaced; decoding resumes at the next byte, so the offending byte
        // is read again as a possible lead.
        if (!gut) { out.push_back(0xFFFD); ++i; continue; }
        i += n;
        // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
        // gives D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // Only a high surrogate directly followed by a low one is joined into one code point; any
        // other unit, a lone surrogate included, is encoded by itself.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        Utf8Anhängen(out, cp);
    }
    return out;
}

// The byte count follows the size of c: 0xFC gives C3 BC, and a surrogate value such as 0xD83D
// takes three bytes.
void Utf8Anhängen(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {
bool NurAscii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
}  // namespace

// Counts UTF-16 units: "Gebühr" gives 6 although its UTF-8 has 7 bytes, and a character beyond
// U+FFFF counts 2.
int32_t Len(const std::string& s) {
    if (NurAscii(s)) return static_cast<int32_t>(s.size());
    return static_cast<int32_t>(Utf16(s).size());
}

std::string Left(const std::string& s, int32_t n) {
    if (n < 0) throw Laufzeitfehler(fehler::UngueltigerAufruf);
    // An n beyond the length returns the whole text. On non-ASCII text a cut between the two units
    // of a pair leaves a lone high surrogate, which Utf8 encodes as it stands.
    if (NurAscii(s)) return s.substr(0, static_cast<size_t>(n));
    return Utf8(Utf16(s).substr(0, static_cast<size_t>(n)));
}

std::string Right(const std::string& s, int32_t n) {
    if (n < 0) throw Laufzeitfehler(fehler::UngueltigerAufruf);
    std::u16string u = Utf16(s);
    size_t k = static_cast<size_t>(n);
    // When n covers the whole text, the original bytes come back unchanged; otherwise the tail is
    // re-encoded from UTF-16.
    return k >= u.size() ? s : Utf8(u.substr(u.size() - k));
}

std::string Mid(const std::string& s, int32_t start, int32_t laenge) {
    if (start < 1 || laenge < -1) throw Laufzeitfehler(fehler::UngueltigerAufruf);
    std::u16string u = Utf16(s);
    size_t a = static_cast<size_t>(start - 1);
    // A start beyond the end gives empty text, not an error; a length of 0 also gives empty text.
    if (a >= u.size()) return {};
    return Utf8(laenge == -1 ? u.substr(a) : u.substr(a, static_cast<size_t>(laenge)));
}

int32_t InStr(int32_t start, const std::string& s, const std::string& suche) {
    if (start < 1) throw Laufzeitfehler(fehler::UngueltigerAufruf);
    std::u16string u = Utf16(s), f = Utf16(suche);
    size_t a = static_cast<size_t>(start - 1);
    // Empty text gives 0 even for an empty search. A start one past the last unit passes this test
    // and yields 0 from find, or start itself for an empty search. InStr(3, "abcabc", "bc") finds
    // the second "bc" at 5.
    if (u.empty() || a > u.size()) return 0;
    if (f.empty()) return start;
    size_t p = u.find(f, a);
    return p == std::u16string::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t InStrRev(const std::string& s, const std::string& suche) {
    std::u16string u = Utf16(s), f = Utf16(suche);
    // An empty search returns the length in UTF-16 units, 3 for "abc".
    if (f.empty()) return static_cast<int32_t>(u.size());
    size_t p = u.rfind(f);
    return p == std::u16string::npos ? 0 : static_cast<int32_t>(p + 1);
}

// Only the blank is removed; tabs, line breaks and the cell mark stay.
std::string LTrim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

std::string RTrim(const std::string& s) {
    size_t b = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

std::string Trim(const std::string& s) { return LTrim(RTrim(s)); }

std::string Space(int32_t n) {
    if (n < 0) throw Laufzeitfehler(fehler::UngueltigerAufruf);
    return std::string(static_cast<size_t>(n), ' ');
}

std::string Chr(int32_t code) {
    // Any code up to 0xFFFF is accepted; a surrogate code gives a lone surrogate, which Utf8
    // encodes in three bytes.
    if (code < 0 || code > 0xFFFF) throw Laufzeitfehler(fehler::UngueltigerAufruf);
    return Utf8(std::u16string(1, static_cast<char16_t>(code)));
}

int32_t AscW(const std::string& s) {
    if (s.empty()) throw Laufzeitfehler(fehler::UngueltigerAufruf);
    // The first UTF-16 unit: for a character beyond U+FFFF its high surrogate (0xD83D for
    // U+1F600), and 0xFFFD when the first byte is not valid UTF-8.
    return Utf16(s)[0];
}

// Works on bytes and matches left to right without overlap; replaced text is not searched again,
// so Replace("aaa", "aa", "b") gives "ba". An empty search returns the text unchanged.
std::string Replace(const std::string& s, const std::string& suche, const std::string& ersatz) {
    if (suche.empty()) return s;
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t p = s.find(suche, pos);
        if (p == std::string::npos) break;
        out.append(s, pos, p - pos);
        out += ersatz;
        pos = p + suche.size();
    }
    out.append(s, pos, std::string::npos);
    return out;
}


}  // namespace flavo
