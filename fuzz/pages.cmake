# Import files of the two libraries (.mbin/.mbins, .gbin/.gbins) through the
# import operations the macro and recoil pages share: one source, built once
# for each record kind.
foreach(kind macro gun)
  quillon_fuzz(fuzz_${kind}_import ${CMAKE_CURRENT_LIST_DIR}/library_import_fuzz.cpp
               ${PROJECT_SOURCE_DIR}/pages/common/library_files.cpp
               ${PROJECT_SOURCE_DIR}/pages/common/library_kind.cpp LIBS quillon_data)
endforeach()
target_compile_definitions(fuzz_gun_import PRIVATE QUILLON_FUZZ_GUN)
