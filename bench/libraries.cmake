# library_bench: 1,000 profiles, 10,000 macros in 100 folders and 10,000
# recoil patterns in the real main window (headless): loading, start, each
# list's fill, memory. `--write FOLDER` only writes the data files (used by
# app_bench.sh). Run: build/bench/library_bench [--rounds N]
if(NOT TARGET quillon_app)
  return()
endif()
add_executable(library_bench ${CMAKE_CURRENT_LIST_DIR}/library_bench.cpp)
target_link_libraries(library_bench PRIVATE quillon_app)
set_target_properties(library_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                      BUILD_RPATH "${QUILLON_PROGRAM_DIR}")
target_compile_definitions(library_bench PRIVATE QUILLON_PROGRAM_DIR="${QUILLON_PROGRAM_DIR}")
add_dependencies(library_bench program_folder)
quillon_warnings(library_bench)
