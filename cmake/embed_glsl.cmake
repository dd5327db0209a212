# Built-in GL programs as C++ data.
#
# A program source drivers/gles2/shaders/<name>.glsl holds two sections, each
# opened by a line of its own: "[vertex]" and "[fragment]". Every such file
# becomes the header <build>/generated/drivers/gles2/shaders/<name>.glsl.gen.h
# with four constants:
#
#   <name>_glsl_vertex_code[]        the vertex section, as written
#   <name>_glsl_vertex_code_start    line (from 1) of its "[vertex]" line
#   <name>_glsl_fragment_code[]      the fragment section
#   <name>_glsl_fragment_code_start  line of its "[fragment]" line
#
# The section text begins right after its header line, so line k of a section
# is line code_start + k of the file: that is what error lines are moved by.
# The texts are written as raw string literals, so the GLSL needs no escaping.
#
# Included from CMakeLists.txt it defines varlo_embed_glsl(); run with -P
# (IN, OUT, NAME set) it writes one header.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  foreach(section vertex fragment)
    string(FIND "${text}" "[${section}]\n" at_${section})
    if(at_${section} EQUAL -1)
      message(FATAL_ERROR "${IN}: no \"[${section}]\" line")
    endif()
    if(NOT at_${section} EQUAL 0)
      math(EXPR before "${at_${section}} - 1")
      string(SUBSTRING "${text}" ${before} 1 ch)
      if(NOT ch STREQUAL "\n")
        message(FATAL_ERROR "${IN}: \"[${section}]\" must stand on a line of its own")
      endif()
    endif()
    # Line of the header: one more than the line feeds in front of it.
    string(SUBSTRING "${text}" 0 ${at_${section}} head)
    string(REGEX REPLACE "[^\n]" "" feeds "${head}")
    string(LENGTH "${feeds}" nfeeds)
    math(EXPR start_${section} "${nfeeds} + 1")
  endforeach()
  if(at_fragment LESS at_vertex)
    message(FATAL_ERROR "${IN}: the [vertex] section must come first")
  endif()
  string(LENGTH "[vertex]\n" vlen)
  string(LENGTH "[fragment]\n" flen)
  math(EXPR vbegin "${at_vertex} + ${vlen}")
  math(EXPR vcount "${at_fragment} - ${vbegin}")
  math(EXPR fbegin "${at_fragment} + ${flen}")
  string(SUBSTRING "${text}" ${vbegin} ${vcount} vertex_text)
  string(SUBSTRING "${text}" ${fbegin} -1 fragment_text)
  foreach(t vertex_text fragment_text)
    string(FIND "${${t}}" ")varlo_glsl\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${IN}: the text may not contain )varlo_glsl\"")
    endif()
  endforeach()
  set(out "// Generated from ${NAME}.glsl by cmake/embed_glsl.cmake; edit the .glsl file.\n")
  string(APPEND out "static const char ${NAME}_glsl_vertex_code[] = R\"varlo_glsl(${vertex_text})varlo_glsl\";\n")
  string(APPEND out "static const int ${NAME}_glsl_vertex_code_start = ${start_vertex};\n")
  string(APPEND out "static const char ${NAME}_glsl_fragment_code[] = R\"varlo_glsl(${fragment_text})varlo_glsl\";\n")
  string(APPEND out "static const int ${NAME}_glsl_fragment_code_start = ${start_fragment};\n")
  file(WRITE "${OUT}.tmp" "${out}")
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

# Adds a header per <dir>/*.glsl to target p_target (which must have sources
# of its own) and puts <build>/generated on its include path.
function(varlo_embed_glsl p_target p_dir)
  get_target_property(type ${p_target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  file(GLOB programs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${p_dir}/*.glsl)
  set(headers)
  foreach(src ${programs})
    get_filename_component(name ${src} NAME_WE)
    set(out ${CMAKE_BINARY_DIR}/generated/${p_dir}/${name}.glsl.gen.h)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${src} -DOUT=${out} -DNAME=${name}
              -P ${CMAKE_SOURCE_DIR}/cmake/embed_glsl.cmake
      DEPENDS ${src} ${CMAKE_SOURCE_DIR}/cmake/embed_glsl.cmake
      COMMENT "Embedding ${p_dir}/${name}.glsl"
      VERBATIM)
    list(APPEND headers ${out})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/${p_dir})
  target_sources(${p_target} PRIVATE ${headers})
  target_include_directories(${p_target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()
