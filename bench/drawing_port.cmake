# Drawing ports: the test card drawn through a 32-bit 640 x 480 port, beside
# the platform layer's raw primitives for the same shapes.
lumbra_add_bench(drawing_port_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_port_bench.cpp LIBS lumbra_core)
