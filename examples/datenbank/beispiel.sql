-- The example job: user 1, job 1001. Two instalment invoices (kind 5) of March and July, each
-- at 19 %, and the current final invoice 2026-0057 of 1 December 2026 (kind 4), whose totals
-- the fee forms write; it deducts the two instalments. The letter in the template carries the
-- same number and date.
INSERT INTO TempDoc (ID_TempDoc, ID_Benutzer, ID_Auftragsnummer, MeßtruppZusammenfassen, ID_Lieferschein,
  AbschlagAbsolut, AbschlagProzent, Zahlungsziel, Mehrwertsteuersatz, Preisgruppe1, Preisgruppe2,
  Preisgruppe3, Preisgruppe4, Mehrwertsteuer, MwStErmäßigt, Rabatt)
VALUES (1, 1, 1001, 0, 0, 0, 100, 1, 190, 1, 2, 3, 4, 190, 70, 0);

INSERT INTO Rechnung (ID_Rechnungsnummer, ID_Auftragsnummer, Rechnungsnummer, Rechnungsart, NettoRechnung,
  Brutto, MehrwertsteuerFreierbetrag, Mehrwertsteuersatz)
VALUES (1, 1001, '2026-0041', 5, 150000, 178500, 0, 190),
       (2, 1001, '2026-0049', 5, 100000, 119000, 0, 190),
       (3, 1001, '2026-0057', 4, 0, 0, 0, 190);

INSERT INTO Termine (ID_Termin, ID_Rechnungsnummer, ID_Terminart, Datum)
VALUES (1, 1, 8, '2026-03-02'),
       (2, 2, 8, '2026-07-01'),
       (3, 3, 8, '2026-12-01');

-- The payment term: the due date takes the place of "<14>", 14 days after the invoice date.
INSERT INTO Version (ID_Version, AbstandZahlungsziel, Zahlungsziel, BundZahlungsziel)
VALUES (1, 25.5, 'Bitte zahlen Sie den Restbetrag ohne Abzug bis zum<14>(14 Tage nach Rechnungsdatum).', 0);
