# The text-edit engine: typing 1,000 characters one at a time into the middle
# of a 30,000-character styled text with incremental recalculation, against a
# full layout of the same text.
lumbra_add_bench(text_edit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_edit_bench.cpp LIBS lumbra_core)
