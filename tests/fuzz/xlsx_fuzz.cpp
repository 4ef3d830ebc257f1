// The .xlsx reader over arbitrary bytes: the zip package, its parts and the cells.
#include "Mappendurchlauf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    flavo::test::MappeDurchlaufen(data, size, [](std::string_view d) { return flavo::excel::detail::XlsxAusSpeicher(d); });
    return 0;
}
