# Card windows: a full repaint of a 640 x 480 card with 30 placeholder parts
# through the window's offscreen buffer, beside the card view drawing into a
# bitmap, and "go next" over a 1,000-card stack.
lumbra_add_bench(card_view_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_view_bench.cpp LIBS lumbra_core keva)
