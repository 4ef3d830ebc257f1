/*
 * Keeps the one session instance and a map from form index to its show callback; both are
 * function-local statics made on first call, so every caller shares them.
 */
#include "component/sitzung/SitzungsDaten.h"

#include <map>

#include "platform/dao/Dao.h"
#include "platform/word/Word.h"

namespace flavo {

SitzungsDaten& Sitzung() {
    static SitzungsDaten daten;
    return daten;
}

namespace {
std::map<int16_t, std::function<void()>>& Formulare() {
    static std::map<int16_t, std::function<void()>> f;
    return f;
}
}  // namespace

void RegistriereFormular(int16_t index, std::function<void()> zeigen) { Formulare()[index] = std::move(zeigen); }

bool ZeigeFormular(int16_t index) {
    auto it = Formulare().find(index);
    // An index registered with an empty callback counts as unregistered, and registering an index
    // again replaces its callback.
    if (it == Formulare().end() || !it->second) return false;
    it->second();
    return true;
}

}  // namespace flavo
