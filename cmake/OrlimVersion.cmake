# Stamps a four-part file version into a binary, in the ELF section ".orlimver".
# The section is allocated and read-only, so strip keeps it; platform/os reads it back.
function(orlim_stamp_version target)
  if(ARGC GREATER 1)
    set(ver ${ARGV1})
  else()
    set(ver ${PROJECT_VERSION})
  endif()
  string(REPLACE "." ";" parts "${ver}")
  list(LENGTH parts n)
  if(NOT n EQUAL 4)
    message(FATAL_ERROR "orlim_stamp_version: '${ver}' is not a four-part version")
  endif()
  set(bytes "")
  foreach(p IN LISTS parts)
    math(EXPR lo "${p} % 256")
    math(EXPR hi "${p} / 256")
    string(APPEND bytes "${lo}, ${hi}, ")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.c)
  file(CONFIGURE OUTPUT ${out} CONTENT
"/* generated: file version ${ver} */
__attribute__((section(\".orlimver\"), used, aligned(1)))
const unsigned char orlim_file_version_${target}[16] = { 'O', 'R', 'L', 'M', 'V', 'E', 'R', 0, ${bytes}};
" @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
