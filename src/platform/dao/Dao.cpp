/*
 * Implements the engine's database objects on SQLite. A workspace opens a file into a connection
 * shared by its Database and every Recordset opened on it, so closing the database makes all of
 * them invalid. A recordset runs its query once and keeps every row in memory twice: as SQLite
 * stored it and as typed values. It then only moves a position over that copy. Edit copies the
 * current row into a buffer, and Field assignments convert and mark columns. Update writes only
 * the marked columns, with one UPDATE that also requires every other column to still hold the
 * value read. Most failures go through Melden, which fills the engine's Errors list before
 * throwing.
 */
#include "platform/dao/Dao.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "runtime/Datum.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::dao {

namespace detail {

// One open SQLite file, shared by its Database and every recordset opened on it.
struct Verbindung {
    // Null after Database::Close, so the destructor does not close the handle a second time.
    sqlite3* db = nullptr;
    std::string name;
    // Cleared by Database::Close. Offen and Recordset::Daten check it, which makes every object on
    // the connection invalid at once.
    bool offen = true;
    // Rows changed by the last Execute that ran to its end.
    int32_t geändert = 0;
    ~Verbindung() {
        if (db) sqlite3_close_v2(db);
    }
};

// A value exactly as SQLite returned it, to recognise the row unchanged at Update.
struct Roh {
    // SQLite's storage class. Only the member that belongs to it is filled: i for integers, d for
    // floats, s for the bytes of text and blobs.
    int art = SQLITE_NULL;
    int64_t i = 0;
    double d = 0;
    std::string s;
};

struct Spalte {
    std::string name;      // as the result names it
    std::string gefaltet;  // the name as Fields compares it
    std::string ursprung;  // column of the table it comes from; empty for an expression
    // When zero, SatzLesen fills it in from the column's first non-NULL value.
    int16_t typ = 0;       // dbLong, ...; 0 when the result gives no declared type
};

struct Satzdaten {
    int16_t typ = dbOpenDynaset;
    std::vector<Spalte> spalten;
    // One vector per row, parallel to roh and in the same column order as spalten.
    std::vector<std::vector<Variant>> werte;
    std::vector<std::vector<Roh>> roh;
    // Editing: the table and the key columns (indexes into spalten, or the hidden rowid).
    bool editierbar = false;
    std::string tabelle;
    std::vector<int32_t> schlüssel;
    bool rowidSchlüssel = false;
    // Parallel to the rows, filled only when rowidSchlüssel is set.
    std::vector<int64_t> rowids;
    // Position: -1 before the first row, werte.size() after the last.
    int64_t pos = -1;
    bool bewegt = false;
    bool geschlossen = false;
    bool editModus = false;
    // A copy of the current row while editing. Field::Value reads from it instead of werte until
    // the edit ends.
    std::vector<Variant> puffer;
    // Marks the columns assigned since Edit. Update writes only these.
    std::vector<bool> gesetzt;
    // How the set was opened, for Requery.
    std::string quelle;
    Parameter parameter;
    int16_t typArgument = 0;
    int32_t optionen = 0;
};

}  // namespace detail

using detail::Roh;
using detail::Satzdaten;
using detail::Spalte;
using detail::Verbindung;

namespace {

// The engine's own error is appended after any details, so SQLite's entry stays first. It replaces
// the engine's Errors list and is then thrown.
[[noreturn]] void Melden(int32_t nummer, const std::string& text, const std::string& quelle,
                         std::vector<Error> details = {}) {
    details.push_back(Error{nummer, text, quelle});
    DBEngine::Instance().Errors().Setze(std::move(details));
    throw Laufzeitfehler(nummer, text, quelle);
}

[[noreturn]] void Ungültig(const std::string& quelle) {
    Melden(fehler::ObjektUngültig, "Objekt ist ungültig oder nicht mehr festgelegt.", quelle);
}

[[noreturn]] void KeinDatensatz() {
    Melden(fehler::KeinAktuellerDatensatz, "Kein aktueller Datensatz.", "DAO.Recordset");
}

std::string Groß(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Case-insensitive for ASCII and the Latin-1 letters (umlauts), as the engine compares names.
std::string Falten(const std::string& s) {
    std::u16string u = Utf16(s);
    for (char16_t& c : u) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = static_cast<char16_t>(c + 32);
    }
    return Utf8(u);
}

// Quotes a name as an SQL identifier and doubles each inner quote, so a"b becomes "a""b".
std::string Bezeichner(const std::string& name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Only the first word before a blank or parenthesis counts. "varchar(50)" gives VARCHAR, hence
// dbText, while "UNSIGNED BIG INT" gives UNSIGNED, hence 0. A null declared type also gives 0.
int16_t TypAus(const char* deklariert) {
    if (!deklariert) return 0;
    std::string t = Groß(deklariert);
    size_t e = t.find_first_of(" (");
    std::string w = t.substr(0, e);
    if (w == "INTEGER" || w == "INT" || w == "LONG" || w == "COUNTER" || w == "AUTOINCREMENT" || w == "INT4" ||
        w == "BIGINT" || w == "MEDIUMINT")
        return dbLong;
    if (w == "SMALLINT" || w == "SHORT" || w == "INT2" || w == "INTEGER2") return dbInteger;
    if (w == "BYTE" || w == "TINYINT") return dbByte;
    if (w == "DOUBLE" || w == "REAL" || w == "FLOAT" || w == "FLOAT8" || w == "NUMERIC" || w == "DECIMAL" ||
        w == "NUMBER")
        return dbDouble;
    if (w == "SINGLE" || w == "FLOAT4") return dbSingle;
    if (w == "CURRENCY" || w == "MONEY") return dbCurrency;
    if (w == "YESNO" || w == "BIT" || w == "BOOLEAN" || w == "BOOL" || w == "LOGICAL") return dbBoolean;
    if (w == "DATETIME" || w == "DATE" || w == "TIME" || w == "TIMESTAMP") return dbDate;
    if (w == "MEMO" || w == "LONGTEXT" || w == "CLOB") return dbMemo;
    if (w == "TEXT" || w == "VARCHAR" || w == "CHAR" || w == "STRING" || w == "NVARCHAR" || w == "NCHAR" ||
        w == "CHARACTER")
        return dbText;
    return 0;
}

// "YYYY-MM-DD", optionally followed by " HH:MM" or " HH:MM:SS" (or "T" instead of the blank).
bool IsoLesen(const std::string& s, Datum& out) {
    int j = 0, mo = 0, t = 0, h = 0, mi = 0, se = 0;
    char sep = 0;
    // n counts the fields read. 3 is a date alone. 4 or 5 means a separator with an incomplete
    // time and is refused. 6 ("YYYY-MM-DD HH:MM") is accepted with seconds left at 0, and 7 is the
    // full form.
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &j, &mo, &t, &sep, &h, &mi, &se);
    if (n < 3) return false;
    if (n > 3 && sep != ' ' && sep != 'T') return false;
    if (n > 3 && n < 6) return false;
    if (mo < 1 || mo > 12 || t < 1 || t > 31 || h > 23 || mi > 59 || se > 59) return false;
    out = DatumAus(j, mo, t, h, mi, se);
    return true;
}

// A time of exactly midnight is written as the date alone, which IsoLesen reads back as the same
// value.
std::string IsoText(Datum d) {
    DatumTeile t = Zerlegen(d);
    char buf[40];
    if (t.Stunde == 0 && t.Minute == 0 && t.Sekunde == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.Jahr, t.Monat, t.Tag);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Jahr, t.Monat, t.Tag, t.Stunde, t.Minute,
                      t.Sekunde);
    return buf;
}

// The bytes are copied because SQLite's pointers are only good until the next step. Text and blobs
// keep their length, so zero bytes inside survive.
Roh RohLesen(sqlite3_stmt* st, int i) {
    Roh r;
    r.art = sqlite3_column_type(st, i);
    switch (r.art) {
        case SQLITE_INTEGER: r.i = sqlite3_column_int64(st, i); break;
        case SQLITE_FLOAT: r.d = sqlite3_column_double(st, i); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p = r.art == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, i))
                                                  : sqlite3_column_blob(st, i);
            int n = sqlite3_column_bytes(st, i);
            if (p) r.s.assign(static_cast<const char*>(p), static_cast<size_t>(n));
            break;
        }
        default: break;
    }
    return r;
}

// Picks the smallest fitting kind. In a dbInteger column, 70000 does not fit 16 bits and becomes a
// Long, and a value beyond 32 bits becomes a Double in any column.
Variant Ganzzahl(int64_t i, int16_t typ) {
    if (typ == dbInteger || typ == dbByte) {
        if (i >= std::numeric_limits<int16_t>::min() && i <= std::numeric_limits<int16_t>::max())
            return Variant(static_cast<int16_t>(i));
    }
    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(i));
    return Variant(static_cast<double>(i));
}

// The value as the field's declared type gives it; a stored value of another kind (text in a
// number column, which SQLite allows) comes back as what it is.
Variant Typisiert(const Roh& r, int16_t typ) {
    // For example, integer 1 in a dbBoolean column gives True, and integer 42 in a dbText column
    // gives "42". Text in a dbDate column is parsed as ISO and otherwise stays text.
    if (r.art == SQLITE_NULL) return Variant::Null();
    if (r.art == SQLITE_TEXT || r.art == SQLITE_BLOB) {
        if (typ == dbDate) {
            Datum d;
            if (IsoLesen(r.s, d)) return Variant(d);
        }
        return Variant(r.s);
    }
    double zahl = r.art == SQLITE_INTEGER ? static_cast<double>(r.i) : r.d;
    switch (typ) {
        case dbText:
        case dbMemo:
            return Variant(r.art == SQLITE_INTEGER ? std::to_string(r.i) : ZahlText(r.d));
        case dbBoolean: return Variant(zahl != 0);
        case dbDate: return Variant(Datum{zahl});
        case dbSingle: return Variant(static_cast<float>(zahl));
        case dbDouble:
        case dbCurrency: return Variant(zahl);
        default:
            if (r.art == SQLITE_INTEGER) return Ganzzahl(r.i, typ);
            return Variant(r.d);
    }
}

// Integer and Long are bound as 64-bit integers, and dates as ISO text, so IsoLesen reads them
// back. SQLITE_TRANSIENT makes SQLite copy the local text before it goes out of scope.
void Binden(sqlite3_stmt* st, int i, const Variant& v, const std::string& quelle) {
    switch (v.Typ()) {
        case VarTyp::Empty:
        case VarTyp::Null: sqlite3_bind_null(st, i); break;
        case VarTyp::Integer:
        case VarTyp::Long: sqlite3_bind_int64(st, i, CLng(v)); break;
        case VarTyp::Boolean: sqlite3_bind_int(st, i, CBool(v) ? 1 : 0); break;
        case VarTyp::Single:
        case VarTyp::Double: sqlite3_bind_double(st, i, CDbl(v)); break;
        case VarTyp::Date: {
            std::string t = IsoText(CDate(v));
            sqlite3_bind_text(st, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case VarTyp::String:
            sqlite3_bind_text(st, i, v.Text().c_str(), static_cast<int>(v.Text().size()), SQLITE_TRANSIENT);
            break;
        // Objects cannot be stored, so binding one raises a conversion error.
        case VarTyp::Object: Melden(fehler::Datentypkonvertierung, "Datentypkonvertierungsfehler.", quelle);
    }
}

// Binds a value exactly as it was read. This lets Update's "IS ?" tests match the stored value,
// including NULL.
void RohBinden(sqlite3_stmt* st, int i, const Roh& r) {
    switch (r.art) {
        case SQLITE_INTEGER: sqlite3_bind_int64(st, i, r.i); break;
        case SQLITE_FLOAT: sqlite3_bind_double(st, i, r.d); break;
        case SQLITE_TEXT:
            sqlite3_bind_text(st, i, r.s.data(), static_cast<int>(r.s.size()), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB: sqlite3_bind_blob(st, i, r.s.data(), static_cast<int>(r.s.size()), SQLITE_TRANSIENT); break;
        default: sqlite3_bind_null(st, i); break;
    }
}

// A failure of SQLite as the engine's error: every condition a user can meet (locked, damaged,
// full, gone, read-only, no access) gets the number and text of its own that the engine family
// gives it, so the log and a message can name the cause; the rest is 3146. SQLite's code and
// message stay first in Errors either way.
[[noreturn]] void SqliteFehler(sqlite3* db, int rc, const std::string& quelle, const std::string& sql = {}) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // The extended code separates, for example, a moved file from other read-only cases. Without a
    // handle only rc is known.
    int ext = db ? sqlite3_extended_errcode(db) : rc;
    if (db && (ext & 0xFF) != (rc & 0xFF)) ext = rc;  // the handle may hold a later call's code
    std::vector<Error> detail{Error{ext, msg, "SQLite"}};
    auto beginnt = [&](const char* p) { return msg.rfind(p, 0) == 0; };
    if (beginnt("no such table: ")) {
        // 15 is the length of the prefix "no such table: ". A name "main.Kunden" is reported as
        // "Kunden", while a name with another schema prefix keeps it.
        std::string t = msg.substr(15);
        if (auto p = t.rfind('.'); p != std::string::npos && t.rfind("main.", 0) == 0) t = t.substr(p + 1);
        Melden(fehler::TabelleFehlt,
               "Die Eingabetabelle oder Abfrage '" + t +
                   "' wurde nicht gefunden. Stellen Sie sicher, dass sie existiert und dass der Name richtig "
                   "geschrieben ist.",
               quelle, detail);
    }
    // An unknown column is reported as one missing parameter.
    if (beginnt("no such column: ")) Melden(fehler::ZuWenigeParameter, "Zu wenige Parameter. Erwartet 1.", quelle, detail);
    if (msg.find("syntax error") != std::string::npos || beginnt("incomplete input"))
        Melden(fehler::Syntaxfehler, "Syntaxfehler in Abfrageausdruck '" + sql + "'.", quelle, detail);
    const char* f = db ? sqlite3_db_filename(db, "main") : nullptr;
    const std::string datei = f ? f : "";
    // Only the primary code, the low byte, is switched on. Each case ends in Melden, which never
    // returns, so no case falls into the next.
    switch (rc & 0xFF) {
        case SQLITE_NOTADB:
            Melden(fehler::NichtErkennbaresFormat, "Nicht erkennbares Datenbankformat '" + datei + "'.", quelle, detail);
        case SQLITE_CORRUPT:
            Melden(fehler::Beschädigt,
                   "Die Datenbank '" + datei +
                       "' kann nicht geöffnet werden. Sie wird möglicherweise von Ihrer Anwendung nicht erkannt, "
                       "oder die Datei ist beschädigt.",
                   quelle, detail);
        case SQLITE_FULL:
            Melden(fehler::DatenträgerVoll, "Nicht genügend Speicherplatz auf dem Datenträger.", quelle, detail);
        case SQLITE_READONLY:
            // SQLite notices that the file it has open was deleted or replaced under it when it
            // would write; for the user the database is gone, not read-only.
            if (ext == SQLITE_READONLY_DBMOVED)
                Melden(fehler::DateiNichtGefunden, "Datei '" + datei + "' nicht gefunden.", quelle, detail);
            Melden(fehler::Schreibgeschützt, "Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt.",
                   quelle, detail);
        case SQLITE_BUSY:
        case SQLITE_LOCKED: Melden(fehler::Gesperrt, "Aktualisieren nicht möglich; gesperrt.", quelle, detail);
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH: {
            std::error_code ec;
            // A file that no longer exists is reported as not found. Otherwise the cause is taken
            // to be access.
            if (!datei.empty() && !std::filesystem::exists(datei, ec))
                Melden(fehler::DateiNichtGefunden, "Datei '" + datei + "' nicht gefunden.", quelle, detail);
            Melden(fehler::KeinZugriff,
                   "Das Datenbankmodul kann die Datei '" + datei +
                       "' nicht öffnen. Sie wird bereits ausschließlich von einem anderen Benutzer verwendet, oder "
                       "Sie benötigen die Berechtigung, um die Daten anzuzeigen und zu schreiben.",
                   quelle, detail);
        }
        case SQLITE_IOERR:
            if (ext == SQLITE_IOERR_NOMEM) Melden(fehler::Systemressourcen, "Systemressourcen überschritten.", quelle, detail);
            Melden(fehler::DatenträgerFehler, "Datenträger- oder Netzwerkfehler.", quelle, detail);
        case SQLITE_NOMEM: Melden(fehler::Systemressourcen, "Systemressourcen überschritten.", quelle, detail);
        default: Melden(fehler::OdbcFehler, "ODBC-Aufruf fehlgeschlagen.", quelle, detail);
    }
}

// A prepared statement that finalises itself.
struct Anweisung {
    // Finalised when it goes out of scope, including when Melden throws, so error paths leave no
    // statement open.
    sqlite3_stmt* st = nullptr;
    ~Anweisung() {
        if (st) sqlite3_finalize(st);
    }
};

void Vorbereiten(Verbindung& v, const std::string& sql, Anweisung& a, const std::string& quelle,
                 const char** rest = nullptr) {
    // rest, when given, receives the position just after the first statement, which Execute uses
    // to walk a text of several statements.
    int rc = sqlite3_prepare_v2(v.db, sql.c_str(), static_cast<int>(sql.size()), &a.st, rest);
    if (rc != SQLITE_OK) SqliteFehler(v.db, rc, quelle, sql);
}

// Binds the values in order; `nächster` counts across several statements of one text.
void ParameterBinden(sqlite3_stmt* st, const Parameter& p, size_t& nächster, const std::string& quelle) {
    // Example: a text whose two statements have 2 and 1 placeholders, with three values, binds
    // values 0 and 1 to the first and value 2 to the second. With only two values, the second
    // statement fails with "Erwartet 1". n-i+1 counts what this statement still lacks.
    int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        if (nächster >= p.Werte.size())
            Melden(fehler::ZuWenigeParameter,
                   "Zu wenige Parameter. Erwartet " + std::to_string(n - i + 1) + ".", quelle);
        Binden(st, i, p.Werte[nächster++], quelle);
    }
}

std::string Gekürzt(const std::string& s) {
    // Leading blanks are stripped, and trailing blanks and semicolons, so "  SELECT 1; " becomes
    // "SELECT 1". Text of only blanks gives an empty string.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n;");
    return s.substr(a, e - a + 1);
}

bool IstSql(const std::string& s) {
    // "SELECT*" and "(SELECT ..." count as SQL. "Selection" does not, because the keyword must be
    // followed by a blank, '*' or '('. A bare "SELECT" is also not SQL and is then looked up as a
    // table name.
    std::string g = Groß(Gekürzt(s));
    if (!g.empty() && g[0] == '(') return true;
    for (const char* w : {"SELECT", "WITH", "VALUES"}) {
        size_t n = std::char_traits<char>::length(w);
        if (g.size() > n && g.compare(0, n, w) == 0 && (g[n] == ' ' || g[n] == '\t' || g[n] == '\r' ||
                                                         g[n] == '\n' || g[n] == '*' || g[n] == '('))
            return true;
    }
    return false;
}

void Offen(const Verbindung& v, const std::string& quelle) {
    if (!v.offen || !v.db) Ungültig(quelle);
}

// The table's key columns as the schema declares them, in key order; empty without a key.
std::vector<std::string> Schlüsselspalten(Verbindung& v, const std::string& tabelle) {
    Anweisung a;
    Vorbereiten(v, "SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", a, "DAO.Database");
    sqlite3_bind_text(a.st, 1, tabelle.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> r;
    while (sqlite3_step(a.st) == SQLITE_ROW) r.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(a.st, 0)));
    return r;
}

// The real name and kind ("table" or "view") of a table or view, found case-insensitively.
bool TabelleSuchen(Verbindung& v, const std::string& name, std::string& echt, std::string& art) {
    Anweisung a;
    // The underscore is escaped so that it matches itself instead of any character, which keeps
    // SQLite's internal tables out.
    Vorbereiten(v,
                "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE "
                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                a, "DAO.Database");
    sqlite3_bind_text(a.st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(a.st);
    if (rc == SQLITE_ROW) {
        echt = reinterpret_cast<const char*>(sqlite3_column_text(a.st, 0));
        art = reinterpret_cast<const char*>(sqlite3_column_text(a.st, 1));
        return true;
    }
    // No match gives false. Only a real step failure raises.
    if (rc != SQLITE_DONE) SqliteFehler(v.db, rc, "DAO.Database");
    return false;
}

Variant Umwandeln(const Variant& wert, int16_t typ) {
    // Null and Empty become Null for any column type.
    if (wert.IstNull() || wert.IstEmpty()) return Variant::Null();
    try {
        switch (typ) {
            case dbLong: return Variant(CLng(wert));
            case dbInteger: return Variant(CInt(wert));
            case dbByte: {
                int16_t b = CInt(wert);
                // A byte column takes only 0 to 255, so 300 raises the same conversion error as
                // text that is not a number.
                if (b < 0 || b > 255) throw Laufzeitfehler(fehler::Datentypkonvertierung);
                return Variant(b);
            }
            case dbDouble:
            case dbCurrency: return Variant(CDbl(wert));
            case dbSingle: return Variant(CSng(wert));
            case dbBoolean: return Variant(CBool(wert));
            case dbDate: return Variant(CDate(wert));
            case dbText:
            case dbMemo: return Variant(CStr(wert));
            default:
                if (wert.IstObjekt()) throw Laufzeitfehler(fehler::Datentypkonvertierung);
                return wert;
        }
    } catch (const Laufzeitfehler&) {
        Melden(fehler::Datentypkonvertierung, "Datentypkonvertierungsfehler.", "DAO.Field");
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const Error& ErrorList::Item(int32_t index) const {
    // The index is zero-based, from 0 to Count()-1.
    if (index < 0 || index >= Count()) throw Laufzeitfehler(fehler::ElementFehlt, "Element in dieser Auflistung nicht gefunden.", "DAO.Errors");
    return liste_[static_cast<size_t>(index)];
}

DBEngine& DBEngine::Instance() {
    static DBEngine engine;
    return engine;
}

ComPtr<Workspace> DBEngine::Workspaces(int32_t index) {
    // Only index 0 exists. The default workspace is made on first use and then handed out each
    // time.
    if (index != 0) Melden(fehler::ElementFehlt, "Element in dieser Auflistung nicht gefunden.", "DAO.Workspaces");
    if (!standard_) standard_ = ComPtr<Workspace>(new Workspace("#Default Workspace#"));
    return standard_;
}

// The user and password are not used. Each call gives a new workspace.
ComPtr<Workspace> DBEngine::CreateWorkspace(const std::string& name, const std::string&, const std::string&) {
    return ComPtr<Workspace>(new Workspace(name));
}

// ---------------------------------------------------------------------------------------------

void* Workspace::Schnittstelle(const GUID& iid) { return iid == IID ? static_cast<Workspace*>(this) : nullptr; }

ComPtr<Database> Workspace::OpenDatabase(const std::string& name, const Variant&, const Variant& readOnly,
                                         const Variant&) {
    const std::string quelle = "DAO.Workspace";
    std::error_code ec;
    // The checks run in a fixed order: empty or directory paths first, then missing files. Without
    // SQLITE_OPEN_CREATE the open below never makes a new file.
    if (name.empty() || std::filesystem::is_directory(name, ec))
        Melden(fehler::UngültigerPfad,
               "'" + name +
                   "' ist kein zulässiger Pfad. Stellen Sie sicher, dass der Pfadname richtig geschrieben ist und "
                   "dass eine Verbindung mit dem Server besteht, auf dem sich die Datei befindet.",
               quelle);
    if (!std::filesystem::exists(name, ec)) Melden(fehler::DateiNichtGefunden, "Datei '" + name + "' nicht gefunden.", quelle);
    // An Empty or Null readOnly opens the file for reading and writing.
    bool nurLesen = !readOnly.IstEmpty() && !readOnly.IstNull() && CBool(readOnly);
    auto v = std::make_shared<Verbindung>();
    v->name = name;
    // NOMUTEX leaves SQLite's own locking off, so a connection must be used from one thread at a
    // time.
    int flags = (nurLesen ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(name.c_str(), &v->db, flags, nullptr);
    if (rc != SQLITE_OK) SqliteFehler(v->db, rc, quelle);
    sqlite3_extended_result_codes(v->db, 1);
    // The host and the component may hold the same file open at once.
    sqlite3_busy_timeout(v->db, 5000);
    // Reading the schema tells a database from any other file.
    Anweisung a;
    rc = sqlite3_prepare_v2(v->db, "SELECT count(*) FROM sqlite_master", -1, &a.st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(a.st);
    // SQLite reads the file header only on first use, so a file that is not a database shows up
    // here and not at the open.
    if (rc != SQLITE_ROW) {
        if ((rc & 0xFF) == SQLITE_NOTADB)
            Melden(fehler::NichtErkennbaresFormat, "Nicht erkennbares Datenbankformat '" + name + "'.", quelle);
        SqliteFehler(v->db, rc, quelle);
    }
    return ComPtr<Database>(new Database(std::move(v)));
}

// ---------------------------------------------------------------------------------------------

Database::Database(std::shared_ptr<Verbindung> v) : v_(std::move(v)) {}
Database::~Database() = default;

void* Database::Schnittstelle(const GUID& iid) { return iid == IID ? static_cast<Database*>(this) : nullptr; }

std::string Database::Name() const {
    Offen(*v_, "DAO.Database");
    return v_->name;
}

// A second Close raises. Because the connection is shared, every recordset on it becomes invalid,
// since Daten checks offen.
void Database::Close() {
    if (!v_->offen) Ungültig("DAO.Database");
    v_->offen = false;
    sqlite3_close_v2(v_->db);
    v_->db = nullptr;
}

// This does not check that the database is open, so it can still be read after Close.
int32_t Database::RecordsAffected() const { return v_->geändert; }

void Database::Execute(const std::string& sql, const Parameter& parameter, int32_t) {
    const std::string quelle = "DAO.Database";
    Offen(*v_, quelle);
    // Walks the text one statement at a time. Rows returned by a query are stepped through and
    // dropped. For example, an INSERT that changes 1 row followed by an UPDATE that changes 3
    // gives 4.
    const char* rest = sql.c_str();
    const char* ende = sql.c_str() + sql.size();
    size_t nächster = 0;
    int32_t geändert = 0;
    while (rest < ende) {
        Anweisung a;
        const char* weiter = nullptr;
        int rc = sqlite3_prepare_v2(v_->db, rest, static_cast<int>(ende - rest), &a.st, &weiter);
        if (rc != SQLITE_OK) SqliteFehler(v_->db, rc, quelle, sql);
        rest = weiter;
        // Trailing blanks or a comment leave no statement to run.
        if (!a.st) continue;  // blanks or a comment
        ParameterBinden(a.st, parameter, nächster, quelle);
        while ((rc = sqlite3_step(a.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) SqliteFehler(v_->db, rc, quelle, sql);
        geändert += sqlite3_changes(v_->db);
    }
    // Values left over after every placeholder is bound raise an error. This is checked only after
    // all statements have run.
    if (nächster < parameter.Werte.size()) Melden(fehler::UngültigeOperation, "Ungültige Operation.", quelle);
    // Stored only at the end, so a failing Execute leaves the previous count in place.
    v_->geändert = geändert;
}

ComPtr<Recordset> Database::OpenRecordset(const std::string& source, int16_t type, int32_t options, int32_t lockEdit) {
    // The same as the overload with parameters, with none given.
    return OpenRecordset(source, Parameter{}, type, options, lockEdit);
}

namespace {

// Runs a recordset's query and reads its rows: for OpenRecordset, and again for Requery.
std::unique_ptr<Satzdaten> SatzLesen(Verbindung& v, const std::string& source, const Parameter& parameter,
                                     int16_t type, int32_t options, const std::string& quelle) {
    // A type of 0 means "choose": a table name opens as a table set, and SQL or a view opens as a
    // dynaset.
    if (type != 0 && type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot && type != dbOpenForwardOnly)
        Melden(fehler::UngültigeOperation, "Ungültige Operation.", quelle);

    auto d = std::make_unique<Satzdaten>();
    d->quelle = source;
    d->parameter = parameter;
    d->typArgument = type;
    d->optionen = options;
    std::string sql;
    std::string tabelle;  // the table of a table-name source
    if (IstSql(source)) {
        if (type == dbOpenTable) Melden(fehler::UngültigeOperation, "Ungültige Operation.", quelle);
        d->typ = type == 0 ? dbOpenDynaset : type;
        sql = source;
    } else {
        std::string name = Gekürzt(source);
        // "[Kunden]" is looked up as "Kunden".
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
        std::string art;
        if (!TabelleSuchen(v, name, tabelle, art))
            Melden(fehler::TabelleFehlt,
                   "Die Eingabetabelle oder Abfrage '" + name +
                       "' wurde nicht gefunden. Stellen Sie sicher, dass sie existiert und dass der Name richtig "
                       "geschrieben ist.",
                   quelle);
        if (art == "view") {
            if (type == dbOpenTable) Melden(fehler::UngültigeOperation, "Ungültige Operation.", quelle);
            d->typ = type == 0 ? dbOpenDynaset : type;
            // A view is read through SELECT *. Clearing tabelle makes editability depend only on
            // the origin of the columns below.
            sql = "SELECT * FROM " + Bezeichner(tabelle);
            tabelle.clear();
        } else {
            d->typ = type == 0 ? dbOpenTable : type;
            // A table without a declared key is edited by its row id, read as a hidden column.
            d->rowidSchlüssel = Schlüsselspalten(v, tabelle).empty();
            // The hidden rowid becomes column 0. erste then skips it, so spalten and the rows do
            // not contain it.
            sql = std::string("SELECT ") + (d->rowidSchlüssel ? "rowid, " : "") + "* FROM " + Bezeichner(tabelle);
        }
    }

    Anweisung a;
    Vorbereiten(v, sql, a, quelle);
    // A statement that would write is refused, so only reading statements can open a recordset.
    if (sqlite3_stmt_readonly(a.st) == 0) Melden(fehler::UngültigeOperation, "Ungültige Operation.", quelle);
    size_t nächster = 0;
    ParameterBinden(a.st, parameter, nächster, quelle);
    // The values must match the placeholders exactly. Both too few and too many raise.
    if (nächster < parameter.Werte.size()) Melden(fehler::UngültigeOperation, "Ungültige Operation.", quelle);

    const int erste = d->rowidSchlüssel ? 1 : 0;
    const int n = sqlite3_column_count(a.st);
    std::string herkunft;  // the one table all columns come from, if any
    bool eineTabelle = true;
    for (int i = erste; i < n; ++i) {
        Spalte s;
        s.name = sqlite3_column_name(a.st, i);
        s.gefaltet = Falten(s.name);
        s.typ = TypAus(sqlite3_column_decltype(a.st, i));
        const char* t = sqlite3_column_table_name(a.st, i);
        const char* o = sqlite3_column_origin_name(a.st, i);
        const char* db = sqlite3_column_database_name(a.st, i);
        // Only columns of the main database carry an origin. Expression columns have no table name
        // and take no part in choosing the one source table.
        if (t && o && db && std::string(db) == "main") {
            s.ursprung = o;
            if (herkunft.empty()) herkunft = t;
            else if (herkunft != t) eineTabelle = false;
        }
        d->spalten.push_back(std::move(s));
    }

    int rc;
    // All rows are read before the recordset exists. RecordCount is therefore exact, and the
    // statement is finished when this returns.
    while ((rc = sqlite3_step(a.st)) == SQLITE_ROW) {
        std::vector<Roh> roh;
        roh.reserve(d->spalten.size());
        for (int i = erste; i < n; ++i) roh.push_back(RohLesen(a.st, i));
        if (d->rowidSchlüssel) d->rowids.push_back(sqlite3_column_int64(a.st, 0));
        d->roh.push_back(std::move(roh));
    }
    if (rc != SQLITE_DONE) SqliteFehler(v.db, rc, quelle, sql);

    // Columns of expressions take their type from their first value.
    for (size_t c = 0; c < d->spalten.size(); ++c) {
        if (d->spalten[c].typ != 0) continue;
        for (const auto& z : d->roh) {
            if (z[c].art == SQLITE_INTEGER) { d->spalten[c].typ = dbLong; break; }
            if (z[c].art == SQLITE_FLOAT) { d->spalten[c].typ = dbDouble; break; }
            if (z[c].art == SQLITE_TEXT || z[c].art == SQLITE_BLOB) { d->spalten[c].typ = dbText; break; }
        }
    }
    d->werte.reserve(d->roh.size());
    for (const auto& z : d->roh) {
        std::vector<Variant> w;
        w.reserve(z.size());
        for (size_t c = 0; c < z.size(); ++c) w.push_back(Typisiert(z[c], d->spalten[c].typ));
        d->werte.push_back(std::move(w));
    }

    // Which sets can be edited: table and dynaset sets of one table whose key is among the columns.
    const bool schreibbar = (d->typ == dbOpenTable || d->typ == dbOpenDynaset) && !(options & dbReadOnly);
    if (schreibbar) {
        if (d->rowidSchlüssel) {
            d->tabelle = tabelle;
            d->editierbar = true;
        } else if (eineTabelle && !herkunft.empty()) {
            std::vector<std::string> schl = Schlüsselspalten(v, herkunft);
            bool alle = !schl.empty();
            for (const auto& k : schl) {
                auto it = std::find_if(d->spalten.begin(), d->spalten.end(),
                                       [&](const Spalte& s) { return Falten(s.ursprung) == Falten(k); });
                if (it == d->spalten.end()) {
                    alle = false;
                    break;
                }
                d->schlüssel.push_back(static_cast<int32_t>(it - d->spalten.begin()));
            }
            if (alle) {
                d->tabelle = herkunft;
                d->editierbar = true;
            } else {
                d->schlüssel.clear();
            }
        }
    }
    // A non-empty set starts on its first row.
    d->pos = d->werte.empty() ? -1 : 0;
    return d;
}

}  // namespace

ComPtr<Recordset> Database::OpenRecordset(const std::string& source, const Parameter& parameter, int16_t type,
                                          int32_t options, int32_t) {
    const std::string quelle = "DAO.Database";
    Offen(*v_, quelle);
    // The recordset shares the connection, so a Close on the database reaches it.
    return ComPtr<Recordset>(new Recordset(v_, SatzLesen(*v_, source, parameter, type, options, quelle)));
}

// ---------------------------------------------------------------------------------------------

Recordset::Recordset(std::shared_ptr<Verbindung> v, std::unique_ptr<Satzdaten> d) : v_(std::move(v)), d_(std::move(d)) {}
Recordset::~Recordset() = default;

void* Recordset::Schnittstelle(const GUID& iid) { return iid == IID ? static_cast<Recordset*>(this) : nullptr; }

Satzdaten& Recordset::Daten() const {
    // Every member goes through here, so any use after Recordset::Close or Database::Close raises.
    if (d_->geschlossen || !v_->offen) Ungültig("DAO.Recordset");
    return *d_;
}

int16_t Recordset::Type() const { return Daten().typ; }

bool Recordset::BOF() const {
    const Satzdaten& d = Daten();
    // True for an empty set or when the position is before the first row (-1).
    return d.werte.empty() || d.pos < 0;
}

bool Recordset::EOF_() const {
    const Satzdaten& d = Daten();
    return d.werte.empty() || d.pos >= static_cast<int64_t>(d.werte.size());
}

int32_t Recordset::RecordCount() const { return static_cast<int32_t>(Daten().werte.size()); }

void Recordset::MoveFirst() {
    Satzdaten& d = Daten();
    // Any move leaves edit mode and drops the buffer without writing it.
    if (d.werte.empty()) KeinDatensatz();
    // A forward-only set allows MoveFirst only while it is still on its first row.
    if (d.typ == dbOpenForwardOnly && d.pos != 0)
        Melden(fehler::NichtUnterstützt, "Operation wird für diesen Objekttyp nicht unterstützt.", "DAO.Recordset");
    d.editModus = false;
    d.pos = 0;
}

void Recordset::MoveNext() {
    Satzdaten& d = Daten();
    // From the last row this reaches EOF (pos equal to the row count). A further MoveNext raises.
    if (d.werte.empty() || d.pos >= static_cast<int64_t>(d.werte.size())) KeinDatensatz();
    d.editModus = false;
    ++d.pos;
}

void Recordset::MovePrevious() {
    Satzdaten& d = Daten();
    if (d.typ == dbOpenForwardOnly)
        Melden(fehler::NichtUnterstützt, "Operation wird für diesen Objekttyp nicht unterstützt.", "DAO.Recordset");
    // From the first row this reaches BOF (-1). A further MovePrevious raises.
    if (d.werte.empty() || d.pos < 0) KeinDatensatz();
    d.editModus = false;
    --d.pos;
}

void Recordset::MoveLast() {
    Satzdaten& d = Daten();
    if (d.werte.empty()) KeinDatensatz();
    d.editModus = false;
    // Allowed on forward-only sets as well, since it only moves forward or stays.
    d.pos = static_cast<int64_t>(d.werte.size()) - 1;
}

Field Recordset::Fields(const std::string& name) {
    Satzdaten& d = Daten();
    // The name is compared in folded form, so "kunde" finds "Kunde". The index counts result
    // columns without the hidden rowid.
    const std::string gesucht = Falten(name);
    for (size_t i = 0; i < d.spalten.size(); ++i)
        if (d.spalten[i].gefaltet == gesucht) return Field(ComPtr<Recordset>(this), static_cast<int32_t>(i));
    Melden(fehler::ElementFehlt, "Element in dieser Auflistung nicht gefunden.", "DAO.Fields");
}

Field Recordset::Fields(int32_t index) {
    Satzdaten& d = Daten();
    if (index < 0 || index >= static_cast<int32_t>(d.spalten.size()))
        Melden(fehler::ElementFehlt, "Element in dieser Auflistung nicht gefunden.", "DAO.Fields");
    return Field(ComPtr<Recordset>(this), index);
}

int32_t Recordset::FieldCount() const { return static_cast<int32_t>(Daten().spalten.size()); }

void Recordset::Edit() {
    Satzdaten& d = Daten();
    // The current-row check comes before the editability check, so an empty read-only set reports
    // no current record.
    if (BOF() || EOF_()) KeinDatensatz();
    if (!d.editierbar)
        Melden(fehler::Schreibgeschützt, "Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt.",
               "DAO.Recordset");
    d.puffer = d.werte[static_cast<size_t>(d.pos)];
    d.gesetzt.assign(d.spalten.size(), false);
    d.editModus = true;
}

void Recordset::CancelUpdate() {
    Satzdaten& d = Daten();
    // Only leaves edit mode. The buffer is overwritten by the next Edit.
    if (!d.editModus) Melden(fehler::UpdateOhneEdit, "Update oder CancelUpdate ohne AddNew oder Edit.", "DAO.Recordset");
    d.editModus = false;
}

void Recordset::Requery() {
    const std::string quelle = "DAO.Recordset";
    Satzdaten& d = Daten();
    // Runs the query again with its original source, parameters, type argument and options. The
    // new data starts on the first row and outside edit mode. If the query fails, SatzLesen throws
    // before the assignment, so the old rows stay.
    Offen(*v_, quelle);
    *d_ = std::move(*SatzLesen(*v_, d.quelle, d.parameter, d.typArgument, d.optionen, quelle));
}

int16_t Recordset::EditMode() const { return Daten().editModus ? 1 : 0; }

// The two arguments are not used.
void Recordset::Update(int32_t, bool) {
    const std::string quelle = "DAO.Recordset";
    Satzdaten& d = Daten();
    if (!d.editModus) Melden(fehler::UpdateOhneEdit, "Update oder CancelUpdate ohne AddNew oder Edit.", quelle);
    const size_t zeile = static_cast<size_t>(d.pos);
    std::vector<size_t> geändert;
    for (size_t i = 0; i < d.spalten.size(); ++i)
        if (d.gesetzt[i]) geändert.push_back(i);
    // With no column assigned, the edit ends without any SQL.
    if (geändert.empty()) {
        d.editModus = false;
        return;
    }

    // One statement: the new values, the key, and every column of the row as it was read, so a
    // row deleted or changed since then is not touched.
    std::string sql = "UPDATE " + Bezeichner(d.tabelle) + " SET ";
    for (size_t k = 0; k < geändert.size(); ++k)
        sql += (k ? ", " : "") + Bezeichner(d.spalten[geändert[k]].ursprung) + " = ?";
    std::string schlüsselBedingung;
    if (d.rowidSchlüssel) {
        schlüsselBedingung = "rowid = ?";
    } else {
        for (size_t k = 0; k < d.schlüssel.size(); ++k)
            schlüsselBedingung += (k ? " AND " : "") + Bezeichner(d.spalten[static_cast<size_t>(d.schlüssel[k])].ursprung) + " = ?";
    }
    sql += " WHERE " + schlüsselBedingung;
    std::vector<size_t> vergleich;
    // Only columns with an origin are compared. Expression columns do not exist in the table.
    for (size_t i = 0; i < d.spalten.size(); ++i)
        if (!d.spalten[i].ursprung.empty()) vergleich.push_back(i);
    for (size_t i : vergleich) sql += " AND " + Bezeichner(d.spalten[i].ursprung) + " IS ?";

    // Binds the key as it was read, or the row's rowid. The same code serves the update, the check
    // after it and the read-back, so all three address the same row.
    auto schlüsselBinden = [&](sqlite3_stmt* st, int& p) {
        if (d.rowidSchlüssel) sqlite3_bind_int64(st, p++, d.rowids[zeile]);
        else
            for (int32_t k : d.schlüssel) RohBinden(st, p++, d.roh[zeile][static_cast<size_t>(k)]);
    };

    Offen(*v_, quelle);
    Anweisung a;
    Vorbereiten(*v_, sql, a, quelle);
    int p = 1;
    for (size_t i : geändert) {
        const Variant& w = d.puffer[i];
        Binden(a.st, p++, w.Typ() == VarTyp::Boolean && d.spalten[i].typ == dbBoolean ? Variant(int32_t(CBool(w) ? 1 : 0)) : w, quelle);
    }
    schlüsselBinden(a.st, p);
    // Old values are bound with IS, so a column that was NULL still matches NULL.
    for (size_t i : vergleich) RohBinden(a.st, p++, d.roh[zeile][i]);
    int rc = sqlite3_step(a.st);
    if (rc != SQLITE_DONE) SqliteFehler(v_->db, rc, quelle, sql);

    // Zero changes means either the row is gone or some compared value differs. Looking the row up
    // by key alone tells which.
    if (sqlite3_changes(v_->db) == 0) {
        // Nothing written: tell a deleted row from a changed one.
        Anweisung b;
        Vorbereiten(*v_, "SELECT 1 FROM " + Bezeichner(d.tabelle) + " WHERE " + schlüsselBedingung, b, quelle);
        int q = 1;
        schlüsselBinden(b.st, q);
        rc = sqlite3_step(b.st);
        if (rc == SQLITE_ROW)
            Melden(fehler::DatenGeändert,
                   "Der Vorgang wurde angehalten, da Sie und ein anderer Benutzer gleichzeitig versuchen, dieselben "
                   "Daten zu ändern.",
                   quelle);
        if (rc != SQLITE_DONE) SqliteFehler(v_->db, rc, quelle);
        Melden(fehler::DatensatzGelöscht, "Datensatz ist gelöscht.", quelle);
    }

    // The row now holds the written values; read them back as stored, for the next Edit.
    Anweisung c;
    std::string lesen = "SELECT ";
    for (size_t k = 0; k < geändert.size(); ++k) lesen += (k ? ", " : "") + Bezeichner(d.spalten[geändert[k]].ursprung);
    lesen += " FROM " + Bezeichner(d.tabelle) + " WHERE " + schlüsselBedingung;
    Vorbereiten(*v_, lesen, c, quelle);
    int q = 1;
    schlüsselBinden(c.st, q);
    if (sqlite3_step(c.st) == SQLITE_ROW) {
        for (size_t k = 0; k < geändert.size(); ++k) {
            size_t i = geändert[k];
            d.roh[zeile][i] = RohLesen(c.st, static_cast<int>(k));
            d.werte[zeile][i] = Typisiert(d.roh[zeile][i], d.spalten[i].typ);
        }
    }
    // Reached only on success. When an error is raised, the row stays in edit mode with its
    // buffer.
    d.editModus = false;
}

void Recordset::Close() {
    // A second Close raises. This does not check whether the database is still open.
    if (d_->geschlossen) Ungültig("DAO.Recordset");
    d_->geschlossen = true;
    d_->werte.clear();
    d_->roh.clear();
}

// ---------------------------------------------------------------------------------------------

const std::string& Field::Name() const { return rs_->Daten().spalten[static_cast<size_t>(index_)].name; }

int16_t Field::Type() const {
    int16_t t = rs_->Daten().spalten[static_cast<size_t>(index_)].typ;
    // A column whose type stayed unknown, such as one NULL in every row, is reported as dbText.
    return t == 0 ? dbText : t;
}

Variant Field::Value() const {
    Satzdaten& d = rs_->Daten();
    // While editing, this returns the buffer, including values assigned but not yet written.
    if (d.editModus) return d.puffer[static_cast<size_t>(index_)];
    if (rs_->BOF() || rs_->EOF_()) KeinDatensatz();
    return d.werte[static_cast<size_t>(d.pos)][static_cast<size_t>(index_)];
}

void Field::Value(const Variant& wert) {
    Satzdaten& d = rs_->Daten();
    if (!d.editModus) Melden(fehler::UpdateOhneEdit, "Update oder CancelUpdate ohne AddNew oder Edit.", "DAO.Field");
    const Spalte& s = d.spalten[static_cast<size_t>(index_)];
    // Expression columns have no table column to write, so they cannot be assigned.
    if (s.ursprung.empty())
        Melden(fehler::NichtAktualisierbar, "Feld kann nicht aktualisiert werden.", "DAO.Field");
    // The value is converted to the column's type now, so bad input fails at the assignment and
    // not at Update. For example, "12" in a dbLong column is stored as 12, and "abc" raises.
    d.puffer[static_cast<size_t>(index_)] = Umwandeln(wert, s.typ);
    d.gesetzt[static_cast<size_t>(index_)] = true;
}

}  // namespace flavo::dao
