// Fills the import table's codec entries with the program's real block
// codec, as the program does at start-up. Tests that use it link lumbra_core.
#pragma once
#include "stackdb/codec/block_codec.h"
#include "stackdb/keva_imports.h"

namespace keva_test {

inline void InstallCodecImports() {
    KevaImportTable table = KevaImports();
    table.compressBlock = &CompressBlock;
    table.expandBlock = &ExpandBlock;
    _GTN_SETKEVAIMPORTS(&table);
}

}  // namespace keva_test
