# Window system: messages through post, peek and dispatch; a full repaint of a frame with 20 children.
lumbra_add_bench(win_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/win_bench.cpp LIBS lumbra_win)
