# Readers of the data files and of Data.ini.
foreach(target profile_file macro_file gun_file index_file default_profile app_config)
  quillon_fuzz(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp LIBS quillon_data)
endforeach()
