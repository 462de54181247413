# Stack database: saving 10,000 changed 200-byte blocks (one info block per
# card, each card saved through the built-in driver), in place and moving.
lumbra_add_bench(stackdb_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/stackdb_bench.cpp LIBS keva)
