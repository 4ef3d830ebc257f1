/*
 * Constructs runtime errors and maps error numbers to their German descriptions. The one-argument
 * constructor delegates to the full one with StandardText of the number, which leaves the source
 * empty.
 */
#include "runtime/Laufzeitfehler.h"

namespace flavo {

// Description and source are taken by value and moved into the members.
Laufzeitfehler::Laufzeitfehler(int32_t nummer, std::string beschreibung, std::string quelle)
    : nummer_(nummer), beschreibung_(std::move(beschreibung)), quelle_(std::move(quelle)) {}

Laufzeitfehler::Laufzeitfehler(int32_t nummer) : Laufzeitfehler(nummer, StandardText(nummer)) {}

// Every number declared in the fehler namespace has its own text here. Any other number, 4 for
// example, gets the general application-defined text, which is also what the one-argument
// constructor stores for it.
std::string Laufzeitfehler::StandardText(int32_t nummer) {
    switch (nummer) {
        case 3: return "Return ohne GoSub";
        case 5: return "Unzulässiger Prozeduraufruf oder ungültiges Argument";
        case 6: return "Überlauf";
        case 7: return "Nicht genügend Speicher";
        case 9: return "Index außerhalb des gültigen Bereichs";
        case 11: return "Division durch Null";
        case 13: return "Typen unverträglich";
        case 52: return "Dateiname oder -nummer falsch";
        case 53: return "Datei nicht gefunden";
        case 55: return "Datei bereits geöffnet";
        case 57: return "Fehler beim Lesen/Schreiben auf dem Gerät";
        case 61: return "Datenträger voll";
        case 70: return "Zugriff verweigert";
        case 75: return "Fehler beim Zugriff auf Pfad/Datei";
        case 76: return "Pfad nicht gefunden";
        case 91: return "Objektvariable oder With-Blockvariable nicht festgelegt";
        case 94: return "Unzulässige Verwendung von Null";
        case 424: return "Objekt erforderlich";
        case 429: return "Objekterstellung durch ActiveX-Komponente nicht möglich";
        case 438: return "Objekt unterstützt diese Eigenschaft oder Methode nicht";
        case 440: return "Automatisierungsfehler";
        case 450: return "Falsche Anzahl an Argumenten oder ungültige Eigenschaftszuweisung";
        case 5941: return "Das angeforderte Element der Auflistung ist nicht vorhanden.";
        // The text spans two lines joined by a carriage return and line feed.
        case -2147467259: return "Automatisierungsfehler\r\nUnbekannter Fehler";
        default: return "Anwendungs- oder objektdefinierter Fehler";
    }
}

}  // namespace flavo
