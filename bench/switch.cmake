# switch_bench: focus change to the first command of the automatic switch,
# on a private X server. Run: build/bench/switch_bench [ROUNDS]
# switch_idle_bench.sh: wake-ups per second of the program with automatic
# switching on and nothing happening. Run: bench/switch_idle_bench.sh
if(NOT TARGET quillon_app)
  return()
endif()
pkg_check_modules(BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(switch_bench ${CMAKE_CURRENT_LIST_DIR}/switch_bench.cpp)
target_link_libraries(switch_bench PRIVATE quillon_app PkgConfig::BENCH_XCB)
set_target_properties(switch_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                      BUILD_RPATH "${QUILLON_PROGRAM_DIR}")
target_compile_definitions(switch_bench PRIVATE QUILLON_PROGRAM_DIR="${QUILLON_PROGRAM_DIR}")
add_dependencies(switch_bench program_folder)
quillon_warnings(switch_bench)
