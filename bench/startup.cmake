# Start-up to the first card drawn: the whole program on the headless window
# system opening the demo stack.
lumbra_add_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp LIBS lumbra_core)
target_compile_definitions(startup_bench PRIVATE LUMBRA_DEMO_STACK="${LUMBRA_DEMO_STACK}")
add_dependencies(startup_bench demo_stack)
