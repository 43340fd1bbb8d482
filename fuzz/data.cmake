# Readers of the data files, the profile files and Data.ini; each target then
# applies what it read, so the records reach the code that uses them.
foreach(target profile_file profile_import macro_file gun_file index_file default_profile
               app_config)
  quillon_fuzz(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp LIBS quillon_device)
endforeach()
# Data/rules.json, the profiles per application.
quillon_fuzz(fuzz_rules_file ${CMAKE_CURRENT_LIST_DIR}/rules_file_fuzz.cpp LIBS quillon_data)
