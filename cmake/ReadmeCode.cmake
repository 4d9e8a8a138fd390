# quorvel_readme_code(README): builds every C++ code block (```cpp) of README
# against the library, each as its own translation unit, so that none goes
# stale. The line just before a block's opening fence says how:
#
#   (no such comment)                      a whole source file, compiled as shown
#                                          (target readme_block_<N>); with an
#                                          `int main(` it is linked into a program
#   <!-- compile: fragment(PARAMETERS) --> statements: the body of a function that
#                                          takes PARAMETERS (the names the block
#                                          uses from around it), after the standard
#                                          headers, query/QuorvelTS3A.h and the
#                                          block's own #include lines
#   <!-- compile: examples/NAME.cpp -->    exactly that example file, which its own
#                                          target example_NAME builds
#
# A block that names quorvel:: is built with QUORVEL_NO_GLOBAL_NAMES, and every
# block with the project's warnings. Compiler messages point into README.
# Configuring runs again when README changes.
function(quorvel_readme_code Readme)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Readme})
  get_filename_component(Root ${Readme} DIRECTORY)
  file(READ ${Readme} Rest)
  set(Number 0)
  set(Line 1)  # README's line at the start of Rest
  while(1)
    string(FIND "${Rest}" "```cpp\n" Fence)
    if(Fence EQUAL -1)
      break()
    endif()
    math(EXPR Number "${Number} + 1")
    string(SUBSTRING "${Rest}" 0 ${Fence} Before)
    string(REGEX MATCHALL "\n" NewLines "${Before}")
    list(LENGTH NewLines Count)
    math(EXPR Line "${Line} + ${Count}")  # the opening fence's line
    # A fence inside a list item is indented; its code lines are indented alike.
    set(Indent "")
    if("${Before}" MATCHES "\n([ ]+)$")
      set(Indent "${CMAKE_MATCH_1}")
    endif()
    set(Marker "")
    if("${Before}" MATCHES "<!-- compile: ([^\n]*) -->\n${Indent}$")
      set(Marker "${CMAKE_MATCH_1}")
    endif()
    math(EXPR Start "${Fence} + 7")
    string(SUBSTRING "${Rest}" ${Start} -1 Rest)
    string(FIND "\n${Rest}" "\n${Indent}```\n" End)
    if(End EQUAL -1)
      message(FATAL_ERROR "${Readme}:${Line}: the C++ code block has no closing fence")
    endif()
    string(SUBSTRING "${Rest}" 0 ${End} Code)
    string(LENGTH "${Indent}```" FenceLength)
    math(EXPR Start "${End} + ${FenceLength}")
    string(SUBSTRING "${Rest}" ${Start} -1 Rest)
    if(NOT Indent STREQUAL "")
      string(REPLACE "\n${Indent}" "\n" Code "\n${Code}")
      string(SUBSTRING "${Code}" 1 -1 Code)
    endif()
    string(REGEX MATCHALL "\n" NewLines "${Code}")
    list(LENGTH NewLines Count)
    math(EXPR NextLine "${Line} + ${Count} + 1")  # the closing fence's line

    set(Target readme_block_${Number})
    set(Source ${CMAKE_CURRENT_BINARY_DIR}/${Target}.cpp)
    math(EXPR CodeLine "${Line} + 1")
    if(Marker MATCHES "^examples/([A-Za-z_]+)\\.cpp$")
      set(Target example_${CMAKE_MATCH_1})
      file(READ ${Root}/${Marker} Example)
      if(NOT Code STREQUAL Example)
        message(FATAL_ERROR "${Readme}:${CodeLine}: the C++ code block is not ${Marker} as it is: "
                            "copy the file into the block")
      endif()
      if(NOT TARGET ${Target})
        message(FATAL_ERROR "${Readme}:${Line}: ${Marker} is shown, but no target ${Target} builds it")
      endif()
    elseif(Marker MATCHES "^fragment\\((.*)\\)$")
      set(Parameters "${CMAKE_MATCH_1}")
      # The block's #include lines move up; blank lines keep the others on
      # their README lines.
      string(REGEX MATCHALL "\n#include [^\n]*" Includes "\n${Code}")
      string(JOIN "" Includes ${Includes})
      string(REGEX REPLACE "\n#include [^\n]*" "\n" Body "\n${Code}")
      string(SUBSTRING "${Body}" 1 -1 Body)
      string(CONCAT Text "// README.md's C++ code block ${Number}, a fragment, as a function body.\n"
               "#include <chrono>\n#include <cstdint>\n#include <cstdlib>\n#include <iostream>\n"
               "#include <string>\n\n#include \"query/QuorvelTS3A.h\"${Includes}\n\n"
               "#line ${Line} \"${Readme}\"\nvoid ReadmeBlock${Number}(${Parameters}) {\n${Body}}\n")
    elseif(Marker STREQUAL "")
      set(Text "#line ${CodeLine} \"${Readme}\"\n${Code}")
    else()
      message(FATAL_ERROR "${Readme}:${Line}: unknown <!-- compile: ${Marker} -->")
    endif()

    if(NOT Target MATCHES "^example_")
      # Written only when changed, so that configuring again rebuilds nothing.
      file(WRITE ${Source}.new "${Text}")
      configure_file(${Source}.new ${Source} COPYONLY)
      if(Marker STREQUAL "" AND Code MATCHES "int main\\(")
        add_executable(${Target} ${Source})
      else()
        add_library(${Target} OBJECT ${Source})
      endif()
      target_compile_options(${Target} PRIVATE ${QUORVEL_WARNINGS})
      target_link_libraries(${Target} PRIVATE quorvel::ts3)
    endif()
    if(Code MATCHES "quorvel::")
      target_compile_definitions(${Target} PRIVATE QUORVEL_NO_GLOBAL_NAMES)
    endif()
    set(Line ${NextLine})
  endwhile()
endfunction()
