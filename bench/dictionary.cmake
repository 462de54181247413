# Name lookups in a NameDictionary of ~300 words through the class runtime,
# beside a std::unordered_map holding the same words.
lumbra_add_bench(dictionary_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictionary_bench.cpp LIBS lumbra_core)
