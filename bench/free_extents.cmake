# Free-extent list: entering the space a large save gives back (separate
# runs and runs that merge), and best-fit taking from a full list.
lumbra_add_bench(free_extents_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/free_extents_bench.cpp LIBS keva)
