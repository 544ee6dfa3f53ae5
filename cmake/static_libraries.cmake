# static_libraries.cmake -- the static SDL2_image, SDL2_ttf and FreeType that tools/linux-deps,
# tools/windows-deps or tools/web-deps built into a prefix, as imported targets. Each is named by
# its file: SDL2_image's own package asks for libpng even when built with the stb decoder alone.
#
#   BlastboardStaticLibrary(Target Prefix File Tool)   Target is Prefix/lib/File
#   BlastboardSdlLibraries(Prefix Tool Sdl)            blastboard::freetype, blastboard::SDL2_image
#                                                      and blastboard::SDL2_ttf, over the target Sdl
# Tool is the program that builds the prefix, named when a file is missing.

function(BlastboardStaticLibrary Target Prefix File Tool)
  set(Path "${Prefix}/lib/${File}")
  if(NOT EXISTS "${Path}")
    message(FATAL_ERROR "${Path} is missing: run ${Tool} again")
  endif()
  add_library(${Target} STATIC IMPORTED)
  set_target_properties(${Target} PROPERTIES IMPORTED_LOCATION "${Path}")
endfunction()

function(BlastboardSdlLibraries Prefix Tool Sdl)
  BlastboardStaticLibrary(blastboard::freetype "${Prefix}" libfreetype.a ${Tool})
  target_include_directories(blastboard::freetype INTERFACE "${Prefix}/include/freetype2")
  BlastboardStaticLibrary(blastboard::SDL2_image "${Prefix}" libSDL2_image.a ${Tool})
  target_link_libraries(blastboard::SDL2_image INTERFACE ${Sdl})
  BlastboardStaticLibrary(blastboard::SDL2_ttf "${Prefix}" libSDL2_ttf.a ${Tool})
  target_link_libraries(blastboard::SDL2_ttf INTERFACE ${Sdl} blastboard::freetype)
endfunction()
