lumbra_add_bench(script_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_bench.cpp LIBS lumbra_core)
target_include_directories(script_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/script)
