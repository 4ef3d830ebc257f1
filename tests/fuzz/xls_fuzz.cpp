// The .xls reader over arbitrary bytes: the compound file, the record stream and the cells.
#include "Mappendurchlauf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    flavo::test::MappeDurchlaufen(data, size, flavo::excel::detail::XlsAusSpeicher);
    return 0;
}
