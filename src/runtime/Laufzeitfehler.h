#pragma once
// The runtime error of the original language: a number, a German description and a source.
// Every layer raises these with the number the original platform would give, so the log
// reads like the original's.
#include <cstdint>
#include <exception>
#include <string>

namespace flavo {

class Laufzeitfehler : public std::exception {
public:
    Laufzeitfehler(int32_t nummer, std::string beschreibung, std::string quelle = {});
    // The runtime's own description for a number ("Typen unverträglich" for 13, ...).
    explicit Laufzeitfehler(int32_t nummer);

    int32_t Nummer() const noexcept { return nummer_; }
    const std::string& Beschreibung() const noexcept { return beschreibung_; }
    const std::string& Quelle() const noexcept { return quelle_; }
    const char* what() const noexcept override { return beschreibung_.c_str(); }

    // The runtime's text for an error number; "Anwendungs- oder objektdefinierter Fehler" for unknown ones.
    static std::string StandardText(int32_t nummer);

private:
    int32_t nummer_;
    std::string beschreibung_;
    std::string quelle_;
};

// The numbers the component and the layers rely on.
namespace fehler {
inline constexpr int32_t UngueltigerAufruf = 5;
inline constexpr int32_t Ueberlauf = 6;
inline constexpr int32_t Speicher = 7;
inline constexpr int32_t Index = 9;
inline constexpr int32_t DivisionDurchNull = 11;
inline constexpr int32_t Typen = 13;
inline constexpr int32_t DateiNichtGefunden = 53;
inline constexpr int32_t PfadZugriff = 75;
inline constexpr int32_t ObjektNichtFestgelegt = 91;
inline constexpr int32_t NullVerwendung = 94;
inline constexpr int32_t ObjektErforderlich = 424;
inline constexpr int32_t NichtUnterstuetzt = 438;
inline constexpr int32_t AutomatisierungsFehler = -2147467259;  // E_FAIL as the original logged it
inline constexpr int32_t ElementFehlt = 5941;                    // Word: member of the collection does not exist
}  // namespace fehler

}  // namespace flavo
