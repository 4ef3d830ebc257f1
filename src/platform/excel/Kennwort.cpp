// Workbooks encrypted with the formats' default password: .xls with XOR obfuscation, RC4 or
// RC4 CryptoAPI (the FILEPASS record), .xlsx in a compound file with standard or agile
// encryption. The spreadsheet application saves a workbook that has protection but no password
// to open that way and opens it without asking; so does this layer. A workbook with any other password is refused: the
// component has no way to ask for one.
//
// Hashes and AES come from OpenSSL's libcrypto. RC4 is done here: OpenSSL 3 keeps it only in
// its legacy provider, which a system need not have loaded, and it is a few lines.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <pugixml.hpp>

#include "platform/excel/Excel.h"
#include "platform/excel/Mappe.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::excel::detail {

namespace {

using Bytes = std::string;

[[noreturn]] void Verschlüsselt() { Beschädigt("Die Arbeitsmappe ist mit einem Kennwort verschlüsselt."); }

// The default password of the formats, as UTF-16LE: a fixed part of the file formats that
// every reader of them knows, not a secret.
Bytes Standardkennwort() {
    static const char ascii[] = "VelvetSweatshop";
    Bytes r;
    for (const char* p = ascii; *p; ++p) r += {*p, '\0'};
    return r;
}

Bytes Le32Bytes(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>(v >> 24)};
}

// ---- libcrypto ----

struct MdCtx {
    MdCtx() : p(EVP_MD_CTX_new()) {
        if (!p) throw std::bad_alloc();
    }
    ~MdCtx() { EVP_MD_CTX_free(p); }
    MdCtx(const MdCtx&) = delete;
    MdCtx& operator=(const MdCtx&) = delete;
    EVP_MD_CTX* p;
};

class Hash {
public:
    explicit Hash(const EVP_MD* md) : md_(md) {}
    Bytes operator()(std::string_view a, std::string_view b = {}) const {
        unsigned char aus[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestInit_ex(ctx_.p, md_, nullptr) != 1 || EVP_DigestUpdate(ctx_.p, a.data(), a.size()) != 1 ||
            EVP_DigestUpdate(ctx_.p, b.data(), b.size()) != 1 || EVP_DigestFinal_ex(ctx_.p, aus, &n) != 1)
            Verschlüsselt();
        return Bytes(reinterpret_cast<char*>(aus), n);
    }
    size_t Größe() const { return static_cast<size_t>(EVP_MD_get_size(md_)); }

private:
    const EVP_MD* md_;
    MdCtx ctx_;
};

// AES without padding; `iv` empty for ECB. The length must be a whole number of blocks.
Bytes Aes(std::string_view schlüssel, std::string_view iv, std::string_view daten) {
    const EVP_CIPHER* c = nullptr;
    switch (schlüssel.size()) {
        case 16: c = iv.empty() ? EVP_aes_128_ecb() : EVP_aes_128_cbc(); break;
        case 24: c = iv.empty() ? EVP_aes_192_ecb() : EVP_aes_192_cbc(); break;
        case 32: c = iv.empty() ? EVP_aes_256_ecb() : EVP_aes_256_cbc(); break;
        default: Verschlüsselt();
    }
    if (daten.size() % 16 != 0 || (!iv.empty() && iv.size() != 16)) Verschlüsselt();
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) throw std::bad_alloc();
    Bytes aus(daten.size(), '\0');
    int n = 0;
    if (EVP_DecryptInit_ex(ctx.get(), c, nullptr, reinterpret_cast<const unsigned char*>(schlüssel.data()),
                           iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(aus.data()), &n,
                          reinterpret_cast<const unsigned char*>(daten.data()), static_cast<int>(daten.size())) != 1)
        Verschlüsselt();
    return aus;
}

class Rc4 {
public:
    explicit Rc4(std::string_view schlüssel) {
        for (int i = 0; i < 256; ++i) s_[i] = static_cast<unsigned char>(i);
        unsigned char j = 0;
        for (int i = 0; i < 256; ++i) {
            j = static_cast<unsigned char>(j + s_[i] + static_cast<unsigned char>(schlüssel[static_cast<size_t>(i) % schlüssel.size()]));
            std::swap(s_[i], s_[j]);
        }
    }
    unsigned char Nächstes() {
        i_ = static_cast<unsigned char>(i_ + 1);
        j_ = static_cast<unsigned char>(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        return s_[static_cast<unsigned char>(s_[i_] + s_[j_])];
    }
    Bytes Anwenden(std::string_view d) {
        Bytes r(d);
        for (char& c : r) c = static_cast<char>(static_cast<unsigned char>(c) ^ Nächstes());
        return r;
    }

private:
    unsigned char s_[256];
    unsigned char i_ = 0, j_ = 0;
};

// ---- .xls ----

// The key of each 1024-byte block of the workbook stream.
class Rc4Schlüssel {
public:
    virtual ~Rc4Schlüssel() = default;
    virtual Bytes Block(uint32_t block) const = 0;
};

// RC4 with MD5 and a 40-bit key (the format's first encryption).
class Rc4Einfach : public Rc4Schlüssel {
public:
    explicit Rc4Einfach(std::string_view salz) : md5_(EVP_md5()) {
        Bytes h0 = md5_(Standardkennwort()).substr(0, 5);
        Bytes puffer;
        for (int i = 0; i < 16; ++i) puffer += h0 + Bytes(salz);
        basis_ = md5_(puffer).substr(0, 5);
    }
    Bytes Block(uint32_t block) const override { return md5_(basis_, Le32Bytes(block)); }

private:
    Hash md5_;
    Bytes basis_;
};

// RC4 CryptoAPI: SHA-1 and a key of 40 to 128 bits; 40 bits are padded to 128 with zeros.
class Rc4CryptoApi : public Rc4Schlüssel {
public:
    Rc4CryptoApi(std::string_view salz, uint32_t bits) : sha1_(EVP_sha1()), bytes_(bits / 8) {
        basis_ = sha1_(salz, Standardkennwort());
    }
    Bytes Block(uint32_t block) const override {
        Bytes k = sha1_(basis_, Le32Bytes(block)).substr(0, bytes_);
        if (bytes_ == 5) k.resize(16, '\0');
        return k;
    }

private:
    Hash sha1_;
    size_t bytes_;
    Bytes basis_;
};

// Records whose data stays in the clear, and the bytes in the clear at the start of a record.
bool UnverschlüsselterSatz(uint16_t typ) {
    switch (typ) {
        case 0x0809:  // BOF
        case 0x002F:  // FILEPASS
        case 0x0194:  // USREXCL
        case 0x0195:  // FILELOCK
        case 0x00E1:  // INTERFACEHDR
        case 0x0196:  // RRDINFO
        case 0x0138:  // RRDHEAD
            return true;
        default:
            return false;
    }
}

// Walks the records from `ab` on and hands each encrypted stretch to `f`: the record's data
// offset and length, and the offset from which its bytes are encrypted.
template <class F>
void VerschlüsselteSätze(std::string& strom, size_t ab, F&& f) {
    for (size_t o = ab; o + 4 <= strom.size();) {
        const uint16_t typ = U16(strom, o), länge = U16(strom, o + 2);
        const size_t daten = o + 4, ende = std::min(strom.size(), daten + länge);
        // A sheet entry's first four bytes, the sheet's offset in the stream, stay in the clear.
        if (!UnverschlüsselterSatz(typ)) f(daten, ende, typ == 0x0085 ? std::min(ende, daten + 4) : daten, länge);
        o = ende;
    }
}

// XOR obfuscation (Excel 5/95, and 97-2003 with encryption type 0): a 16-byte array made from the
// password, each record starting in it where its stream offset and its length point.
namespace xor_ {
constexpr uint16_t Anfangswerte[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                        0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr uint16_t Matrix[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
// The first byte of the method's padding; the default password, 15 characters long, needs no more.
constexpr unsigned char Füllung = 0xBB;

// The default password as the method takes it: one byte per character.
const std::string& Kennwort() {
    static const std::string k = "VelvetSweatshop";
    return k;
}

uint16_t Schlüssel() {
    const std::string& k = Kennwort();
    uint16_t s = Anfangswerte[k.size() - 1];
    int element = 0x68;
    for (auto it = k.rbegin(); it != k.rend(); ++it) {
        unsigned char c = static_cast<unsigned char>(*it);
        for (int bit = 0; bit < 7; ++bit, --element) {
            if (c & 0x40) s ^= Matrix[element];
            c = static_cast<unsigned char>(c << 1);
        }
    }
    return s;
}

uint16_t Prüfwert() {
    const std::string& k = Kennwort();
    std::string bytes = static_cast<char>(k.size()) + k;
    uint16_t v = 0;
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        v = static_cast<uint16_t>((((v & 0x4000) ? 1 : 0) | ((v << 1) & 0x7FFF)) ^ static_cast<unsigned char>(*it));
    return static_cast<uint16_t>(v ^ 0xCE4B);
}

std::array<unsigned char, 16> Feld(uint16_t schlüssel) {
    auto xorRor = [](unsigned char a, unsigned char b) {
        unsigned char x = static_cast<unsigned char>(a ^ b);
        return static_cast<unsigned char>((x >> 1) | (x << 7));
    };
    const unsigned char hoch = static_cast<unsigned char>(schlüssel >> 8), tief = static_cast<unsigned char>(schlüssel);
    const std::string& k = Kennwort();
    static_assert(sizeof("VelvetSweatshop") - 1 == 15);
    std::array<unsigned char, 16> f{};
    f[15] = xorRor(Füllung, hoch);
    f[14] = xorRor(static_cast<unsigned char>(k[14]), tief);
    for (size_t i = 14; i > 0; i -= 2) {
        f[i - 1] = xorRor(static_cast<unsigned char>(k[i - 1]), hoch);
        f[i - 2] = xorRor(static_cast<unsigned char>(k[i - 2]), tief);
    }
    return f;
}
}  // namespace xor_

// `kopf`: the key and the password's check value.
void XorEntschlüsseln(std::string& strom, std::string_view kopf, size_t ab) {
    if (kopf.size() < 4) Verschlüsselt();
    const uint16_t schlüssel = xor_::Schlüssel();
    if (U16(kopf, 0) != schlüssel || U16(kopf, 2) != xor_::Prüfwert()) Verschlüsselt();
    const auto feld = xor_::Feld(schlüssel);
    VerschlüsselteSätze(strom, ab, [&](size_t, size_t ende, size_t von, size_t länge) {
        for (size_t o = von; o < ende; ++o) {
            // The record's first byte takes the array's entry at its offset plus its length.
            const auto b = static_cast<unsigned char>(static_cast<unsigned char>(strom[o]) ^ feld[(o + länge) % 16]);
            strom[o] = static_cast<char>((b >> 5) | (b << 3));
        }
    });
}

}  // namespace

void XlsEntschlüsseln(std::string& strom, std::string_view filepass, size_t ab, bool biff5) {
    // Excel 5/95 knows only the obfuscation and stores no encryption type.
    if (biff5) return XorEntschlüsseln(strom, filepass, ab);
    if (filepass.size() >= 2 && U16(filepass, 0) == 0) return XorEntschlüsseln(strom, filepass.substr(2), ab);
    if (filepass.size() < 6 || U16(filepass, 0) != 1) Verschlüsselt();
    const uint16_t major = U16(filepass, 2), minor = U16(filepass, 4);
    std::unique_ptr<Rc4Schlüssel> schlüssel;
    Bytes verifier, verifierHash;
    if (major == 1 && minor == 1) {
        if (filepass.size() < 6 + 48) Verschlüsselt();
        schlüssel = std::make_unique<Rc4Einfach>(filepass.substr(6, 16));
        Rc4 rc4(schlüssel->Block(0));
        verifier = rc4.Anwenden(filepass.substr(22, 16));
        verifierHash = rc4.Anwenden(filepass.substr(38, 16));
        if (Hash(EVP_md5())(verifier) != verifierHash) Verschlüsselt();
    } else if ((major == 2 || major == 3 || major == 4) && minor == 2) {
        // Flags, header size, the header (its key size at 16), then the verifier.
        if (filepass.size() < 14) Verschlüsselt();
        const uint32_t kopf = U32(filepass, 10);
        const size_t v = 14 + static_cast<size_t>(kopf);
        if (kopf < 32 || filepass.size() < v + 4 + 16 + 16 + 4 + 20) Verschlüsselt();
        uint32_t bits = U32(filepass, 14 + 16);
        if (bits == 0) bits = 40;
        if (bits < 40 || bits > 128 || bits % 8 != 0 || U32(filepass, v) != 16) Verschlüsselt();
        schlüssel = std::make_unique<Rc4CryptoApi>(filepass.substr(v + 4, 16), bits);
        Rc4 rc4(schlüssel->Block(0));
        verifier = rc4.Anwenden(filepass.substr(v + 20, 16));
        verifierHash = rc4.Anwenden(filepass.substr(v + 40, 20));
        if (Hash(EVP_sha1())(verifier) != verifierHash) Verschlüsselt();
    } else {
        Verschlüsselt();
    }

    // The key stream runs over the whole stream, 1024 bytes per key, record headers included
    // though they stay in the clear.
    uint32_t block = UINT32_MAX;
    Bytes strom1024;
    auto xorAb = [&](size_t von, size_t bis) {
        for (size_t o = von; o < bis; ++o) {
            if (o / 1024 != block) {
                block = static_cast<uint32_t>(o / 1024);
                Rc4 rc4(schlüssel->Block(block));
                strom1024 = rc4.Anwenden(Bytes(1024, '\0'));
            }
            strom[o] = static_cast<char>(strom[o] ^ strom1024[o % 1024]);
        }
    };
    VerschlüsselteSätze(strom, ab, [&](size_t, size_t ende, size_t von, size_t) { xorAb(von, ende); });
}

namespace {

// ---- .xlsx ----

// The key of ECMA-376 standard encryption (AES-ECB, SHA-1, 50,000 rounds).
Bytes StandardSchlüssel(std::string_view salz, size_t bytes) {
    Hash sha1(EVP_sha1());
    Bytes h = sha1(salz, Standardkennwort());
    for (uint32_t i = 0; i < 50000; ++i) h = sha1(Le32Bytes(i), h);
    h = sha1(h, Le32Bytes(0));
    Bytes x1(64, 0x36), x2(64, 0x5C);
    for (size_t i = 0; i < h.size(); ++i) {
        x1[i] = static_cast<char>(x1[i] ^ h[i]);
        x2[i] = static_cast<char>(x2[i] ^ h[i]);
    }
    Bytes x3 = sha1(x1) + sha1(x2);
    if (bytes > x3.size()) Verschlüsselt();
    return x3.substr(0, bytes);
}

Bytes StandardPaket(std::string_view info, std::string_view paket) {
    // Version, flags, header size, the header (algorithm at 8, key size at 16), the verifier.
    if (info.size() < 12) Verschlüsselt();
    const uint32_t kopf = U32(info, 8);
    const size_t v = 12 + static_cast<size_t>(kopf);
    if (kopf < 32 || info.size() < v + 4 + 16 + 16 + 4 + 32) Verschlüsselt();
    const uint32_t alg = U32(info, 12 + 8), bits = U32(info, 12 + 16);
    if ((alg != 0x660E && alg != 0x660F && alg != 0x6610) || (bits != 128 && bits != 192 && bits != 256) ||
        U32(info, v) != 16)
        Verschlüsselt();
    const Bytes schlüssel = StandardSchlüssel(info.substr(v + 4, 16), bits / 8);
    const Bytes verifier = Aes(schlüssel, {}, info.substr(v + 20, 16));
    const Bytes verifierHash = Aes(schlüssel, {}, info.substr(v + 40, 32));
    if (Hash(EVP_sha1())(verifier) != verifierHash.substr(0, 20)) Verschlüsselt();
    const uint64_t größe = static_cast<uint64_t>(U32(paket, 0)) | (static_cast<uint64_t>(U32(paket, 4)) << 32);
    std::string_view daten = paket.substr(8);
    if (größe > daten.size()) Verschlüsselt();
    daten = daten.substr(0, daten.size() - daten.size() % 16);
    Bytes r = Aes(schlüssel, {}, daten);
    if (größe > r.size()) Verschlüsselt();
    r.resize(static_cast<size_t>(größe));
    return r;
}

Bytes Base64(const char* text) {
    std::string t;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') t += *p;
    if (t.size() % 4 != 0) Verschlüsselt();
    Bytes r(t.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()), reinterpret_cast<const unsigned char*>(t.data()),
                            static_cast<int>(t.size()));
    if (n < 0) Verschlüsselt();
    size_t auffüllung = 0;
    if (!t.empty() && t.back() == '=') ++auffüllung;
    if (t.size() > 1 && t[t.size() - 2] == '=') ++auffüllung;
    r.resize(static_cast<size_t>(n) - auffüllung);
    return r;
}

const EVP_MD* HashNamens(const std::string& name) {
    if (name == "SHA1") return EVP_sha1();
    if (name == "SHA256") return EVP_sha256();
    if (name == "SHA384") return EVP_sha384();
    if (name == "SHA512") return EVP_sha512();
    if (name == "MD5") return EVP_md5();
    Verschlüsselt();
}

// A hash brought to `bytes`: cut, or filled up with 0x36.
Bytes Passend(Bytes h, size_t bytes) {
    h.resize(bytes, 0x36);
    return h;
}

struct Parameter {
    const EVP_MD* md;
    Bytes salz;
    size_t schlüsselBytes, blockBytes;
};

Parameter ParameterLesen(const pugi::xml_node& n) {
    Parameter p;
    p.md = HashNamens(n.attribute("hashAlgorithm").value());
    p.salz = Base64(n.attribute("saltValue").value());
    const int bits = n.attribute("keyBits").as_int(0);
    p.blockBytes = static_cast<size_t>(n.attribute("blockSize").as_int(0));
    if (std::string(n.attribute("cipherAlgorithm").value()) != "AES" ||
        std::string(n.attribute("cipherChaining").value()) != "ChainingModeCBC" ||
        (bits != 128 && bits != 192 && bits != 256) || p.blockBytes != 16 || p.salz.size() < 1 || p.salz.size() > 65536)
        Verschlüsselt();
    p.schlüsselBytes = static_cast<size_t>(bits / 8);
    return p;
}

Bytes AgilesPaket(std::string_view info, std::string_view paket) {
    if (info.size() < 8) Verschlüsselt();
    pugi::xml_document doc;
    std::string_view xml = info.substr(8);
    if (!doc.load_buffer(xml.data(), xml.size())) Verschlüsselt();
    auto beschreibung = Kind(doc, "encryption");
    const Parameter daten = ParameterLesen(Kind(beschreibung, "keyData"));
    pugi::xml_node kennwort;
    for (auto k : Kind(beschreibung, "keyEncryptors").children())
        if (std::string(k.attribute("uri").value()) == "http://schemas.microsoft.com/office/2006/keyEncryptor/password")
            kennwort = Kind(k, "encryptedKey");
    if (!kennwort) Verschlüsselt();
    const Parameter k = ParameterLesen(kennwort);
    const long long runden = kennwort.attribute("spinCount").as_llong(-1);
    // The format allows at most ten million rounds.
    if (runden < 0 || runden > 10000000) Verschlüsselt();

    Hash h(k.md);
    Bytes hn = h(k.salz, Standardkennwort());
    for (uint32_t i = 0; i < static_cast<uint32_t>(runden); ++i) hn = h(Le32Bytes(i), hn);
    auto schlüssel = [&](const char (&block)[9]) { return Passend(h(hn, std::string_view(block, 8)), k.schlüsselBytes); };
    const Bytes iv = Passend(k.salz, k.blockBytes);
    auto entschlüsseln = [&](const Bytes& key, const char* attribut) {
        Bytes d = Base64(kennwort.attribute(attribut).value());
        return Aes(key, iv, d);
    };
    Bytes eingabe = entschlüsseln(schlüssel("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79"), "encryptedVerifierHashInput");
    Bytes wert = entschlüsseln(schlüssel("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e"), "encryptedVerifierHashValue");
    Bytes prüf = h(eingabe.substr(0, k.salz.size()));
    if (wert.size() < prüf.size() || wert.substr(0, prüf.size()) != prüf) Verschlüsselt();
    Bytes geheim = entschlüsseln(schlüssel("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6"), "encryptedKeyValue");
    if (geheim.size() < daten.schlüsselBytes) Verschlüsselt();
    geheim.resize(daten.schlüsselBytes);

    // The package in segments of 4096 bytes, each with an IV of its own.
    const uint64_t größe = static_cast<uint64_t>(U32(paket, 0)) | (static_cast<uint64_t>(U32(paket, 4)) << 32);
    std::string_view rest = paket.substr(8);
    if (größe > rest.size()) Verschlüsselt();
    Hash hd(daten.md);
    Bytes r;
    r.reserve(static_cast<size_t>(größe) + 4096);
    for (uint32_t segment = 0; r.size() < größe; ++segment) {
        std::string_view stück = rest.substr(0, std::min<size_t>(4096, rest.size()));
        rest.remove_prefix(stück.size());
        stück = stück.substr(0, stück.size() - stück.size() % 16);
        if (stück.empty()) Verschlüsselt();
        r += Aes(geheim, Passend(hd(daten.salz, Le32Bytes(segment)), daten.blockBytes), stück);
    }
    r.resize(static_cast<size_t>(größe));
    return r;
}

}  // namespace

std::string PaketEntschlüsseln(std::string_view info, std::string_view paket) {
    if (info.size() < 4 || paket.size() < 8) Verschlüsselt();
    const uint16_t major = U16(info, 0), minor = U16(info, 2);
    if ((major == 2 || major == 3 || major == 4) && minor == 2) return StandardPaket(info, paket);
    if (major == 4 && minor == 4) return AgilesPaket(info, paket);
    Verschlüsselt();
}

}  // namespace flavo::excel::detail
