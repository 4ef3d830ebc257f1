#pragma once
// What the fuzz harnesses of the workbook readers do with a workbook once it is read: every
// sheet's first cells, as the import reads them. A refusal (Laufzeitfehler, or a read beyond the
// memory budget) is the expected answer to a damaged file; any other exception escapes and
// counts as a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/excel/Mappe.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::test {

template <class Leser>
void MappeDurchlaufen(const std::uint8_t* data, std::size_t size, Leser lesen) {
    try {
        auto mappe = lesen(std::string_view(reinterpret_cast<const char*>(data), size));
        for (size_t b = 0; b < mappe->blätter.size(); ++b) {
            if (mappe->blätter[b].art != excel::detail::Blattart::Arbeitsblatt) continue;
            for (int32_t zeile = 1; zeile <= 8; ++zeile)
                for (int32_t spalte = 1; spalte <= 4; ++spalte) (void)mappe->Lesen(static_cast<int>(b), zeile, spalte);
        }
    } catch (const Laufzeitfehler&) {
    } catch (const excel::detail::SpeicherÜberschritten&) {
    }
}

}  // namespace flavo::test
