// Reads arbitrary bytes as a keyboard backup file. A file that loads must
// name only records a backup holds, each of its own size and once, and
// write back to a file that loads to the same backup; one that does not load
// must hand over nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "maint/backup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace bk = qvk::backup;
    const bk::load_result r = bk::decode(std::span<const uint8_t>(data, size));
    if (r.error != bk::load_error::none) {
        if (!r.backup.records.empty() || r.reason.empty()) std::abort();
        return 0;
    }
    for (const bk::kept_record& k : r.backup.records)
        if (k.bytes.size() != bk::size_of(k.ref.kind)) std::abort();
    const bk::load_result again = bk::decode(bk::encode(r.backup));
    if (again.error != bk::load_error::none || again.backup.records.size() != r.backup.records.size()) std::abort();
    for (size_t i = 0; i < r.backup.records.size(); ++i)
        if (!(again.backup.records[i].ref == r.backup.records[i].ref) ||
            again.backup.records[i].bytes != r.backup.records[i].bytes)
            std::abort();
    if (again.backup.keyboard.name != r.backup.keyboard.name) std::abort();
    return 0;
}
