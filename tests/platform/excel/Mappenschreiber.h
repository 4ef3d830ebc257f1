#pragma once
// Test workbooks written by libxlsxwriter (a writer we did not write), damaged copies, and
// worksheets of Excel 3 and 4 assembled here.
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Variant.h"

namespace flavo::test {

struct MappenArt {
    std::string blatt = "ALB";
    bool diagrammAktiv = false;  // adds a chart sheet and makes it the active tab
    bool inlineText = false;     // texts as inline strings (the writer's constant-memory mode)
    bool zweitesBlattAktiv = false;  // adds an empty worksheet "Leer" after the data and activates it
};

// One row per entry, row 1 first; in a row, column A first. Empty cells are left out, Strings,
// Doubles, Booleans and Dates (written with the format "dd.mm.yyyy") are written as such.
inline void XlsxSchreiben(const std::filesystem::path& p, const std::vector<std::vector<Variant>>& zeilen,
                          const MappenArt& art = {}) {
    lxw_workbook_options opt{};
    opt.constant_memory = art.inlineText ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(p.c_str(), &opt);
    if (!wb) throw std::runtime_error("libxlsxwriter: workbook_new");
    lxw_worksheet* ws = workbook_add_worksheet(wb, art.blatt.c_str());
    lxw_format* datum = workbook_add_format(wb);
    format_set_num_format(datum, "dd.mm.yyyy");
    for (size_t r = 0; r < zeilen.size(); ++r) {
        for (size_t c = 0; c < zeilen[r].size(); ++c) {
            const Variant& v = zeilen[r][c];
            auto row = static_cast<lxw_row_t>(r);
            auto col = static_cast<lxw_col_t>(c);
            switch (v.Typ()) {
                case VarTyp::Empty: break;
                case VarTyp::String: worksheet_write_string(ws, row, col, v.Text().c_str(), nullptr); break;
                case VarTyp::Boolean: worksheet_write_boolean(ws, row, col, CBool(v) ? 1 : 0, nullptr); break;
                case VarTyp::Date: worksheet_write_number(ws, row, col, CDate(v).Wert, datum); break;
                default: worksheet_write_number(ws, row, col, CDbl(v), nullptr); break;
            }
        }
    }
    if (art.zweitesBlattAktiv) worksheet_activate(workbook_add_worksheet(wb, "Leer"));
    if (art.diagrammAktiv) {
        lxw_chartsheet* cs = workbook_add_chartsheet(wb, "Diagramm");
        lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
        std::string werte = "='" + art.blatt + "'!$B$2:$B$4";
        chart_add_series(chart, nullptr, werte.c_str());
        chartsheet_set_chart(cs, chart);
        chartsheet_activate(cs);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("libxlsxwriter: workbook_close");
}

// A copy of a package with one part replaced by `inhalt` (or added).
inline void TeilErsetzen(const std::filesystem::path& quelle, const std::filesystem::path& ziel,
                         const std::string& teil, const std::string& inhalt) {
    std::filesystem::copy_file(quelle, ziel, std::filesystem::copy_options::overwrite_existing);
    int fehler = 0;
    zip_t* z = zip_open(ziel.c_str(), 0, &fehler);
    if (!z) throw std::runtime_error("zip_open");
    // The buffer must outlive zip_close, which is when libzip reads it.
    auto* puffer = new std::string(inhalt);
    zip_source_t* src = zip_source_buffer(z, puffer->data(), puffer->size(), 0);
    if (!src || zip_file_add(z, teil.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip_file_add");
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
    delete puffer;
}

// ---- Excel 3 and 4 worksheets, assembled record by record (no program at hand writes them) ----

// A cell of such a sheet (row and column from 0): a number, a text or a truth value; as a
// formula, the value is its stored result. `xf` 2 is the date format "DD.MM.YYYY", 1 "0.00".
struct AlteZelle {
    uint16_t zeile, spalte;
    Variant wert;
    bool formel = false;
    uint16_t xf = 0;
};

// The bytes of a worksheet file of Excel `version` (3 or 4) with the given cells, its texts
// in Windows Western.
inline std::string AltesBlatt(int version, const std::vector<AlteZelle>& zellen) {
    auto le16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
    auto satz = [&](unsigned typ, const std::string& d) { return le16(typ) + le16(static_cast<unsigned>(d.size())) + d; };
    auto text8 = [](const std::string& utf8) {
        std::string r;  // UTF-8 to Windows Western, enough for the Latin-1 letters of the tests
        for (size_t i = 0; i < utf8.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0xC0 && i + 1 < utf8.size()) r += static_cast<char>(((c & 0x1F) << 6) | (utf8[++i] & 0x3F));
            else r += static_cast<char>(c);
        }
        return r;
    };
    auto zahl = [](double v) {
        std::string r(8, '\0');
        std::memcpy(r.data(), &v, 8);
        return r;
    };
    const bool vier = version == 4;
    std::string d = satz(vier ? 0x0409 : 0x0209, le16(0) + le16(0x0010) + le16(0));
    d += satz(0x0042, le16(1252));
    d += satz(0x0231, le16(200) + le16(0) + le16(0x7FFF) + "\x05" + "Arial");
    for (std::string f : {"General", "0.00", "DD.MM.YYYY"})
        d += satz(vier ? 0x041E : 0x001E, (vier ? le16(0) : std::string()) + static_cast<char>(f.size()) + f);
    for (int f = 0; f < 3; ++f) d += satz(vier ? 0x0443 : 0x0243, std::string{0, static_cast<char>(f)} + std::string(10, '\0'));
    uint16_t zeilen = 0, spalten = 0;
    for (const auto& z : zellen) {
        zeilen = std::max<uint16_t>(zeilen, static_cast<uint16_t>(z.zeile + 1));
        spalten = std::max<uint16_t>(spalten, static_cast<uint16_t>(z.spalte + 1));
    }
    d += satz(0x0200, le16(0) + le16(zeilen) + le16(0) + le16(spalten) + le16(0));
    for (const auto& z : zellen) {
        const std::string ort = le16(z.zeile) + le16(z.spalte) + le16(z.xf);
        if (z.formel) {
            std::string ergebnis, formel, nachher;
            switch (z.wert.Typ()) {
                case VarTyp::String: {
                    const std::string t = text8(z.wert.Text());
                    ergebnis = std::string(6, '\0') + "\xFF\xFF";
                    formel = "\x17" + std::string(1, static_cast<char>(t.size())) + t;  // the text as a constant
                    nachher = satz(0x0207, le16(static_cast<unsigned>(t.size())) + t);
                    break;
                }
                case VarTyp::Boolean:
                    ergebnis = std::string("\x01\0", 2) + static_cast<char>(CBool(z.wert) ? 1 : 0) + std::string(3, '\0') + "\xFF\xFF";
                    formel = std::string("\x1D", 1) + static_cast<char>(CBool(z.wert) ? 1 : 0);
                    break;
                default:
                    ergebnis = zahl(CDbl(z.wert));
                    formel = "\x1F" + zahl(CDbl(z.wert));
                    break;
            }
            d += satz(vier ? 0x0406 : 0x0206, ort + ergebnis + le16(0) + le16(static_cast<unsigned>(formel.size())) + formel);
            d += nachher;
        } else if (z.wert.Typ() == VarTyp::String) {
            const std::string t = text8(z.wert.Text());
            d += satz(0x0204, ort + le16(static_cast<unsigned>(t.size())) + t);
        } else if (z.wert.Typ() == VarTyp::Boolean) {
            d += satz(0x0205, ort + static_cast<char>(CBool(z.wert) ? 1 : 0) + '\0');
        } else {
            d += satz(0x0203, ort + zahl(CDbl(z.wert)));
        }
    }
    return d + satz(0x000A, "");
}

inline void DateiSchreiben(const std::filesystem::path& p, const std::string& inhalt) {
    std::ofstream out(p, std::ios::binary);
    out << inhalt;
}

}  // namespace flavo::test
