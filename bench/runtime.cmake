lumbra_add_bench(runtime_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_bench.cpp LIBS korvin)
