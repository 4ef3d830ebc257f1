-- The example job: user 1, job 1001 with an instalment invoice (kind 5, 100,00 EUR net at 16 %),
-- the current final invoice (kind 4) and a credit (kind 7).
INSERT INTO TempDoc (ID_TempDoc, ID_Benutzer, ID_Auftragsnummer, MeßtruppZusammenfassen, ID_Lieferschein,
  AbschlagAbsolut, AbschlagProzent, Zahlungsziel, Mehrwertsteuersatz, Preisgruppe1, Preisgruppe2,
  Preisgruppe3, Preisgruppe4, Mehrwertsteuer, MwStErmäßigt, Rabatt)
VALUES (1, 1, 1001, 0, 0, 0, 100, 1, 160, 1, 2, 3, 4, 160, 70, 0);

INSERT INTO Rechnung (ID_Rechnungsnummer, ID_Auftragsnummer, Rechnungsnummer, Rechnungsart, NettoRechnung,
  Brutto, MehrwertsteuerFreierbetrag, Mehrwertsteuersatz)
VALUES (1, 1001, '2026-0041', 5, 10000, 11600, 0, 160),
       (2, 1001, '2026-0057', 4, 0, 0, 0, 160),
       (3, 1001, '2026-0058', 7, 0, 0, 0, 160);

INSERT INTO Termine (ID_Termin, ID_Rechnungsnummer, ID_Terminart, Datum)
VALUES (1, 1, 8, '2026-03-01'),
       (2, 2, 8, '2026-12-01'),
       (3, 3, 8, '2026-12-10');

INSERT INTO Version (ID_Version, AbstandZahlungsziel, Zahlungsziel, BundZahlungsziel)
VALUES (1, 25.5, 'Zahlbar ohne Abzug bis zum <14> Tage nach Rechnungsdatum.', 0);
