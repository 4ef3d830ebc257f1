#pragma once
// The type library flavo_hx_02: the class Flavo, its dispatch interface _Flavo, its event
// interface __Flavo and the record Flavo_Error, under identifiers fixed once and kept.
#include "platform/com/Dispatch.h"
#include "runtime/Com.h"

namespace flavo {

inline constexpr GUID LIBID_flavo_hx_02{0x5CA2B280, 0x445D, 0x4D4B, {0x8F, 0xC0, 0xCE, 0x1C, 0xCA, 0x5F, 0xBD, 0x04}};
inline constexpr GUID CLSID_Flavo{0xADE2ECAB, 0x443D, 0x4445, {0xBE, 0xB2, 0x47, 0xAC, 0x1C, 0x0A, 0x67, 0xE2}};
inline constexpr GUID IID__Flavo{0x36FFD612, 0x2ABF, 0x4A93, {0xBF, 0x8C, 0x1A, 0xC9, 0x54, 0x0E, 0xD8, 0xA7}};
inline constexpr GUID DIID___Flavo{0x8F5CDFC8, 0x32F6, 0x4801, {0x86, 0xC3, 0x91, 0x84, 0x51, 0x45, 0xE0, 0x1C}};
inline constexpr GUID GUID_Flavo_Error{0x86074159, 0xB4BC, 0x4F49, {0x93, 0xAC, 0xD6, 0x8E, 0xAB, 0xB9, 0x14, 0xC9}};

inline constexpr const char* ProgID_Flavo = "flavo_hx_02.Flavo";

// The DISPIDs of _Flavo; a property's get and put share one.
namespace dispid {
inline constexpr com::DISPID Show = 0x60030000;
inline constexpr com::DISPID Aktualisieren = 0x60030001;
inline constexpr com::DISPID Flurstücksnummer = 0x60030002;
inline constexpr com::DISPID Fläche = 0x60030003;
inline constexpr com::DISPID Bodenwert = 0x60030004;
inline constexpr com::DISPID Lage = 0x60030005;
inline constexpr com::DISPID Baukosten = 0x60030006;
inline constexpr com::DISPID Achslänge = 0x60030007;
inline constexpr com::DISPID Grenzlänge = 0x60030008;
inline constexpr com::DISPID Flurstücke = 0x60030009;
inline constexpr com::DISPID AnzahlGrenzpunkte = 0x6003000A;
inline constexpr com::DISPID Doc = 0x6003000B;
inline constexpr com::DISPID ID_Benutzer = 0x6003000C;
inline constexpr com::DISPID NeueAbfrage = 0x6003000D;
inline constexpr com::DISPID DatenbankPfad = 0x6003000E;
inline constexpr com::DISPID WynWorkspace = 0x6003000F;
inline constexpr com::DISPID DatenAktualisieren = 1;  // of __Flavo
}  // namespace dispid

const com::TypBibliothek& Typbibliothek();
// The descriptions of _Flavo and __Flavo inside it.
const com::TypInfo& TypInfo_Flavo();
const com::TypInfo& TypInfo_Ereignisse();

}  // namespace flavo
