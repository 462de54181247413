# Drawing layer: fills and copies of a 1024 x 768 surface with a pattern and
# with the common raster operations, beside memset and memcpy of the same bytes.
lumbra_add_bench(gfx_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_bench.cpp LIBS lumbra_gfx)
