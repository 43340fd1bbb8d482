# rules_bench: rules.json files of many rules; the time to parse them and to
# load them as the program does at start (a file beyond the bound is refused).
# Run: build/bench/rules_bench [RULES ...]
add_executable(rules_bench ${CMAKE_CURRENT_LIST_DIR}/rules_bench.cpp)
target_link_libraries(rules_bench PRIVATE quillon_data)
set_target_properties(rules_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
quillon_warnings(rules_bench)
