#pragma once
// Reading and writing the entries of a package, for tests that build or damage .docx files.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace flavo::test {

using Eintraege = std::vector<std::pair<std::string, std::string>>;

inline Eintraege ZipLesen(const std::filesystem::path& p) {
    Eintraege r;
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    if (!za) return r;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string daten(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, daten.data(), st.size);
        zip_fclose(f);
        r.push_back({st.name, daten});
    }
    zip_close(za);
    return r;
}

inline void ZipSchreiben(const std::filesystem::path& p, const Eintraege& e) {
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, daten] : e) {
        zip_source_t* s = zip_source_buffer(za, daten.data(), daten.size(), 0);
        zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    ASSERT_EQ(zip_close(za), 0);
}

}  // namespace flavo::test
