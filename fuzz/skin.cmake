# Readers of the skin: layouts and the language file.
foreach(target skin_layout language_file)
  quillon_fuzz(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp LIBS quillon_skin)
endforeach()
