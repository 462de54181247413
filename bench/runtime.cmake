# A call through the class runtime beside a C++ virtual call (its classes in a
# translation unit of their own).
lumbra_add_bench(runtime_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_bench.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/runtime_bench_shapes.cpp LIBS korvin)
