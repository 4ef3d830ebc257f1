#pragma once
// The database objects the component and its host work with, under the names of the desktop
// database engine's object library: DBEngine with its Errors, Workspace, Database, Recordset and
// Field. The engine underneath is SQLite; a database is one SQLite file.
//
//   auto ws = dao::DBEngine::Instance().Workspaces(0);
//   auto db = ws->OpenDatabase("/pfad/Rechnung.sqlite");
//   auto rs = db->OpenRecordset("SELECT * FROM TempDoc WHERE ID_Benutzer = ?", dao::Parameter{id});
//   if (!rs->EOF_()) v = rs->Fields("Mehrwertsteuersatz").Value();
//
// Values travel as Variants typed by the column's declared type (see FeldTyp); Null stays Null.
// Text that carries a value never goes into SQL text: pass it as a Parameter, bound to the "?"
// placeholders in order.
//
// Every failure raises a Laufzeitfehler with the engine's error number (3021 no current record,
// 3078 no such table, 3218 locked, 3049 damaged, 3026 disk full, ...) and refills DBEngine's
// Errors with it; an SQLite failure that has no number of its own is raised as 3146. SQLite's
// code and message stand first in Errors.
//
// Workspace, Database and Recordset are COM objects, so they can travel inside Variants; ask an
// object for them with Abfragen<dao::Database>(obj). Recordsets keep their database's connection
// alive, so dropping the Database reference does not invalidate them; Close() does.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Com.h"
#include "runtime/Variant.h"

namespace flavo::dao {

// Recordset types (OpenRecordset's Type).
inline constexpr int16_t dbOpenTable = 1;
inline constexpr int16_t dbOpenDynaset = 2;
inline constexpr int16_t dbOpenSnapshot = 4;
inline constexpr int16_t dbOpenForwardOnly = 8;

// Recordset options (OpenRecordset's Options). The lock options dbDenyWrite and dbDenyRead are
// accepted and have no effect: SQLite locks the whole file, never one table. dbReadOnly makes
// the recordset read-only.
inline constexpr int32_t dbDenyWrite = 1;
inline constexpr int32_t dbDenyRead = 2;
inline constexpr int32_t dbReadOnly = 4;
inline constexpr int32_t dbAppendOnly = 8;
inline constexpr int32_t dbSeeChanges = 512;
inline constexpr int32_t dbFailOnError = 128;

// Update types.
inline constexpr int32_t dbUpdateRegular = 1;

// Field types (Field::Type()), as the engine numbers them.
inline constexpr int16_t dbBoolean = 1;
inline constexpr int16_t dbByte = 2;
inline constexpr int16_t dbInteger = 3;
inline constexpr int16_t dbLong = 4;
inline constexpr int16_t dbCurrency = 5;
inline constexpr int16_t dbSingle = 6;
inline constexpr int16_t dbDouble = 7;
inline constexpr int16_t dbDate = 8;
inline constexpr int16_t dbText = 10;
inline constexpr int16_t dbMemo = 12;

// The engine's error numbers the layer raises.
namespace fehler {
inline constexpr int32_t UpdateOhneEdit = 3020;            // Update/field write without Edit
inline constexpr int32_t KeinAktuellerDatensatz = 3021;    // BOF or EOF, or no row at all
inline constexpr int32_t DateiNichtGefunden = 3024;        // no such file, or it was removed while open
inline constexpr int32_t DatenträgerVoll = 3026;           // no space left on the disk
inline constexpr int32_t Schreibgeschützt = 3027;          // Edit on a snapshot, forward-only or read-only set
inline constexpr int32_t Systemressourcen = 3035;          // out of memory
inline constexpr int32_t DatenträgerFehler = 3043;         // the disk or the network failed to read or write
inline constexpr int32_t UngültigerPfad = 3044;            // OpenDatabase: empty path or a folder
inline constexpr int32_t Beschädigt = 3049;                // the file is damaged
inline constexpr int32_t KeinZugriff = 3051;               // no permission to open the file
inline constexpr int32_t ZuWenigeParameter = 3061;         // unknown column name in a query, missing parameter
inline constexpr int32_t Syntaxfehler = 3075;              // the SQL text cannot be read
inline constexpr int32_t TabelleFehlt = 3078;              // no such table or query
inline constexpr int32_t OdbcFehler = 3146;                // a failure of the engine underneath
inline constexpr int32_t NichtAktualisierbar = 3164;       // a field of an expression cannot be written
inline constexpr int32_t DatensatzGelöscht = 3167;         // the current row was deleted by someone else
inline constexpr int32_t DatenGeändert = 3197;             // the current row was changed by someone else
inline constexpr int32_t Gesperrt = 3218;                  // the file is locked by another writer
inline constexpr int32_t UngültigeOperation = 3219;        // e.g. table type on an SQL text
inline constexpr int32_t NichtUnterstützt = 3251;          // e.g. MoveFirst on a forward-only set that moved
inline constexpr int32_t ElementFehlt = 3265;              // Fields(name): no such field
inline constexpr int32_t NichtErkennbaresFormat = 3343;    // OpenDatabase: the file is no database
inline constexpr int32_t ObjektUngültig = 3420;            // use after Close
inline constexpr int32_t Datentypkonvertierung = 3421;     // a value the field's type cannot hold
}  // namespace fehler

// One entry of DBEngine's Errors.
struct Error {
    int32_t Number = 0;
    std::string Description;
    std::string Source;
};

// DBEngine's Errors: the errors of the last failing call, most detailed first, the error that
// was raised last (so Item(Count() - 1).Number is the raised number).
class ErrorList {
public:
    int32_t Count() const { return static_cast<int32_t>(liste_.size()); }
    // 0-based; raises 3265 outside 0 .. Count() - 1.
    const Error& Item(int32_t index) const;
    const Error& operator()(int32_t index) const { return Item(index); }
    void Clear() { liste_.clear(); }
    std::vector<Error>::const_iterator begin() const { return liste_.begin(); }
    std::vector<Error>::const_iterator end() const { return liste_.end(); }

    // Used by the layer when a call fails.
    void Setze(std::vector<Error> liste) { liste_ = std::move(liste); }

private:
    std::vector<Error> liste_;
};

class Workspace;
class Database;
class Recordset;
class Field;

namespace detail {
struct Verbindung;
struct Satzdaten;
}  // namespace detail

// The engine: one per process.
class DBEngine {
public:
    static DBEngine& Instance();
    ErrorList& Errors() { return errors_; }
    // The default workspace for index 0; raises 3265 for any other index.
    ComPtr<Workspace> Workspaces(int32_t index);
    // A new workspace; user and password are accepted and not checked (SQLite has no users).
    ComPtr<Workspace> CreateWorkspace(const std::string& name, const std::string& user = "admin",
                                      const std::string& password = "");

private:
    DBEngine() = default;
    ErrorList errors_;
    ComPtr<Workspace> standard_;
};

// The values of a query that carry values, bound in order to its "?" placeholders.
struct Parameter {
    std::vector<Variant> Werte;
    Parameter() = default;
    Parameter(std::initializer_list<Variant> werte) : Werte(werte) {}
    explicit Parameter(std::vector<Variant> werte) : Werte(std::move(werte)) {}
};

class Workspace : public ComObjekt {
public:
    static constexpr GUID IID{0x7A3C1E01, 0x5D2B, 0x4F60, {0x9B, 0x21, 0x3E, 0x61, 0xD0, 0x4A, 0x11, 0x01}};

    const std::string& Name() const { return name_; }
    // Opens an existing SQLite file. Options (exclusive), ReadOnly and Connect as the engine's
    // call takes them: ReadOnly true opens the file read-only; the others are accepted.
    // Raises 3044 for an empty path or a folder, 3024 when the file does not exist, 3343 when
    // the file is no database.
    ComPtr<Database> OpenDatabase(const std::string& name, const Variant& options = {}, const Variant& readOnly = {},
                                  const Variant& connect = {});
    void Close() {}

    explicit Workspace(std::string name) : name_(std::move(name)) {}

protected:
    void* Schnittstelle(const GUID& iid) override;

private:
    std::string name_;
};

class Database : public ComObjekt {
public:
    static constexpr GUID IID{0x7A3C1E02, 0x5D2B, 0x4F60, {0x9B, 0x21, 0x3E, 0x61, 0xD0, 0x4A, 0x11, 0x02}};

    // The file's path as it was opened.
    std::string Name() const;

    // A recordset on a table name or an SQL text (SELECT ...). Type 0 means the default: table
    // type for a table name, dynaset for an SQL text or a view. Table and dynaset sets of one
    // table whose key is among their columns can be edited; snapshots and forward-only sets
    // cannot. The first row is current after opening; BOF and EOF are both true when there is
    // none. Raises 3078 for an unknown table, 3061 for an unknown column, 3075 for bad SQL, 3219
    // for table type on an SQL text.
    ComPtr<Recordset> OpenRecordset(const std::string& source, int16_t type = 0, int32_t options = 0,
                                    int32_t lockEdit = 0);
    // The same with values bound to the "?" placeholders of the SQL text.
    ComPtr<Recordset> OpenRecordset(const std::string& sql, const Parameter& parameter, int16_t type = 0,
                                    int32_t options = 0, int32_t lockEdit = 0);

    // Runs an action query (INSERT, UPDATE, DELETE, CREATE ...) with bound values.
    void Execute(const std::string& sql, const Parameter& parameter = {}, int32_t options = 0);
    // Rows changed by the last Execute.
    int32_t RecordsAffected() const;

    // Closes the file; the database and every recordset on it raise 3420 from then on.
    void Close();

    explicit Database(std::shared_ptr<detail::Verbindung> v);
    ~Database() override;

protected:
    void* Schnittstelle(const GUID& iid) override;

private:
    std::shared_ptr<detail::Verbindung> v_;
};

class Recordset : public ComObjekt {
public:
    static constexpr GUID IID{0x7A3C1E03, 0x5D2B, 0x4F60, {0x9B, 0x21, 0x3E, 0x61, 0xD0, 0x4A, 0x11, 0x03}};

    int16_t Type() const;
    // True before the first row, and when there is none.
    bool BOF() const;
    // True after the last row, and when there is none. (EOF is a macro of the C library.)
    bool EOF_() const;
    bool Eof() const { return EOF_(); }
    // Number of rows (all rows are known once the set is open).
    int32_t RecordCount() const;

    // 3021 when there is no row; 3251 on a forward-only set that has moved on.
    void MoveFirst();
    // 3021 when already after the last row.
    void MoveNext();
    void MovePrevious();
    void MoveLast();

    // The field of that name (case-insensitive) or 0-based index; 3265 when there is none. Names
    // are known even when there is no row.
    Field Fields(const std::string& name);
    Field Fields(int32_t index);
    int32_t FieldCount() const;
    // Copies the current row into the edit buffer: 3021 without a current row, 3027 when the
    // set cannot be edited.
    void Edit();
    // Writes the fields set since Edit into the row, by its key, in one statement with bound
    // values. Raises 3020 without Edit; 3167 when the row was deleted and 3197 when it was
    // changed since it was read, and then writes nothing and stays in edit mode.
    void Update(int32_t type = dbUpdateRegular, bool force = false);
    // Leaves edit mode without writing.
    void CancelUpdate();
    // Runs the set's query again and reads its rows afresh, as they are in the file now; the first
    // row is current, and an edit in progress is dropped. Raises what opening it would raise.
    void Requery();
    // 0 no edit, 1 Edit in progress (the engine's EditMode values).
    int16_t EditMode() const;

    void Close();

    Recordset(std::shared_ptr<detail::Verbindung> v, std::unique_ptr<detail::Satzdaten> d);
    ~Recordset() override;

protected:
    void* Schnittstelle(const GUID& iid) override;

private:
    friend class Field;
    detail::Satzdaten& Daten() const;
    std::shared_ptr<detail::Verbindung> v_;
    std::unique_ptr<detail::Satzdaten> d_;
};

// One field of a recordset's current row; a handle, valid as long as its recordset is open.
class Field {
public:
    const std::string& Name() const;
    int16_t Type() const;  // dbLong, dbText, ...
    // The value in the current row; raises 3021 when there is no current row. In edit mode, the
    // value as set since Edit.
    Variant Value() const;
    // Sets the value in the edit buffer (after Edit, written by Update): converted to the
    // field's type, 3421 when it cannot be; 3020 without Edit.
    void Value(const Variant& wert);
    Field& operator=(const Variant& wert) {
        Value(wert);
        return *this;
    }
    Field(const Field&) = default;
    Field& operator=(const Field&) = default;

private:
    friend class Recordset;
    Field(ComPtr<Recordset> rs, int32_t index) : rs_(std::move(rs)), index_(index) {}
    ComPtr<Recordset> rs_;
    int32_t index_;
};

}  // namespace flavo::dao
