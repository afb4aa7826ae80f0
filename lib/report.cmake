# The report module of lib/: reports built in code over the report layer, previewed and printed
# through the report layer's preview. Included from lib/CMakeLists.txt.
add_library(orlim_lib_report STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uCodeRep.cpp ${CMAKE_CURRENT_LIST_DIR}/uCodeRep.h
)
target_include_directories(orlim_lib_report PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlim_lib_report PUBLIC orlim_report orlim_report_preview orlim_lib_ui orlim_lib)
