#pragma once
// Reading and writing the entries of a package, for tests that build or damage .docx files.
#include <gtest/gtest.h>

#include "testpaket.h"

namespace flavo::test {

inline Eintraege ZipLesen(const std::filesystem::path& p) { return PaketEintraege(p); }

inline void ZipSchreiben(const std::filesystem::path& p, const Eintraege& e) {
    ASSERT_TRUE(PaketEintraegeSchreiben(p, e));
}

}  // namespace flavo::test
