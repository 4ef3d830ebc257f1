// The payment-term text box of the invoice: removed on every run, added again when the job asks
// for a payment term.
#include <string>
#include <vector>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_modSumme.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Datum.h"
#include "runtime/Falle.h"
#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "runtime/Objekt.h"

namespace flavo {

void ZahlungsZiel(ComPtr<word::Document>& Dokument, bool MitZahlungsziel) {
    auto& s = Sitzung();
    Falle f{"GebührenTabelle", "ZahlungsZiel"};
    // Without a database the box gets what could be set; a database that cannot be read would
    // give the invoice a due date of its own making.
    const std::string einstellungen =
        s.NeueAbfrage ? "Die Einstellungen des Zahlungsziels konnten nicht aus der Datenbank gelesen werden" : "";

    // Every box of that name goes, also two in a row: the list is taken before the first one is
    // deleted.
    std::vector<word::Shape> formen;
    f(100, [&] { formen = Objekt(Dokument).Shapes().Alle(); });
    for (auto& form : formen) {
        if (f.Wenn(110, [&] { return form.Name() == Abrechnungsdokument::FormZahlungsziel; }))
            f(120, [&] { form.Delete(); });
    }
    if (!MitZahlungsziel) return;

    // The settings are only read: other users of the host's database may read them meanwhile.
    ComPtr<dao::Recordset> version;
    f.Schritt(130, einstellungen, [&] { version = Objekt(s.NeueAbfrage).OpenRecordset("Version"); });
    f(140, [&] { Objekt(version).MoveFirst(); });

    ComPtr<word::Application> app;
    f(150, [&] { app = Objekt(Dokument).Application(); });
    auto auswahl = [&] { return Objekt(app).Selection(); };

    // Anchored at the end of the document.
    f(160, [&] { Objekt(Dokument).Content().Select(); });
    f(170, [&] { auswahl().Collapse(word::wdCollapseEnd); });

    word::Shape box;
    f(180, [&] {
        box = Objekt(Dokument).Shapes().AddTextbox(word::msoTextOrientationHorizontal, 70.5f, 766.5f, 450.75f, 54.0f);
    });
    f(190, [&] { box.Select(); });
    f(200, [&] { auswahl().ShapeRange().SetName(Abrechnungsdokument::FormZahlungsziel); });
    f(210, [&] { auswahl().ShapeRange().TextFrame().TextRange().Select(); });
    f(220, [&] { auswahl().Collapse(word::wdCollapseStart); });

    f(230, [&] { auswahl().ShapeRange().Select(); });
    f(240, [&] { auswahl().ShapeRange().Fill().SetVisible(word::msoFalse); });
    f(250, [&] { auswahl().ShapeRange().Fill().SetTransparency(1.0f); });
    f(260, [&] { auswahl().ShapeRange().Line().SetVisible(word::msoFalse); });
    f(270, [&] { auswahl().ShapeRange().SetRelativeVerticalPosition(word::wdRelativeVerticalPositionPage); });
    f(280, [&] {
        auswahl().ShapeRange().SetTop(
            Objekt(app).CentimetersToPoints(CSng(Objekt(version).Fields("AbstandZahlungsziel").Value())));
    });

    // The text goes into the box: its text is selected again, since with the shape itself
    // selected the document layer would type at the box's anchor in the main text.
    f(285, [&] { auswahl().ShapeRange().TextFrame().TextRange().Select(); });
    f(286, [&] { auswahl().Collapse(word::wdCollapseStart); });

    // The text: the day count between "<" and ">" becomes the due date.
    std::string t;
    int32_t p1 = 0, p2 = 0;
    double tage = 0;
    Datum fällig;
    f(290, [&] { t = CStr(Objekt(version).Fields("Zahlungsziel").Value()); });
    f(300, [&] { p1 = InStr(t, "<"); });
    if (f.Wenn(310, [&] { return p1 > 0; })) {
        f(320, [&] { p2 = InStr(t, ">"); });
        f(330, [&] { tage = Val(Mid(t, p1 + 1, 3)); });
        f(340, [&] { fällig = Datum{Heute().Wert + tage}; });
        if (s.Rechnung) {
            ComPtr<dao::Recordset> termin;
            f.Schritt(350, einstellungen, [&] {
                termin = Objekt(s.NeueAbfrage)
                             .OpenRecordset("SELECT ID_Terminart, ID_Rechnungsnummer, Datum From Termine "
                                            "WHERE (((ID_Terminart)=8) AND ((ID_Rechnungsnummer)=?));",
                                            dao::Parameter{s.Rechnung->Fields("ID_Rechnungsnummer").Value()},
                                            dao::dbOpenForwardOnly);
            });
            if (f.Wenn(360, [&] { return Objekt(termin).BOF() && Objekt(termin).EOF_(); }))
                f(370, [&] { fällig = Datum{Heute().Wert + tage}; });
            else
                f(380, [&] { fällig = Datum{CDate(Objekt(termin).Fields("Datum").Value()).Wert + tage}; });
        }
        f(390, [&] { t = Left(t, p1 - 1) + " " + DatumText(fällig) + " " + Right(t, Len(t) - p2); });
    }

    Variant bund;
    f(400, [&] { bund = Objekt(version).Fields("BundZahlungsziel").Value(); });
    if (f.Wenn(410, [&] { return CDbl(bund) == 0; }))
        f(420, [&] { auswahl().ParagraphFormat().SetAlignment(word::wdAlignParagraphLeft); });
    else if (f.Wenn(430, [&] { return CDbl(bund) == 1; }))
        f(440, [&] { auswahl().ParagraphFormat().SetAlignment(word::wdAlignParagraphCenter); });
    else
        f(450, [&] { auswahl().ParagraphFormat().SetAlignment(word::wdAlignParagraphRight); });
    f(460, [&] { auswahl().TypeText(t); });
}

}  // namespace flavo
