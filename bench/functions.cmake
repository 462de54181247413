# Built-in functions: 100,000 calls each of length, offset and random from a
# script loop, beside the same loops in CPython timed in the same run.
lumbra_add_bench(functions_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/functions_bench.cpp LIBS lumbra_core)
target_include_directories(functions_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/script)
