# Text search: a word that occurs only on the last card of a 10,000-card
# stack, found from the first card just after opening and with the stack warm.
lumbra_add_bench(text_search_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_search_bench.cpp
                 LIBS keva lumbra_core)
