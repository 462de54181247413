# Block codec: methods 1 and 0, compress and expand on 1 MB of mixed text, zlib level 6 beside them.
find_package(ZLIB REQUIRED)
lumbra_add_bench(codec_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/codec_bench.cpp LIBS lumbra_core ZLIB::ZLIB)
