#pragma once
// Test workbooks written by libxlsxwriter (a writer we did not write), and damaged copies.
#include <xlsxwriter.h>
#include <zip.h>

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

inline void DateiSchreiben(const std::filesystem::path& p, const std::string& inhalt) {
    std::ofstream out(p, std::ios::binary);
    out << inhalt;
}

}  // namespace flavo::test
