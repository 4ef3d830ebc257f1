#pragma once
// The spreadsheet object model the component reads parcel data with: the application, its open
// workbooks, their sheets and cell values, over .xlsx files (Office Open XML, read with libzip,
// pugixml and libxml2) and .xls files (Excel 5/95 and 97-2003: the compound file opened with
// libgsf, the records read by the layer; Excel 3 and 4 worksheets, whose file is the record
// stream itself, by the same reader). The layer only reads: it never writes a workbook.
//
//   auto app = excel::Application::Global();
//   auto mappe = app->Workbooks().Open("/daten/alb.xls");
//   auto blatt = app->Worksheets(mappe->ActiveSheet()->Name());
//   Variant a = blatt->Cells(2, 1).Value();
//   mappe->Close();
//
// Cell values are Variants as the spreadsheet hands them out: text as String, every number as
// Double, booleans as Boolean, cells whose number format shows a date or time as Date, empty
// cells as Empty; a formula cell gives the result stored with it (none stored: Empty, and a line
// in the error log). A cell holding an error value (#DIV/0!, #N/A, ...) has no Variant form:
// reading it raises 13, as taking the spreadsheet's error value as a text or number does.
//
// Workbooks encrypted with the formats' default password are decrypted in memory and read; one
// with any other password is refused as encrypted. Shared strings are held once for all cells
// that show them; a workbook whose cells and texts would take more than the memory budget
// (FLAVO_EXCEL_SPEICHER_MB, default 512 MB) is refused. A damaged .xlsx worksheet refuses only
// itself: the workbook opens when another worksheet reads.
//
// Application, Workbook and the sheets are COM objects (held in ComPtr, asked for by their IID);
// Range is a light handle. Failures are flavo::Laufzeitfehler with the spreadsheet's numbers:
// 1004 for a workbook that cannot be opened (out of memory included), for a damaged worksheet
// and for a cell outside the sheet, 9 for a sheet name that names no worksheet, 91 when no
// workbook is open, ObjektGetrennt for a workbook or sheet used after its workbook was closed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Com.h"
#include "runtime/Variant.h"

namespace flavo::excel {

// Sheet types as the object model numbers them.
inline constexpr int32_t xlWorksheet = -4167;
inline constexpr int32_t xlChart = -4109;

namespace fehler {
inline constexpr int32_t Anwendung = 1004;                   // the application refused the call
inline constexpr int32_t ObjektGetrennt = -2147221080;       // the object's workbook has been closed
}  // namespace fehler

// Largest part of a workbook the layer unpacks (a sheet, the shared strings, ...) and largest
// .xls file it reads; bigger ones are refused as damaged rather than filling the memory.
inline constexpr uint64_t MaxTeilGröße = 100u * 1024u * 1024u;
// Largest sum of all parts unpacked from one .xlsx.
inline constexpr uint64_t MaxMappenGröße = 300u * 1024u * 1024u;

namespace detail {
struct Kern;  // one open workbook: its sheets and cell source
}  // namespace detail

class Application;
class Workbook;
class Workbooks;
class Worksheet;

// One cell of a worksheet.
class Range {
public:
    Range() = default;
    int32_t Row() const { return zeile_; }
    int32_t Column() const { return spalte_; }
    // The cell's value (see above); ObjektGetrennt once the workbook is closed, 91 on Nothing.
    Variant Value() const;

private:
    friend class Worksheet;
    Range(std::shared_ptr<detail::Kern> k, int blatt, int32_t zeile, int32_t spalte)
        : k_(std::move(k)), blatt_(blatt), zeile_(zeile), spalte_(spalte) {}
    std::shared_ptr<detail::Kern> k_;
    int blatt_ = -1;
    int32_t zeile_ = 0;
    int32_t spalte_ = 0;
};

// What every sheet of a workbook has: a worksheet or a chart sheet.
class Sheet : public ComObjekt {
public:
    static constexpr GUID IID{0x3F1C9A40, 0x7B22, 0x4C51, {0xA8, 0x0D, 0x61, 0x2E, 0x94, 0x5B, 0x17, 0xC3}};

    std::string Name() const;
    int32_t Type() const;  // xlWorksheet or xlChart (other sheet kinds report xlChart, too: no cells)
    int32_t Index() const { return blatt_ + 1; }  // position among the workbook's sheets

protected:
    friend class Workbook;
    Sheet(std::shared_ptr<detail::Kern> k, int blatt) : k_(std::move(k)), blatt_(blatt) {}
    void* Schnittstelle(const GUID& iid) override;
    std::shared_ptr<detail::Kern> k_;
    int blatt_;
};

class Worksheet : public Sheet {
public:
    static constexpr GUID IID{0x3F1C9A41, 0x7B22, 0x4C51, {0xA8, 0x0D, 0x61, 0x2E, 0x94, 0x5B, 0x17, 0xC3}};

    // The cell at row and column, both from 1; 1004 outside the sheet's size.
    Range Cells(int32_t row, int32_t column) const;

private:
    friend class Workbook;
    using Sheet::Sheet;
    void* Schnittstelle(const GUID& iid) override;
};

class Chart : public Sheet {
public:
    static constexpr GUID IID{0x3F1C9A42, 0x7B22, 0x4C51, {0xA8, 0x0D, 0x61, 0x2E, 0x94, 0x5B, 0x17, 0xC3}};

private:
    friend class Workbook;
    using Sheet::Sheet;
    void* Schnittstelle(const GUID& iid) override;
};

class Workbook : public ComObjekt {
public:
    static constexpr GUID IID{0x3F1C9A43, 0x7B22, 0x4C51, {0xA8, 0x0D, 0x61, 0x2E, 0x94, 0x5B, 0x17, 0xC3}};

    ~Workbook() override;

    std::string Name() const;      // the file name without its folder
    std::string FullName() const;  // the path it was opened by
    // The sheet that was active when the workbook was saved (the workbook's active tab).
    ComPtr<Sheet> ActiveSheet() const;
    // The worksheet of that name (ASCII letters compared without case); 9 when none, also when
    // the name is a chart sheet's; 1004 when that worksheet could not be read, and when the
    // workbook holds no worksheet at all.
    ComPtr<excel::Worksheet> Worksheets(const std::string& name) const;
    int32_t SheetCount() const;
    // Closes the workbook: it leaves the application's Workbooks and every later call on it or
    // its sheets raises ObjektGetrennt.
    void Close();

private:
    friend class Workbooks;
    explicit Workbook(std::shared_ptr<detail::Kern> k);
    void* Schnittstelle(const GUID& iid) override;
    ComPtr<Sheet> Blatt(int i) const;
    std::shared_ptr<detail::Kern> k_;
    mutable std::vector<ComPtr<Sheet>> blätter_;
};

// The open workbooks of the application, in the order they were opened.
class Workbooks {
public:
    // Opens the workbook at `FileName` (.xlsx or .xls, told apart by content, not by name) and
    // makes it the active workbook. 1004 when the file is missing, no workbook, damaged, holds
    // a part larger than MaxTeilGröße, is encrypted with a password of its own or needs more
    // than the memory budget.
    ComPtr<Workbook> Open(const std::string& FileName);
    int32_t Count() const { return static_cast<int32_t>(offen_.size()); }
    ComPtr<Workbook> Item(int32_t index) const;  // from 1; 9 outside

private:
    friend class Workbook;
    friend class Application;
    Workbooks() = default;
    std::vector<ComPtr<Workbook>> offen_;
};

class Application : public ComObjekt {
public:
    static constexpr GUID IID{0x3F1C9A44, 0x7B22, 0x4C51, {0xA8, 0x0D, 0x61, 0x2E, 0x94, 0x5B, 0x17, 0xC3}};

    // The application of the process, as the object library's global object provides it: made
    // on first use and kept while the library is loaded, never made visible, never ended.
    static ComPtr<Application> Global();

    excel::Workbooks& Workbooks() { return mappen_; }
    // The workbook opened last that is still open; 91 when none is.
    ComPtr<Workbook> ActiveWorkbook() const;
    // Worksheets(name) of the active workbook.
    ComPtr<excel::Worksheet> Worksheets(const std::string& name) const;

private:
    Application() = default;
    void* Schnittstelle(const GUID& iid) override;
    excel::Workbooks mappen_;
};

}  // namespace flavo::excel
