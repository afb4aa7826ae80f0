# cmake -DCLIENT=path/to/OrlimCln -P ClientLibraries.cmake
# The client's program file names only the libraries its start needs up to the first window,
# so that the start neither loads nor binds the others: the single-instance guard speaks
# over a plain local socket (no Qt Network); charts, printing and TIFF pictures load Qt
# Charts, Qt PrintSupport and libtiff when first used.
if(NOT EXISTS "${CLIENT}")
  message(FATAL_ERROR "no client program at '${CLIENT}'")
endif()
execute_process(COMMAND readelf -d --wide "${CLIENT}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${CLIENT}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
if(NOT needed MATCHES "libQt6Widgets")
  message(FATAL_ERROR "no NEEDED entries read from ${CLIENT}:\n${dynamic}")
endif()
set(unwanted "")
foreach(lib libQt6Network libQt6Charts libQt6PrintSupport libtiff)
  if(needed MATCHES "\\[${lib}\\.so")
    list(APPEND unwanted ${lib})
  endif()
endforeach()
if(unwanted)
  message(FATAL_ERROR "the client names libraries its first window does not need: ${unwanted}")
endif()
