# sort and find through the script commands over a 10,000-card stack: "sort
# cards by field 1" beside CPython's sorted() of the same keys, and a find
# that reads every card.
lumbra_add_bench(sort_find_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sort_find_bench.cpp LIBS lumbra_core keva)
target_include_directories(sort_find_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/script)
