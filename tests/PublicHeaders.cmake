# Checks of the installed headers, compiled by every test build.

# Each installed header compiles alone, included as a program includes it: one
# generated source per header (from QUORVEL_PUBLIC_HEADERS, the install list),
# holding only its #include.
set(QUORVEL_HEADER_CHECK_DIR ${CMAKE_CURRENT_BINARY_DIR}/header-check)
set(QUORVEL_HEADER_CHECK_SOURCES)
foreach(Header IN LISTS QUORVEL_PUBLIC_HEADERS)
  string(REGEX REPLACE "[/.]" "_" Name "${Header}")
  file(CONFIGURE OUTPUT ${QUORVEL_HEADER_CHECK_DIR}/${Name}.cpp CONTENT "#include \"${Header}\"\n")
  list(APPEND QUORVEL_HEADER_CHECK_SOURCES ${QUORVEL_HEADER_CHECK_DIR}/${Name}.cpp)
endforeach()
add_library(quorvel_header_check OBJECT ${QUORVEL_HEADER_CHECK_SOURCES})
quorvel_test_program(quorvel_header_check)

# The names rule of platform/Export.h, checked for every name it covers: the
# names declared between QUORVEL_NAMES_BEGIN and QUORVEL_NAMES_END (the client
# class and its records) and every exception class wherever it is declared
# (QUORVEL_EXCEPTION_CLASS, or a class derived from Exception or an E... class).
# Both lists come from the installed headers. PublicNames.cpp checks that each
# name is reachable bare and as quorvel::, PublicNamesHidden.cpp that with
# QUORVEL_NO_GLOBAL_NAMES only quorvel:: has it.
set(QUORVEL_PUBLIC_NAMES)
set(QUORVEL_PUBLIC_INCLUDES)
foreach(Header IN LISTS QUORVEL_PUBLIC_HEADERS)
  # A name added to a header is checked from the next build on.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${Header})
  string(APPEND QUORVEL_PUBLIC_INCLUDES "#include \"${Header}\"\n")
  set(InBlock FALSE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${Header} Lines
       REGEX "^(QUORVEL_NAMES_BEGIN|QUORVEL_NAMES_END|class |struct |QUORVEL_EXCEPTION_CLASS\\()")
  foreach(Line IN LISTS Lines)
    if(Line STREQUAL "QUORVEL_NAMES_BEGIN")
      set(InBlock TRUE)
    elseif(Line STREQUAL "QUORVEL_NAMES_END")
      set(InBlock FALSE)
    elseif(Line MATCHES "^QUORVEL_EXCEPTION_CLASS\\(([A-Za-z0-9_]+),")
      list(APPEND QUORVEL_PUBLIC_NAMES ${CMAKE_MATCH_1})
    elseif(Line MATCHES "^class (QUORVEL_API )?([A-Za-z0-9_]+) : public (quorvel::)?(Exception|E[A-Za-z0-9_]+) ")
      list(APPEND QUORVEL_PUBLIC_NAMES ${CMAKE_MATCH_2})
    elseif(InBlock AND Line MATCHES "^(class|struct) (QUORVEL_API )?([A-Za-z0-9_]+)")
      list(APPEND QUORVEL_PUBLIC_NAMES ${CMAKE_MATCH_3})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES QUORVEL_PUBLIC_NAMES)
list(SORT QUORVEL_PUBLIC_NAMES)
list(TRANSFORM QUORVEL_PUBLIC_NAMES REPLACE "(.+)" "QUORVEL_PUBLIC_NAME(\\1)\n" OUTPUT_VARIABLE QUORVEL_PUBLIC_NAME_LINES)
list(JOIN QUORVEL_PUBLIC_NAME_LINES "" QUORVEL_PUBLIC_NAME_LINES)
set(QUORVEL_NAMES_CHECK_DIR ${CMAKE_CURRENT_BINARY_DIR}/names-check)
file(CONFIGURE OUTPUT ${QUORVEL_NAMES_CHECK_DIR}/PublicHeaders.inc CONTENT "${QUORVEL_PUBLIC_INCLUDES}")
file(CONFIGURE OUTPUT ${QUORVEL_NAMES_CHECK_DIR}/PublicNames.inc CONTENT "${QUORVEL_PUBLIC_NAME_LINES}")
add_library(quorvel_names_check OBJECT PublicNames.cpp PublicNamesHidden.cpp)
quorvel_test_program(quorvel_names_check)
target_include_directories(quorvel_names_check PRIVATE ${QUORVEL_NAMES_CHECK_DIR})
