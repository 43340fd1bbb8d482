# macro_bench: the error of measured recording delays on the real clock, and
# the time to list a folder of 1,000 macros. Run: build/bench/macro_bench
if(TARGET quillon_pages_macros)
  add_executable(macro_bench ${CMAKE_CURRENT_LIST_DIR}/macro_bench.cpp)
  target_link_libraries(macro_bench PRIVATE quillon_pages_macros)
  set_target_properties(macro_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                        BUILD_RPATH "${QUILLON_PROGRAM_DIR}")
  target_compile_definitions(macro_bench PRIVATE QUILLON_PROGRAM_DIR="${QUILLON_PROGRAM_DIR}")
  add_dependencies(macro_bench program_folder)
  quillon_warnings(macro_bench)
endif()
