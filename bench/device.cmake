# apply_bench: one apply against the simulated mouse with real waits (wall
# time against the mandated waits) and the CPU cost of one apply on the
# virtual clock. Run: build/bench/apply_bench
add_executable(apply_bench ${CMAKE_CURRENT_LIST_DIR}/apply_bench.cpp)
target_link_libraries(apply_bench PRIVATE quillon_device)
set_target_properties(apply_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                      BUILD_RPATH "${QUILLON_PROGRAM_DIR}")
target_compile_definitions(apply_bench PRIVATE QUILLON_PROGRAM_DIR="${QUILLON_PROGRAM_DIR}")
quillon_warnings(apply_bench)
if(TARGET Pelmont)
  add_dependencies(apply_bench Pelmont)
endif()
