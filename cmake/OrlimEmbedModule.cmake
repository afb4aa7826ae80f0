# orlim_embed_module(MODULE SYMBOL OUTPUT_VARIABLE)
# Carries the shared module MODULE (a MODULE library target) inside the programs that link
# the object named in OUTPUT_VARIABLE: the module, stripped, lies between the hidden symbols
# SYMBOL_start and SYMBOL_end, for platform/os/EmbeddedModule.h to load when first needed.
# The object is assembled directly, not through a compiler cache (which would not see the
# module change).
function(orlim_embed_module module symbol outvar)
  find_program(ORLIM_AS NAMES as REQUIRED)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(stripped ${dir}/${symbol}.so)
  set(asm ${dir}/${symbol}.s)
  set(obj ${dir}/${symbol}.o)
  file(CONFIGURE OUTPUT ${asm} CONTENT [=[
  .section .rodata.@symbol@,"a",@progbits
  .balign 64
  .globl @symbol@_start
  .hidden @symbol@_start
@symbol@_start:
  .incbin "@stripped@"
  .globl @symbol@_end
  .hidden @symbol@_end
@symbol@_end:
  .section .note.GNU-stack,"",@progbits
]=] @ONLY)
  add_custom_command(OUTPUT ${stripped}
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} $<TARGET_FILE:${module}>
    DEPENDS ${module})
  add_custom_command(OUTPUT ${obj}
    COMMAND ${ORLIM_AS} -o ${obj} ${asm}
    DEPENDS ${asm} ${stripped}
    COMMENT "Carrying ${module} inside the programs")
  set(${outvar} ${obj} PARENT_SCOPE)
endfunction()
