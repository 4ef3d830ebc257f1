// The lock-file entry, on any bytes: reading never fails other than by reporting no entry, and
// every entry it reads is written back to text that reads as the same entry (so the escaping of
// ',' ';' and '\' loses nothing, whatever the fields hold).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/word/Sperre.h"

using namespace flavo::word::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    const std::string text(reinterpret_cast<const char*>(daten), groesse);
    const auto e = SperrLesen(text);
    if (!e) return 0;
    const auto wieder = SperrLesen(SperrText(*e));
    if (!wieder || wieder->name != e->name || wieder->benutzer != e->benutzer || wieder->rechner != e->rechner ||
        wieder->zeit != e->zeit || wieder->profil != e->profil)
        std::abort();
    return 0;
}
