# Painting: a 200-point brush stroke on a 640 x 480 card's canvas in a card
# window at scale 1 and 4, and the canvas drawn through its mask into a
# window port beside a plain copy of the same picture.
lumbra_add_bench(paint_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paint_bench.cpp LIBS lumbra_core keva)
