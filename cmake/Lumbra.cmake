# Build settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)
if(LUMBRA_WERROR)
  add_compile_options(-Werror)
endif()

if(LUMBRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lumbra_test_libs(<out> LIB...): what a test links for the libraries it names.
# The program's static libraries become the one shared test program
# (tests/CMakeLists.txt), so no test carries its own copy of the program.
function(lumbra_test_libs out)
  set(libs)
  set(program OFF)
  foreach(lib IN LISTS ARGN)
    if(lib STREQUAL "lumbra_core" OR lib IN_LIST LUMBRA_PROGRAM_STATIC_LIBS)
      set(program ON)
    else()
      list(APPEND libs ${lib})
    endif()
  endforeach()
  if(program)
    list(APPEND libs lumbra_test_program)
  endif()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# lumbra_add_test(<name> SOURCES ... [LIBS ...])
# One GoogleTest executable per unit; each test case becomes its own CTest test.
function(lumbra_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  # A test that drives the whole program through a long walk may take
  # longer than the run's default limit.
  set(timeout)
  if(T_TIMEOUT)
    set(timeout TIMEOUT ${T_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  lumbra_test_libs(libs ${T_LIBS})
  target_link_libraries(${name} PRIVATE ${libs} lumbra_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # Each test links most of the program: without position-independent relocations
  # and with compressed debug sections a test build takes about a third less disk.
  target_link_options(${name} PRIVATE -no-pie -Wl,--compress-debug-sections=zlib)
  target_compile_definitions(${name} PRIVATE
    LUMBRA_SHARED_DIR="${LUMBRA_SHARED_DIR}"
    LUMBRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LUMBRA_BACKEND=headless" ${timeout})
endfunction()

# lumbra_add_bench(<name> SOURCES ... [LIBS ...])
function(lumbra_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# lumbra_shared_library_calls(<target>): a shared library's calls to its own
# functions go straight to them (and may be inlined) rather than through the
# symbol table, since nothing replaces the project's functions at load time.
function(lumbra_shared_library_calls target)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()
