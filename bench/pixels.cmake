# Pixels: decoding a 640 x 480 HyperCard-sized card picture (its own
# encoding and the program's packed rows) and copying a 640 x 480 buffer to
# a window port, beside memcpy of the same bytes.
lumbra_add_bench(pixels_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixels_bench.cpp LIBS lumbra_core)
