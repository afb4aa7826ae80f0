# The screen modules of lib/: screen builder, dialogs, status bar, MDI base, data sets bound
# to remote data modules, the reconcile dialog and the attachment picker.
# Included from lib/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Charts)

add_library(orlim_lib_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RecError.cpp ${CMAKE_CURRENT_LIST_DIR}/RecError.h
  ${CMAKE_CURRENT_LIST_DIR}/uCaseTabs.cpp ${CMAKE_CURRENT_LIST_DIR}/uCaseTabs.h
  ${CMAKE_CURRENT_LIST_DIR}/uDataSetLink.cpp ${CMAKE_CURRENT_LIST_DIR}/uDataSetLink.h
  ${CMAKE_CURRENT_LIST_DIR}/uDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/uDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/uGenCDS.cpp ${CMAKE_CURRENT_LIST_DIR}/uGenCDS.h
  ${CMAKE_CURRENT_LIST_DIR}/uFileUpload.cpp ${CMAKE_CURRENT_LIST_DIR}/uFileUpload.h
  ${CMAKE_CURRENT_LIST_DIR}/uFileUtil.cpp ${CMAKE_CURRENT_LIST_DIR}/uFileUtil.h
  ${CMAKE_CURRENT_LIST_DIR}/uLayOut.cpp ${CMAKE_CURRENT_LIST_DIR}/uLayOut.h
  ${CMAKE_CURRENT_LIST_DIR}/uLayOutGrid.cpp ${CMAKE_CURRENT_LIST_DIR}/uLayOutGrid.h
  ${CMAKE_CURRENT_LIST_DIR}/uLayOutViews.cpp ${CMAKE_CURRENT_LIST_DIR}/uLayOutViews.h
  ${CMAKE_CURRENT_LIST_DIR}/uMDIBase.cpp ${CMAKE_CURRENT_LIST_DIR}/uMDIBase.h
  ${CMAKE_CURRENT_LIST_DIR}/uStatusBar.cpp ${CMAKE_CURRENT_LIST_DIR}/uStatusBar.h
)
set_target_properties(orlim_lib_ui PROPERTIES AUTOMOC ON)
target_include_directories(orlim_lib_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlim_lib_ui PUBLIC orlim_lib orlim_data orlim_widgets orlim_ui orlim_remoting orlim_text Qt6::Widgets)
