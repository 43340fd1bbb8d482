# Readers of the skin: layouts and the language file, over the shipped layouts.
foreach(target skin_layout language_file)
  quillon_fuzz(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp LIBS quillon_skin)
  target_compile_definitions(fuzz_${target} PRIVATE
                             QUILLON_FUZZ_RES_DIR="${PROJECT_SOURCE_DIR}/program/res/")
endforeach()
