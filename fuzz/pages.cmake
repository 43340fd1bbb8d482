# Import files of the macro library (.mbin, .mbins) through the import
# operations the macro and recoil pages share.
quillon_fuzz(fuzz_macro_import ${CMAKE_CURRENT_LIST_DIR}/macro_import_fuzz.cpp
             ${PROJECT_SOURCE_DIR}/pages/common/library_files.cpp
             ${PROJECT_SOURCE_DIR}/pages/common/library_kind.cpp LIBS quillon_data)
