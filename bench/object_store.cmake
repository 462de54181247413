# Object store: a stack of 10,000 cards with one field each, created, saved,
# closed, reopened, visited by number and looked up by name; the same work in
# SQLite (one table, one row per card, one transaction) beside it.
find_package(SQLite3 REQUIRED)
lumbra_add_bench(object_store_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/object_store_bench.cpp
                 LIBS keva lumbra_core SQLite::SQLite3)
