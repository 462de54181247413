# Text output: 10,000 runs of about 20 characters onto a 1024 x 768 32-bit surface.
lumbra_add_bench(font_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_bench.cpp LIBS lumbra_gfx)
