# Tests of the screen modules of lib/ (included from tests/lib/CMakeLists.txt).
find_package(Qt6 REQUIRED COMPONENTS Test Widgets Charts)
orlim_add_test(NAME test_lib_ui LABEL ui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_uLayOut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uLayOutGrid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uDataSetLink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uLayOutViews.cpp
    ${CMAKE_SOURCE_DIR}/tests/platform/widgets/XlsReadBack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uStatusBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uMDIBase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uFileUtil.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uFileUpload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RecError.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_uGenCDS.cpp
    ${CMAKE_SOURCE_DIR}/tests/platform/ui/ui_test_main.cpp
  LIBS orlim_lib_ui Qt6::Test Qt6::Charts)  # Qt Charts: the chart views' charts are looked at

# Not a test: draws a question dialog, frame included, for the documentation picture
# (docs/askconfirm.png). The check: its caption is the client's title, "Orlimcln", as the
# client's dialogs without a caption of their own show it on the desktop.
add_executable(dialog_shot ${CMAKE_CURRENT_LIST_DIR}/dialog_shot.cpp)
target_link_libraries(dialog_shot PRIVATE orlim_lib_ui)
add_test(NAME dialog_shot_shows_the_clients_title COMMAND dialog_shot ${CMAKE_CURRENT_BINARY_DIR}/askconfirm.png)
set_tests_properties(dialog_shot_shows_the_clients_title PROPERTIES LABELS ui
  PASS_REGULAR_EXPRESSION "saved [^\n]*askconfirm.png: caption \"Orlimcln\"")

# The data sets bound to remote data modules against a real OrlimMSvr.
if(TARGET OrlimMSvr AND TARGET orlim_shell AND TARGET orlim_testsupport)
  orlim_add_test(NAME test_lib_e2e LABEL e2e
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_uGenCDS_e2e.cpp
      ${CMAKE_SOURCE_DIR}/tests/platform/ui/ui_test_main.cpp
    LIBS orlim_lib_ui orlim_shell orlim_testsupport Qt6::Test)
endif()
