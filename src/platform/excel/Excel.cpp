/*
 * Reads Excel workbooks into memory and offers them through a small read-only Excel object model.
 * Workbooks::Open checks the path and tells the format by the file's first bytes. It hands the
 * file to the xlsx or xls reader, logs what the reader could not read, and adds the Workbook to
 * the application's open list. Workbook, the sheet objects and Range share one Kern and each goes
 * through Kern::Offen, so after Workbook::Close they all raise the detached-object error. Each
 * sheet keeps its cells in Zellen as packed entries: a location key with the cell's kind in its
 * top byte, plus a 64-bit value. Abschließen sorts these entries and keeps one per cell, and Lesen
 * then finds a cell by binary search.
 */
#include "platform/excel/Excel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/excel/Mappe.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::excel {

namespace detail {

// Raises an application error with the given reason; inside Workbooks::Open it is caught and
// reported again as a could-not-open error carrying this reason.
void Beschädigt(const std::string& grund) { throw Laufzeitfehler(fehler::Anwendung, grund, "Excel"); }

// A null text gives an empty string; otherwise leading and trailing blanks, tabs and line ends are
// cut off.
std::string Bibliothekstext(const char* text) {
    std::string t = text ? text : "";
    const char* rand = " \t\r\n";
    // For an all-blank text find_first_not_of gives npos, and the min with size erases the whole
    // string instead of throwing.
    t.erase(0, std::min(t.size(), t.find_first_not_of(rand)));
    // On an empty string find_last_not_of gives npos, npos + 1 wraps to 0, and the erase does
    // nothing.
    t.erase(t.find_last_not_of(rand) + 1);
    return t;
}

Datum SerienDatum(double serie, bool system1904) {
    // The 1904 system starts 1462 days later, so its serial 0 is serial 1462 here.
    if (system1904) return Datum{serie + 1462};
    // The 1900 system counts a 29 February 1900 that never was: serials before it are one day
    // short of the calendar the language's dates follow.
    if (serie >= 1 && serie < 60) return Datum{serie + 1};
    // Example: serial 59 becomes 60, while serial 60 and every later serial stay as they are.
    return Datum{serie};
}

// True when a format code shows a date or a time: a d, m, y, h or s outside quoted text,
// escaped characters, fill and space markers and bracketed colours or conditions; bracketed
// elapsed-time parts ([h], [mm], [ss]) count as times.
bool DatumsFormat(const std::string& code) {
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            size_t e = code.find('"', i + 1);
            // An unclosed quote means the code cannot be read as a date.
            if (e == std::string::npos) return false;
            i = e;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Skips the escaped, fill or space character, so a letter after it never counts.
            ++i;
        } else if (c == '[') {
            size_t e = code.find(']', i + 1);
            if (e == std::string::npos) return false;
            std::string innen = code.substr(i + 1, e - i - 1);
            // Only a bracket made up entirely of h, m and s letters is a time part. "[h]:mm"
            // returns here, while "[Red]" is skipped whole, so its d does not count.
            bool zeit = !innen.empty();
            for (char k : innen)
                if (k != 'h' && k != 'H' && k != 'm' && k != 'M' && k != 's' && k != 'S') zeit = false;
            if (zeit) return true;
            i = e;
        } else {
            switch (c) {
                case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
                case 'h': case 'H': case 's': case 'S':
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

// The built-in formats that show dates and times (the locale-bound ones included).
bool DatumsFormatNummer(int id) {
    // Example: id 14 counts as a date; 23 to 26 do not.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

std::string ZellName(int32_t zeile, int32_t spalte) {
    std::string buchstaben;
    // Bijective base 26. Column 28: (27 % 26) gives 'B', then s = 27 / 26 = 1 gives 'A', so the
    // result is "AB". Column 26 gives "Z". A column of 0 or less gives no letters.
    for (int32_t s = spalte; s > 0; s = (s - 1) / 26)
        buchstaben.insert(buchstaben.begin(), static_cast<char>('A' + (s - 1) % 26));
    return buchstaben + std::to_string(zeile);
}

Mappe& Kern::Offen() const {
    // Close resets mappe, and every object of the workbook ends up here.
    if (!mappe)
        throw Laufzeitfehler(fehler::ObjektGetrennt,
                             "Automatisierungsfehler: Die Arbeitsmappe ist geschlossen, das Objekt ist getrennt.",
                             "Excel");
    return *mappe;
}

Speicherkonto::Speicherkonto() {
    uint64_t mb = StandardMB;
    if (const char* v = std::getenv("FLAVO_EXCEL_SPEICHER_MB")) {
        char* ende = nullptr;
        unsigned long long n = std::strtoull(v, &ende, 10);
        // Accepted only when the whole value is a number above 0 and below 2^40, so the shift by
        // 20 stays below 2^60. Example: "512" becomes 512 << 20 = 536870912 bytes. Otherwise
        // StandardMB applies.
        if (ende != v && *ende == 0 && n > 0 && n < (uint64_t{1} << 40)) mb = n;
    }
    grenze_ = mb << 20;
}

uint64_t Zellen::Bits(double v) {
    uint64_t b;
    // memcpy copies the double's bits without breaking aliasing rules; Lesen copies them back the
    // same way.
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void Speicherkonto::Text(std::string& s) {
    // A string whose capacity fits the empty string's own buffer costs no heap memory and is not
    // charged.
    static const size_t imString = std::string().capacity();
    if (s.capacity() <= imString) return;
    // Shrinks only when that saves a whole block. The shrink can bring the capacity back inside
    // the inline buffer, which is why the capacity is checked again before charging.
    if (Block(s.capacity() + 1) > Block(s.size() + 1)) s.shrink_to_fit();
    if (s.capacity() > imString) Belegen(Block(s.capacity() + 1));
}

void Zellen::Setzen(int32_t zeile, int32_t spalte, Art art, uint64_t wert) {
    if (konto_) konto_->Wachsen(e_);
    // The kind sits in bits 56 to 63, so a location must fit below bit 56.
    e_.push_back({Ort(zeile, spalte) | (static_cast<uint64_t>(art) << 56), wert});
}

void Zellen::Text(int32_t zeile, int32_t spalte, std::string text) {
    if (konto_) {
        konto_->Text(text);
        konto_->Wachsen(texte_);
    }
    texte_.push_back(std::move(text));
    // An own text is stored as its index in texte_.
    Setzen(zeile, spalte, Art::Eigen, texte_.size() - 1);
}

// Must run after the last Setzen and before any Lesen, since Lesen relies on the sorted order.
void Zellen::Abschließen() {
    auto ort = [](const Eintrag& e) { return e.schlüssel & OrtMaske; };
    auto vor = [&](const Eintrag& a, const Eintrag& b) { return ort(a) < ort(b); };
    // Writers put the cells in order; only a sheet that sets a cell twice or out of order
    // needs the sort, which keeps the last of a cell's entries last.
    bool geordnet = true;
    for (size_t i = 1; i < e_.size() && geordnet; ++i) geordnet = ort(e_[i - 1]) < ort(e_[i]);
    // The stable sort keeps a cell's entries in writing order, so the last one written stays last.
    if (!geordnet) std::stable_sort(e_.begin(), e_.end(), vor);
    size_t n = 0;
    for (size_t i = 0; i < e_.size(); ++i) {
        // Keeps only a cell's last entry. Example: A1 = 5, then A1 = 7 keeps 7.
        if (i + 1 < e_.size() && ort(e_[i]) == ort(e_[i + 1])) continue;
        // A last entry of kind Leer removes the cell altogether.
        if (static_cast<Art>(e_[i].schlüssel >> 56) == Art::Leer) continue;
        e_[n++] = e_[i];
    }
    e_.resize(n);
    if (konto_) konto_->Straffen(e_);
    else e_.shrink_to_fit();
}

Zelle Zellen::Lesen(int32_t zeile, int32_t spalte, const std::vector<std::string>& geteilt) const {
    const uint64_t gesucht = Ort(zeile, spalte);
    auto ort = [](const Eintrag& e) { return e.schlüssel & OrtMaske; };
    // Cells are mostly read along the rows: the entry after the last one read is tried first.
    size_t i = nächster_;
    if (i >= e_.size() || ort(e_[i]) != gesucht)
        i = static_cast<size_t>(std::lower_bound(e_.begin(), e_.end(), gesucht,
                                                 [&](const Eintrag& e, uint64_t o) { return ort(e) < o; }) -
                                e_.begin());
    Zelle z;
    if (i >= e_.size() || ort(e_[i]) != gesucht) {
        // A missing cell yields an empty Zelle; the cursor moves to where that cell would be.
        nächster_ = i;
        return z;
    }
    nächster_ = i + 1;
    const Eintrag* it = &e_[i];
    double d;
    // Only Zahl and Datum use the value as a double; the other kinds ignore d.
    std::memcpy(&d, &it->wert, sizeof d);
    switch (static_cast<Art>(it->schlüssel >> 56)) {
        case Art::Leer: break;
        case Art::Zahl: z.wert = d; break;
        case Art::Datum: z.wert = flavo::Datum{d}; break;
        case Art::Wahr: z.wert = true; break;
        case Art::Falsch: z.wert = false; break;
        // An error cell carries no value, only the flag that Range::Value turns into a type error.
        case Art::Fehler: z.fehlerwert = true; break;
        // The index refers to the shared-string list the caller passes in; at() throws on an index
        // outside it.
        case Art::Geteilt: z.wert = geteilt.at(static_cast<size_t>(it->wert)); break;
        case Art::Eigen: z.wert = texte_.at(static_cast<size_t>(it->wert)); break;
    }
    return z;
}

Zellen& Mappe::BlattAnfügen(Blattinfo info) {
    // Sheet info and cells are appended together, so blätter[i] and zellen[i] belong to the same
    // sheet. The cells use the workbook's account.
    blätter.push_back(std::move(info));
    zellen.emplace_back(&konto);
    return zellen.back();
}

void Mappe::ZelleMelden(const std::string& blatt, int32_t zeile, int32_t spalte, const std::string& was) {
    // Example: sheet "Tab", row 3, column 2 gives "Blatt 'Tab', Zelle B3: ..." plus the text.
    Melden("Blatt '" + blatt + "', Zelle " + ZellName(zeile, spalte) + ": " + was);
}

// Folds only ASCII letters; every other byte, such as those of umlauts, must match exactly.
bool GleichOhneGroß(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace detail

namespace {

[[noreturn]] void NichtZuÖffnen(const std::string& name, const std::string& grund) {
    throw Laufzeitfehler(fehler::Anwendung, "Die Datei '" + name + "' konnte nicht geöffnet werden: " + grund,
                         "Excel");
}

// The first bytes tell the format: a zip package, a compound file of the older format, or the
// bare record stream of Excel 2 to 4 (which begins with its own start record).
enum class Format { Xlsx, Xls, AltesXls, Unbekannt };

Format FormatErkennen(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    unsigned char kopf[8] = {};
    in.read(reinterpret_cast<char*>(kopf), 8);
    // A read of fewer than 4 bytes, from a short or unreadable file, ends as Unbekannt.
    if (in.gcount() >= 4 && kopf[0] == 'P' && kopf[1] == 'K' && kopf[2] == 3 && kopf[3] == 4) return Format::Xlsx;
    static const unsigned char cfb[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (in.gcount() == 8 && std::equal(kopf, kopf + 8, cfb)) return Format::Xls;
    if (in.gcount() >= 4 && kopf[0] == 0x09 && (kopf[1] == 0x00 || kopf[1] == 0x02 || kopf[1] == 0x04) &&
        kopf[3] == 0x00 && kopf[2] >= 4 && kopf[2] <= 16)
        return Format::AltesXls;
    return Format::Unbekannt;
}

// What the reader could not read goes to the error log, one entry each, as a trapped failure of
// the workbook's opening.
void MeldungenProtokollieren(const std::string& name, const detail::Mappe& m) {
    std::vector<std::string> texte = m.meldungen;
    if (m.weitereMeldungen > 0)
        texte.push_back("und " + std::to_string(m.weitereMeldungen) + " weitere nicht lesbare Stellen.");
    for (const auto& text : texte) {
        Falle f{"Excel", "Workbooks.Open"};
        // Each text is raised inside its own Falle, so each becomes one log entry and none escapes
        // Open.
        f(0, [&] { throw Laufzeitfehler(fehler::Anwendung, "Datei '" + name + "': " + text, "Excel"); });
    }
}

}  // namespace

// ---- Range ----

Variant Range::Value() const {
    // A Range that was made without a Kern raises the not-set error.
    if (!k_) throw Laufzeitfehler(flavo::fehler::ObjektNichtFestgelegt);
    detail::Zelle z = k_->Offen().Lesen(blatt_, zeile_, spalte_);
    // Error cells raise a type error rather than giving a value.
    if (z.fehlerwert) throw Laufzeitfehler(flavo::fehler::Typen);
    return z.wert;
}

// ---- sheets ----

void* Sheet::Schnittstelle(const GUID& iid) { return iid == Sheet::IID ? static_cast<Sheet*>(this) : nullptr; }

std::string Sheet::Name() const { return k_->Offen().blätter.at(blatt_).name; }

int32_t Sheet::Type() const {
    // Every sheet that is not a worksheet reports as a chart.
    return k_->Offen().blätter.at(blatt_).art == detail::Blattart::Arbeitsblatt ? xlWorksheet : xlChart;
}

void* Worksheet::Schnittstelle(const GUID& iid) {
    if (iid == Worksheet::IID) return static_cast<Worksheet*>(this);
    return Sheet::Schnittstelle(iid);
}

Range Worksheet::Cells(int32_t row, int32_t column) const {
    const detail::Mappe& m = k_->Offen();
    // Cells is 1-based and bounded by the workbook's own row and column limits.
    if (row < 1 || row > m.maxZeilen || column < 1 || column > m.maxSpalten)
        throw Laufzeitfehler(fehler::Anwendung, Laufzeitfehler::StandardText(fehler::Anwendung), "Excel");
    return Range(k_, blatt_, row, column);
}

void* Chart::Schnittstelle(const GUID& iid) {
    if (iid == Chart::IID) return static_cast<Chart*>(this);
    return Sheet::Schnittstelle(iid);
}

// ---- Workbook ----

Workbook::Workbook(std::shared_ptr<detail::Kern> k) : k_(std::move(k)) {}
Workbook::~Workbook() = default;

void* Workbook::Schnittstelle(const GUID& iid) { return iid == Workbook::IID ? static_cast<Workbook*>(this) : nullptr; }

std::string Workbook::Name() const {
    k_->Offen();
    return std::filesystem::path(k_->pfad).filename().string();
}

std::string Workbook::FullName() const {
    k_->Offen();
    return k_->pfad;
}

int32_t Workbook::SheetCount() const { return static_cast<int32_t>(k_->Offen().blätter.size()); }

ComPtr<Sheet> Workbook::Blatt(int i) const {
    const detail::Mappe& m = k_->Offen();
    // Sheet objects are made on first use and cached, so repeated calls give the same object. The
    // index is not checked here.
    if (blätter_.size() != m.blätter.size()) blätter_.resize(m.blätter.size());
    if (!blätter_[i]) {
        if (m.blätter[i].art == detail::Blattart::Arbeitsblatt)
            blätter_[i] = ComPtr<Sheet>(new excel::Worksheet(k_, i));
        else
            blätter_[i] = ComPtr<Sheet>(new Chart(k_, i));
    }
    return blätter_[i];
}

// Open has already clamped aktiv into range.
ComPtr<Sheet> Workbook::ActiveSheet() const { return Blatt(k_->Offen().aktiv); }

ComPtr<excel::Worksheet> Workbook::Worksheets(const std::string& name) const {
    const detail::Mappe& m = k_->Offen();
    // Charts alone (a workbook that is an embedded chart, say) hold no cells under any name.
    if (std::none_of(m.blätter.begin(), m.blätter.end(),
                     [](const detail::Blattinfo& b) { return b.art == detail::Blattart::Arbeitsblatt; }))
        throw Laufzeitfehler(fehler::Anwendung, "Die Arbeitsmappe enthält kein Tabellenblatt.", "Excel");
    for (size_t i = 0; i < m.blätter.size(); ++i) {
        const detail::Blattinfo& b = m.blätter[i];
        // Chart sheets are passed over even when the name matches; worksheet names compare without
        // case.
        if (b.art != detail::Blattart::Arbeitsblatt || !detail::GleichOhneGroß(b.name, name)) continue;
        if (!b.schaden.empty())
            throw Laufzeitfehler(fehler::Anwendung, "Das Blatt '" + b.name + "' ist nicht lesbar: " + b.schaden, "Excel");
        return Abfragen<excel::Worksheet>(Blatt(static_cast<int>(i)).get());
    }
    throw Laufzeitfehler(flavo::fehler::Index);
}

void Workbook::Close() {
    // Closing a second time raises the detached error here.
    k_->Offen();
    k_->mappe.reset();  // frees the cells and the reader's file handle
    blätter_.clear();
    auto& offen = Application::Global()->Workbooks().offen_;
    // Keeps this object alive until the call ends, whoever held the last reference.
    ComPtr<Workbook> selbst(this);
    // Removes this workbook from the application's open list.
    offen.erase(std::remove(offen.begin(), offen.end(), selbst), offen.end());
}

// ---- Workbooks ----

ComPtr<Workbook> Workbooks::Open(const std::string& FileName) {
    std::filesystem::path p(FileName);
    std::error_code ec;
    // The error_code overloads report failure as false instead of throwing, so an unreadable path
    // ends as not found or not a file.
    if (FileName.empty()) NichtZuÖffnen(FileName, "Es wurde kein Dateiname angegeben.");
    if (!std::filesystem::exists(p, ec)) NichtZuÖffnen(FileName, "Die Datei wurde nicht gefunden.");
    if (!std::filesystem::is_regular_file(p, ec)) NichtZuÖffnen(FileName, "Das ist keine Datei.");
    auto kern = std::make_shared<detail::Kern>();
    kern->pfad = FileName;
    try {
        switch (FormatErkennen(p)) {
            case Format::Xlsx: kern->mappe = detail::XlsxLesen(p); break;
            case Format::Xls:
            case Format::AltesXls: kern->mappe = detail::XlsLesen(p); break;
            // Throws, and the catch below reports it as a could-not-open error.
            case Format::Unbekannt: detail::Beschädigt("Das Dateiformat ist keines einer Arbeitsmappe.");
        }
    } catch (const Laufzeitfehler& e) {
        NichtZuÖffnen(FileName, e.Beschreibung());
    } catch (const detail::SpeicherÜberschritten&) {
        // The limit comes from a new Speicherkonto, which reads the environment variable again.
        NichtZuÖffnen(FileName, "Der Speicher reicht nicht aus: die Arbeitsmappe braucht mehr als " +
                                    std::to_string(detail::Speicherkonto().GrenzeMB()) + " MB.");
    } catch (const std::bad_alloc&) {
        NichtZuÖffnen(FileName, "Der Speicher reicht nicht aus.");
    } catch (const std::exception& e) {
        NichtZuÖffnen(FileName, std::string("Die Datei ist beschädigt (") + e.what() + ").");
    }
    // A workbook without sheets is refused even when the reader succeeded.
    if (!kern->mappe || kern->mappe->blätter.empty()) NichtZuÖffnen(FileName, "Die Arbeitsmappe enthält kein Blatt.");
    auto& m = *kern->mappe;
    // An out-of-range active sheet index falls back to the first sheet; ActiveSheet relies on
    // this.
    if (m.aktiv < 0 || m.aktiv >= static_cast<int>(m.blätter.size())) m.aktiv = 0;
    MeldungenProtokollieren(FileName, m);
    ComPtr<Workbook> mappe(new Workbook(kern));
    // The newest workbook goes last, and ActiveWorkbook returns it.
    offen_.push_back(mappe);
    return mappe;
}

ComPtr<Workbook> Workbooks::Item(int32_t index) const {
    // Workbooks are counted from 1.
    if (index < 1 || index > Count()) throw Laufzeitfehler(flavo::fehler::Index);
    return offen_[static_cast<size_t>(index - 1)];
}

// ---- Application ----

ComPtr<Application> Application::Global() {
    // A function-local static, made on first call, so there is one Application per process.
    static ComPtr<Application> app(new Application());
    return app;
}

void* Application::Schnittstelle(const GUID& iid) {
    return iid == Application::IID ? static_cast<Application*>(this) : nullptr;
}

ComPtr<Workbook> Application::ActiveWorkbook() const {
    // Without any open workbook this raises the not-set error.
    if (mappen_.offen_.empty()) throw Laufzeitfehler(flavo::fehler::ObjektNichtFestgelegt);
    return mappen_.offen_.back();
}

ComPtr<excel::Worksheet> Application::Worksheets(const std::string& name) const {
    return ActiveWorkbook()->Worksheets(name);
}

}  // namespace flavo::excel
