-- The tables of the example job's database, as the component reads and writes them.
-- Amounts in Rechnung are cents; VAT rates (TempDoc, Rechnung) are percent times ten;
-- TempDoc.AbschlagAbsolut is euro. Declared types follow the desktop engine's names, which the
-- database layer maps to its field types (LONG, SMALLINT, DOUBLE, SINGLE, TEXT, YESNO, DATETIME).

-- The billing settings of each user, read when a fee form is shown.
CREATE TABLE TempDoc (
  ID_TempDoc INTEGER PRIMARY KEY,
  ID_Benutzer LONG NOT NULL,
  ID_Auftragsnummer LONG,
  MeßtruppZusammenfassen YESNO,
  ID_Lieferschein LONG,
  AbschlagAbsolut DOUBLE,
  AbschlagProzent SMALLINT,
  Zahlungsziel YESNO,
  Mehrwertsteuersatz SMALLINT,
  Preisgruppe1 SMALLINT,
  Preisgruppe2 SMALLINT,
  Preisgruppe3 SMALLINT,
  Preisgruppe4 SMALLINT,
  Mehrwertsteuer SMALLINT,
  MwStErmäßigt SMALLINT,
  Rabatt SMALLINT
);

-- The invoices of the jobs. Rechnungsart: 4 final invoice, 5 instalment invoice, 7 credit
-- (its amounts are written negated).
CREATE TABLE Rechnung (
  ID_Rechnungsnummer INTEGER PRIMARY KEY,
  ID_Auftragsnummer LONG NOT NULL,
  Rechnungsnummer TEXT,
  Rechnungsart SMALLINT NOT NULL,
  NettoRechnung DOUBLE,
  Brutto DOUBLE,
  MehrwertsteuerFreierbetrag DOUBLE,
  Mehrwertsteuersatz SMALLINT
);

-- Dates of the invoices; ID_Terminart 8 is the invoice date.
CREATE TABLE Termine (
  ID_Termin INTEGER PRIMARY KEY,
  ID_Rechnungsnummer LONG NOT NULL,
  ID_Terminart LONG NOT NULL,
  Datum DATETIME
);

-- The office's settings of the payment-term box (first row): distance from the top of the
-- page in cm, the text with the number of days between "<" and ">", alignment 0 left, 1 centred,
-- other values right.
CREATE TABLE Version (
  ID_Version INTEGER PRIMARY KEY,
  AbstandZahlungsziel SINGLE,
  Zahlungsziel TEXT,
  BundZahlungsziel SMALLINT
);
