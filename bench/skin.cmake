# skin_bench: building a window of about 300 controls from XML, a full layout
# and paint of an 800 x 572 window with the software renderer, and the
# wake-ups of an idle loop with hidden windows.
if(TARGET quillon_skin AND TARGET quillon_skin_sdl)
  add_executable(skin_bench ${CMAKE_CURRENT_LIST_DIR}/skin_bench.cpp)
  target_link_libraries(skin_bench PRIVATE quillon_skin quillon_skin_sdl)
  target_compile_definitions(skin_bench
                             PRIVATE QUILLON_GALLERY_DIR="${PROJECT_SOURCE_DIR}/tools/skin_gallery")
  set_target_properties(skin_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  quillon_warnings(skin_bench)
endif()
