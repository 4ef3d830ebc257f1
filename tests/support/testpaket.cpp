/*
 * Reads and writes zip packages through libzip for tests. PaketEintraege opens a package read-only
 * and copies each entry's bytes in index order; PaketTeile turns those entries into a map keyed by
 * name. Both writers go through Schreiben, which truncates the file and adds every part from its
 * in-memory buffer. A file that cannot be opened gives an empty result or false.
 */
#include "testpaket.h"

#include <zip.h>

namespace flavo::test {

namespace {

template <class Teile>
bool Schreiben(const std::filesystem::path& datei, const Teile& teile) {
    int err = 0;
    zip_t* z = zip_open(datei.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [name, daten] : teile) {
        // The buffers live until zip_close, which reads them.
        zip_source_t* s = zip_source_buffer(z, daten.data(), daten.size(), 0);
        // When zip_file_add fails the source is still the caller's to free; zip_discard then
        // closes the archive without writing it.
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            if (s) zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    // The archive is only written here, and close reads the buffers, so its failure is the
    // writer's failure.
    return zip_close(z) == 0;
}

}  // namespace

Eintraege PaketEintraege(const std::filesystem::path& datei) {
    Eintraege teile;
    int err = 0;
    zip_t* z = zip_open(datei.c_str(), ZIP_RDONLY, &err);
    if (!z) return teile;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        // An entry whose stat fails is skipped, so the result can hold fewer entries than the
        // package.
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        std::string daten(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) continue;
        zip_fread(f, daten.data(), st.size);
        zip_fclose(f);
        teile.emplace_back(st.name, std::move(daten));
    }
    zip_close(z);
    return teile;
}

std::map<std::string, std::string> PaketTeile(const std::filesystem::path& datei) {
    Eintraege e = PaketEintraege(datei);
    // If two entries share a name, the map keeps the first, because inserting a range does not
    // overwrite existing keys.
    return {std::make_move_iterator(e.begin()), std::make_move_iterator(e.end())};
}

bool PaketEintraegeSchreiben(const std::filesystem::path& datei, const Eintraege& teile) {
    return Schreiben(datei, teile);
}

bool PaketSchreiben(const std::filesystem::path& datei, const std::map<std::string, std::string>& teile) {
    return Schreiben(datei, teile);
}

}  // namespace flavo::test
