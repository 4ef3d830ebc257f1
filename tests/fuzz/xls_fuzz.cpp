// The .xls reader over arbitrary bytes: the compound file (or the bare stream of Excel 3 and 4),
// the record stream and the cells.
#include "Mappendurchlauf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    flavo::test::MappeDurchlaufen(data, size, [](std::string_view d) { return flavo::excel::detail::XlsAusSpeicher(d); });
    return 0;
}
