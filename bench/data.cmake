# data_files_bench: large profile.bin files of zeros (sparse), loaded as a
# start loads them and listed by quillonctl; time and peak memory of each.
# Run: build/bench/data_files_bench [MB ...]
add_executable(data_files_bench ${CMAKE_CURRENT_LIST_DIR}/data_files_bench.cpp)
target_link_libraries(data_files_bench PRIVATE quillon_data)
set_target_properties(data_files_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                      BUILD_RPATH "${QUILLON_PROGRAM_DIR}")
quillon_warnings(data_files_bench)
if(TARGET quillonctl)
  add_dependencies(data_files_bench quillonctl)
  target_compile_definitions(data_files_bench PRIVATE QUILLON_CTL="$<TARGET_FILE:quillonctl>")
endif()
