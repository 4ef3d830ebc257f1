/*
 * Builds password-protected workbooks for tests from unprotected ones. Small helpers
 * (little-endian packing, UTF-16 of ASCII, random bytes, hashes, AES and the Rc4 class) feed three
 * writers. XlsVerschlüsseln and XlsVerschleiern read one workbook stream from a compound file with
 * VerbundLesen and insert a FILEPASS record right after the first BOF. They then add that record's
 * length to each 0x0085 record's offset, transform the record bodies after it, and write the
 * stream back alone with VerbundSchreiben. XlsxVerschlüsseln turns a whole package into
 * EncryptionInfo and EncryptedPackage streams. Salts, verifiers and keys come from Zufall, so each
 * run gives different bytes.
 */
#pragma once
// Encrypted test workbooks, made from plain ones: .xls with XOR obfuscation, RC4 or RC4
// CryptoAPI (a FILEPASS record, the stream encrypted behind it) and .xlsx in a compound file with standard or agile
// encryption, with any password. Written here after the published file format, with libgsf for
// the compound file and libcrypto for hashes and AES; the tests check every file with a reader
// we did not write (msoffcrypto-tool, LibreOffice).
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace flavo::test::kennwort {

using Bytes = std::string;

// Appends a zero byte after each input byte, which is UTF-16LE for ASCII input: "ab" becomes
// a,0,b,0.
inline Bytes Utf16(const std::string& ascii) {
    Bytes r;
    for (char c : ascii) r += {c, '\0'};
    return r;
}

// Little-endian: 0x11223344 gives the bytes 44 33 22 11.
inline Bytes Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline Bytes Le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Reads a little-endian 16-bit value at offset `o`; the caller keeps o + 1 inside `d`.
inline uint16_t U16(const Bytes& d, size_t o) {
    return static_cast<uint16_t>(static_cast<unsigned char>(d[o]) | (static_cast<unsigned char>(d[o + 1]) << 8));
}

inline Bytes Zufall(size_t n) {
    Bytes r(n, '\0');
    // Throws instead of returning predictable bytes if the generator fails.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(r.data()), static_cast<int>(n)) != 1) throw std::runtime_error("RAND");
    return r;
}

// Digest of `a` followed by `b`, so H(md, salt, pw) is md(salt || pw). The length comes from the
// digest: 16 bytes for MD5, 20 for SHA-1, 64 for SHA-512.
inline Bytes H(const EVP_MD* md, const Bytes& a, const Bytes& b = {}) {
    unsigned char aus[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestInit_ex(c, md, nullptr);
    EVP_DigestUpdate(c, a.data(), a.size());
    EVP_DigestUpdate(c, b.data(), b.size());
    EVP_DigestFinal_ex(c, aus, &n);
    EVP_MD_CTX_free(c);
    return Bytes(reinterpret_cast<char*>(aus), n);
}

// AES, the data filled up with zeros to whole blocks; `iv` empty for ECB.
inline Bytes Aes(const Bytes& key, const Bytes& iv, Bytes d) {
    // For example, a 20-byte SHA-1 value grows to 32 bytes before encryption.
    d.resize((d.size() + 15) / 16 * 16, '\0');
    // A 16-byte key selects AES-128; any other length is taken as AES-256.
    const EVP_CIPHER* c = key.size() == 16 ? (iv.empty() ? EVP_aes_128_ecb() : EVP_aes_128_cbc())
                                           : (iv.empty() ? EVP_aes_256_ecb() : EVP_aes_256_cbc());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes aus(d.size(), '\0');
    int n = 0;
    EVP_EncryptInit_ex(ctx, c, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data()));
    // Padding is off because the input is already whole blocks, so Update writes exactly d.size()
    // bytes and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(aus.data()), &n,
                      reinterpret_cast<const unsigned char*>(d.data()), static_cast<int>(d.size()));
    EVP_CIPHER_CTX_free(ctx);
    return aus;
}

// RC4 keystream. The constructor runs the key schedule, and `s_`, `i_` and `j_` persist between
// calls. Two calls therefore equal one call over the concatenated data, which the verifier code
// relies on.
class Rc4 {
public:
    explicit Rc4(const Bytes& k) {
        for (int i = 0; i < 256; ++i) s_[i] = static_cast<unsigned char>(i);
        for (int i = 0, j = 0; i < 256; ++i) {
            // The key repeats cyclically over 256 steps; `k` must not be empty.
            j = (j + s_[i] + static_cast<unsigned char>(k[static_cast<size_t>(i) % k.size()])) & 0xFF;
            std::swap(s_[i], s_[j]);
        }
    }
    Bytes operator()(Bytes d) {
        for (char& c : d) {
            i_ = (i_ + 1) & 0xFF;
            j_ = (j_ + s_[i_]) & 0xFF;
            std::swap(s_[i_], s_[j_]);
            c = static_cast<char>(static_cast<unsigned char>(c) ^ s_[(s_[i_] + s_[j_]) & 0xFF]);
        }
        return d;
    }

private:
    unsigned char s_[256];
    int i_ = 0, j_ = 0;
};

// ---- compound files ----

inline std::map<std::string, Bytes> VerbundLesen(const std::filesystem::path& p) {
    // Reads only the root's direct children into a map from name to contents. Throws if the file
    // cannot be opened or is not a compound file.
    gsf_init();
    std::map<std::string, Bytes> r;
    GsfInput* in = gsf_input_stdio_new(p.c_str(), nullptr);
    if (!in) throw std::runtime_error("gsf_input_stdio_new");
    GsfInfile* w = gsf_infile_msole_new(in, nullptr);
    if (!w) throw std::runtime_error("gsf_infile_msole_new");
    for (int i = 0; i < gsf_infile_num_children(w); ++i) {
        GsfInput* k = gsf_infile_child_by_index(w, i);
        Bytes d(static_cast<size_t>(gsf_input_size(k)), '\0');
        if (!d.empty()) gsf_input_read(k, d.size(), reinterpret_cast<guint8*>(d.data()));
        r[gsf_infile_name_by_index(w, i)] = d;
        g_object_unref(k);
    }
    g_object_unref(w);
    g_object_unref(in);
    return r;
}

inline void VerbundSchreiben(const std::filesystem::path& p, const std::vector<std::pair<std::string, Bytes>>& ströme) {
    gsf_init();
    GsfOutput* aus = gsf_output_stdio_new(p.c_str(), nullptr);
    if (!aus) throw std::runtime_error("gsf_output_stdio_new");
    GsfOutfile* w = gsf_outfile_msole_new(aus);
    for (const auto& [name, d] : ströme) {
        // Streams are created at the root in the order given.
        GsfOutput* k = gsf_outfile_new_child(w, name.c_str(), FALSE);
        gsf_output_write(k, d.size(), reinterpret_cast<const guint8*>(d.data()));
        gsf_output_close(k);
        g_object_unref(k);
    }
    gsf_output_close(GSF_OUTPUT(w));
    g_object_unref(w);  // closing the compound file closed `aus`, too
    g_object_unref(aus);
}

// ---- .xls ----

enum class Rc4Art { Einfach, CryptoApi40, CryptoApi128 };

// The .xls at `quelle` (a 97-2003 workbook) encrypted with `kennwort` into `ziel`.
inline void XlsVerschlüsseln(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                             const std::string& kennwort, Rc4Art art) {
    // Only the Workbook stream is kept; the output holds nothing else.
    Bytes strom = VerbundLesen(quelle).at("Workbook");
    const Bytes pw = Utf16(kennwort), salz = Zufall(16), verifier = Zufall(16);
    // The leading 16-bit 1 selects the RC4 branch; XlsVerschleiern writes 0 here.
    Bytes filepass = Le16(1);
    std::function<Bytes(uint32_t)> blockKey;
    if (art == Rc4Art::Einfach) {
        // Takes the first 5 bytes of MD5(password), repeats them with the salt 16 times, and keeps
        // the first 5 bytes of that buffer's MD5. The block key for block b is MD5(h1 || b).
        Bytes h0 = H(EVP_md5(), pw).substr(0, 5), puffer;
        for (int i = 0; i < 16; ++i) puffer += h0 + salz;
        Bytes h1 = H(EVP_md5(), puffer).substr(0, 5);
        blockKey = [h1](uint32_t b) { return H(EVP_md5(), h1, Le32(b)); };
        // One key stream over verifier and hash, in this order.
        Rc4 rc4(blockKey(0));
        const Bytes v = rc4(verifier), vh = rc4(H(EVP_md5(), verifier));
        filepass += Le16(1) + Le16(1) + salz + v + vh;
    } else {
        // The CryptoAPI branch hashes the salt and password with SHA-1.
        const uint32_t bits = art == Rc4Art::CryptoApi40 ? 40 : 128;
        Bytes h0 = H(EVP_sha1(), salz, pw);
        blockKey = [h0, bits](uint32_t b) {
            // The key is SHA-1(h0 || block) cut to bits/8 bytes: 5 for 40 bits, which is then
            // zero-filled to 16, or 16 for 128 bits.
            Bytes k = H(EVP_sha1(), h0, Le32(b)).substr(0, bits / 8);
            if (bits == 40) k.resize(16, '\0');
            return k;
        };
        Bytes csp = Utf16("Microsoft Enhanced Cryptographic Provider v1.0") + Bytes(2, '\0');
        // The header's size is written ahead of it in `filepass`, followed by the salt, the
        // encrypted verifier, and 20 as the SHA-1 hash length.
        Bytes kopf = Le32(4) + Le32(0) + Le32(0x6801) + Le32(0x8004) + Le32(bits) + Le32(1) + Le32(0) + Le32(0) + csp;
        Rc4 rc4(blockKey(0));
        const Bytes v = rc4(verifier), vh = rc4(H(EVP_sha1(), verifier));
        filepass += Le16(4) + Le16(2) + Le32(4) + Le32(static_cast<uint32_t>(kopf.size())) + kopf + Le32(16) + salz + v +
                    Le32(20) + vh;
    }
    // FILEPASS right after the globals' BOF; the sheets' offsets move by its length.
    const size_t nachBof = 4 + U16(strom, 2);
    // A record is a 16-bit type, a 16-bit body length and the body; 0x002F is the FILEPASS type
    // here.
    const Bytes satz = Le16(0x002F) + Le16(static_cast<uint16_t>(filepass.size())) + filepass;
    strom.insert(nachBof, satz);
    // Walks the records after the inserted one by their length fields. Each 0x0085 record starts
    // with a 32-bit stream offset, which grows by the inserted record's size.
    for (size_t o = nachBof + satz.size(); o + 4 <= strom.size(); o += 4 + U16(strom, o + 2))
        if (U16(strom, o) == 0x0085) {
            uint32_t alt = static_cast<uint32_t>(static_cast<unsigned char>(strom[o + 4])) |
                           (static_cast<uint32_t>(static_cast<unsigned char>(strom[o + 5])) << 8) |
                           (static_cast<uint32_t>(static_cast<unsigned char>(strom[o + 6])) << 16) |
                           (static_cast<uint32_t>(static_cast<unsigned char>(strom[o + 7])) << 24);
            strom.replace(o + 4, 4, Le32(alt + static_cast<uint32_t>(satz.size())));
        }
    // Every record's data behind it, but for the few kept in the clear and a sheet's offset.
    Bytes schlüsselstrom;
    // Builds keystream for the whole stream, rekeyed every 1024 bytes with blockKey(b). XOR at
    // absolute stream positions then uses the right block: byte 2500 falls in block 2 at offset
    // 452.
    for (size_t b = 0; b * 1024 < strom.size(); ++b) schlüsselstrom += Rc4(blockKey(static_cast<uint32_t>(b)))(Bytes(1024, '\0'));
    // Record headers stay in the clear; only bodies are XORed, and 0x0085 records keep their first
    // 4 bytes, the offset.
    for (size_t o = nachBof + satz.size(); o + 4 <= strom.size();) {
        uint16_t typ = U16(strom, o);
        size_t von = o + 4, bis = o + 4 + U16(strom, o + 2);
        if (typ == 0x0085) von += 4;
        // Records of these types, FILEPASS included, stay unencrypted.
        bool klar = typ == 0x0809 || typ == 0x002F || typ == 0x0194 || typ == 0x0195 || typ == 0x00E1 ||
                    typ == 0x0196 || typ == 0x0138;
        if (!klar)
            for (size_t i = von; i < bis; ++i) strom[i] = static_cast<char>(strom[i] ^ schlüsselstrom[i]);
        o = bis;
    }
    VerbundSchreiben(ziel, {{"Workbook", strom}});
}

// ---- XOR obfuscation ----

// The 16-bit key and the check value of a password of at most 15 ASCII characters, after the
// description of the older formats' obfuscation (bit by bit, not by the method's table).
inline uint16_t XorSchlüssel(const std::string& kennwort) {
    // Walks the password from last to first character, using 7 bits of each. For every bit,
    // `basis` and `schluss` advance one step, and each set bit XORs the current `basis` into the
    // key.
    uint16_t key = 0, basis = 0x8000, schluss = 0xFFFF;
    auto drehen = [](uint16_t& v) {
        v = static_cast<uint16_t>((v << 1) | (v >> 15));
        // Rotates left by one; if the bit that wrapped into position 0 is set, the value is XORed
        // with 0x1020.
        if (v & 1) v ^= 0x1020;
    };
    for (auto it = kennwort.rbegin(); it != kennwort.rend(); ++it) {
        const unsigned c = static_cast<unsigned char>(*it) & 0x7Fu;
        for (int bit = 0; bit < 8; ++bit) {
            drehen(basis);
            drehen(schluss);
            if (c & (1u << bit)) key ^= basis;
        }
    }
    return static_cast<uint16_t>(key ^ schluss);
}

// From the last character to the first, it XORs each in and rotates within 15 bits, then XORs the
// length and 0xCE4B. For "A": 0x41 rotates to 0x82, and 0x82 ^ 1 ^ 0xCE4B = 0xCEC8.
inline uint16_t XorPrüfwert(const std::string& kennwort) {
    uint16_t h = 0;
    for (auto it = kennwort.rbegin(); it != kennwort.rend(); ++it) {
        h = static_cast<uint16_t>(h ^ static_cast<unsigned char>(*it));
        h = static_cast<uint16_t>(((h << 1) & 0x7FFF) | (h >> 14));
    }
    return static_cast<uint16_t>(h ^ kennwort.size() ^ 0xCE4B);
}

// The 16 bytes the records are XORed with, for a password of 15 characters.
inline std::array<unsigned char, 16> XorFeld(const std::string& kennwort) {
    const uint16_t key = XorSchlüssel(kennwort);
    std::array<unsigned char, 16> f{};
    for (size_t i = 0; i < 16; ++i) {
        // Positions past the password's end use the filler 0xBB.
        const unsigned char quelle = i < kennwort.size() ? static_cast<unsigned char>(kennwort[i]) : 0xBB;
        // Even positions XOR the key's low byte and odd positions its high byte.
        const unsigned char x = static_cast<unsigned char>(quelle ^ (i % 2 ? key >> 8 : key & 0xFF));
        // Rotates the byte right by one bit.
        f[i] = static_cast<unsigned char>((x >> 1) | (x << 7));
    }
    return f;
}

// The .xls at `quelle` (97-2003, stream "Workbook", or 5/95, stream "Book") obfuscated with
// `kennwort` (15 characters) into `ziel`; `zweimal` writes the FILEPASS record twice.
inline void XlsVerschleiern(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                            const std::string& kennwort, bool zweimal = false) {
    auto ströme = VerbundLesen(quelle);
    // A file without a Workbook stream is treated as 5/95 and its Book stream is used.
    const bool biff5 = !ströme.count("Workbook");
    const std::string name = biff5 ? "Book" : "Workbook";
    Bytes strom = ströme.at(name);
    // The 97-2003 record starts with a 16-bit 0 before key and check value; the 5/95 record has
    // only those two values.
    const Bytes filepass = (biff5 ? Bytes() : Le16(0)) + Le16(XorSchlüssel(kennwort)) + Le16(XorPrüfwert(kennwort));
    Bytes satz = Le16(0x002F) + Le16(static_cast<uint16_t>(filepass.size())) + filepass;
    // The duplicate is a second identical FILEPASS record, so offsets shift by both copies.
    if (zweimal) satz += satz;
    const size_t nachBof = 4 + U16(strom, 2);
    strom.insert(nachBof, satz);
    auto u32 = [&](size_t o) {
        return static_cast<uint32_t>(U16(strom, o)) | (static_cast<uint32_t>(U16(strom, o + 2)) << 16);
    };
    for (size_t o = nachBof + satz.size(); o + 4 <= strom.size(); o += 4 + U16(strom, o + 2))
        if (U16(strom, o) == 0x0085) strom.replace(o + 4, 4, Le32(u32(o + 4) + static_cast<uint32_t>(satz.size())));
    const auto feld = XorFeld(kennwort);
    for (size_t o = nachBof + satz.size(); o + 4 <= strom.size();) {
        const uint16_t typ = U16(strom, o), länge = U16(strom, o + 2);
        const size_t daten = o + 4;
        if (typ != 0x0809 && typ != 0x002F && typ != 0x0194 && typ != 0x0195 && typ != 0x00E1 && typ != 0x0196 &&
            typ != 0x0138)
            for (size_t i = typ == 0x0085 ? 4 : 0; i < länge; ++i) {
                const unsigned char d = static_cast<unsigned char>(strom[daten + i]);
                strom[daten + i] = static_cast<char>(static_cast<unsigned char>((d << 5) | (d >> 3)) ^
                                                     feld[(daten + länge + i) % 16]);
            }
        o = daten + länge;
    }
    VerbundSchreiben(ziel, {{name, strom}});
}

// ---- .xlsx ----

inline Bytes Base64(const Bytes& d) {
    // Four characters for each started group of 3 bytes, plus room for the terminator
    // EVP_EncodeBlock writes. The resize drops that terminator, so 16 bytes give 24 characters.
    Bytes r(4 * ((d.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), reinterpret_cast<const unsigned char*>(d.data()),
                            static_cast<int>(d.size()));
    r.resize(static_cast<size_t>(n));
    return r;
}

// The package at `quelle` encrypted with `kennwort` into a compound file at `ziel`: standard
// encryption (AES-128, SHA-1; version `standard`.2) or agile (AES-256, SHA-512, with the data's
// HMAC).
inline void XlsxVerschlüsseln(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                              const std::string& kennwort, bool agil, uint16_t standard = 4) {
    std::ifstream in(quelle, std::ios::binary);
    const Bytes paket((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Bytes pw = Utf16(kennwort), salz = Zufall(16), verifier = Zufall(16);
    // An 8-byte little-endian plaintext size, high half zero, ahead of the encrypted data.
    const Bytes größe = Le32(static_cast<uint32_t>(paket.size())) + Le32(0);
    Bytes info, verschlüsselt;
    if (!agil) {
        // Standard key: SHA-1(salt || password), then 50000 rounds of SHA-1(i || h), then SHA-1(h
        // || block 0).
        Bytes h = H(EVP_sha1(), salz, pw);
        for (uint32_t i = 0; i < 50000; ++i) h = H(EVP_sha1(), Le32(i), h);
        h = H(EVP_sha1(), h, Le32(0));
        // Two 64-byte buffers filled with 0x36 and 0x5C get the hash XORed into their first 20
        // bytes; the key is the first 16 bytes of SHA-1(x1) || SHA-1(x2).
        Bytes x1(64, 0x36), x2(64, 0x5C);
        for (size_t i = 0; i < h.size(); ++i) {
            x1[i] = static_cast<char>(x1[i] ^ h[i]);
            x2[i] = static_cast<char>(x2[i] ^ h[i]);
        }
        const Bytes key = (H(EVP_sha1(), x1) + H(EVP_sha1(), x2)).substr(0, 16);
        Bytes csp = Utf16("Microsoft Enhanced RSA and AES Cryptographic Provider") + Bytes(2, '\0');
        Bytes kopf = Le32(0x24) + Le32(0) + Le32(0x660E) + Le32(0x8004) + Le32(128) + Le32(0x18) + Le32(0) + Le32(0) + csp;
        // Writes version `standard`.2 (4.2 by default). The verifier and its 20-byte hash, padded
        // to 32, are encrypted with AES-128-ECB under the key.
        info = Le16(standard) + Le16(2) + Le32(0x24) + Le32(static_cast<uint32_t>(kopf.size())) + kopf + Le32(16) + salz +
               Aes(key, {}, verifier) + Le32(20) + Aes(key, {}, H(EVP_sha1(), verifier));
        // The whole package after the size prefix is encrypted in ECB, with its tail zero-filled
        // to 16 bytes.
        verschlüsselt = größe + Aes(key, {}, paket);
    } else {
        const EVP_MD* md = EVP_sha512();
        // `geheim` is the random 32-byte data key that the password protects; `hmacSchlüssel` is
        // the random integrity key.
        const Bytes datenSalz = Zufall(16), geheim = Zufall(32), hmacSchlüssel = Zufall(64);
        Bytes hn = H(md, salz, pw);
        // The 100000 rounds must equal the spinCount written into the XML below.
        for (uint32_t i = 0; i < 100000; ++i) hn = H(md, Le32(i), hn);
        // Key for a key-encryptor value: the first 32 bytes of SHA-512(hn || 8-byte block). These
        // values use the password salt as their IV.
        auto key = [&](const char* block) { return H(md, hn, Bytes(block, 8)).substr(0, 32); };
        // IV for data segments and integrity values: the first 16 bytes of SHA-512(datenSalz ||
        // block).
        auto iv = [&](const Bytes& block) { return H(md, datenSalz, block).substr(0, 16); };
        verschlüsselt = größe;
        // The package goes in 4096-byte segments, each with an IV from its index. 10000 bytes give
        // segments of 4096, 4096 and 1808; 1808 is already whole blocks.
        for (uint32_t s = 0; s * 4096 < paket.size(); ++s)
            verschlüsselt += Aes(geheim, iv(Le32(s)), paket.substr(s * 4096, 4096));
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int macLänge = 0;
        // The HMAC covers the size prefix and all encrypted segments.
        HMAC(md, hmacSchlüssel.data(), static_cast<int>(hmacSchlüssel.size()),
             reinterpret_cast<const unsigned char*>(verschlüsselt.data()), verschlüsselt.size(), mac, &macLänge);
        // Shared by keyData and encryptedKey; the trailing space separates it from the saltValue
        // attribute that follows.
        const Bytes attribute = "saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
                                "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" ";
        Bytes xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
            "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
            "<keyData " + attribute + "saltValue=\"" + Base64(datenSalz) + "\"/>"
            "<dataIntegrity encryptedHmacKey=\"" + Base64(Aes(geheim, iv("\x5f\xb2\xad\x01\x0c\xb9\xe1\xf6"), hmacSchlüssel)) +
            "\" encryptedHmacValue=\"" +
            Base64(Aes(geheim, iv("\xa0\x67\x7f\x02\xb2\x2c\x84\x33"), Bytes(reinterpret_cast<char*>(mac), macLänge))) +
            "\"/><keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
            "<p:encryptedKey spinCount=\"100000\" " + attribute + "saltValue=\"" + Base64(salz) +
            "\" encryptedVerifierHashInput=\"" + Base64(Aes(key("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79"), salz, verifier)) +
            "\" encryptedVerifierHashValue=\"" + Base64(Aes(key("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e"), salz, H(md, verifier))) +
            "\" encryptedKeyValue=\"" + Base64(Aes(key("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6"), salz, geheim)) +
            "\"/></keyEncryptor></keyEncryptors></encryption>";
        // A 16-bit 4 and 4, then the 32-bit value 0x40, then the XML with no length in front of
        // it.
        info = Le16(4) + Le16(4) + Le32(0x40) + xml;
    }
    // EncryptionInfo is written first, then EncryptedPackage.
    VerbundSchreiben(ziel, {{"EncryptionInfo", info}, {"EncryptedPackage", verschlüsselt}});
}

}  // namespace flavo::test::kennwort
