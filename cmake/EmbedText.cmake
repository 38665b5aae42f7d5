# Data kept as files of their own (PostScript, X resource files) and compiled
# into a program as C++ data.
#
# qen_embed_text(target FILE file SYMBOL name [LINES])
#   Adds to target a generated source defining `const char name[]`, the
#   file's text; with LINES instead `const char* const name[]`, the file's
#   lines in order and then a null pointer, where a line that ends in a
#   backslash goes on into the next (as in an X resource file) and empty
#   lines are left out: a resource file becomes a fallback resource list.
#
# The generation runs this file as a script:
#   cmake -DINPUT=file -DOUTPUT=file.cc -DSYMBOL=name [-DLINES=1] -P EmbedText.cmake

set(QEN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(qen_embed_text target)
  cmake_parse_arguments(A "LINES" "FILE;SYMBOL" "" ${ARGN})
  get_filename_component(input ${A_FILE} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${A_SYMBOL}.cc)
  set(lines 0)
  if(A_LINES)
    set(lines 1)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${A_SYMBOL}
            -DLINES=${lines} -P ${QEN_EMBED_SCRIPT}
    DEPENDS ${input} ${QEN_EMBED_SCRIPT}
    COMMENT "Embedding ${A_FILE} as ${A_SYMBOL}")
  target_sources(${target} PRIVATE ${output})
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE OR NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

# Raw string literals keep every byte as it is in the file.
set(open "R\"EMBED(")
set(close ")EMBED\"")
file(READ ${INPUT} text)
string(FIND "${text}" ")EMBED\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string terminator )EMBED\"")
endif()
get_filename_component(name ${INPUT} NAME)
set(head "// Generated from ${name}; edit that file.\n")

if(NOT LINES)
  file(WRITE ${OUTPUT} "${head}extern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = ${open}${text}${close};\n")
  return()
endif()

set(body "")
set(pending "")
while(NOT text STREQUAL "")
  string(FIND "${text}" "\n" end)
  if(end EQUAL -1)
    set(line "${text}")
    set(text "")
  else()
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR rest "${end} + 1")
    string(SUBSTRING "${text}" ${rest} -1 text)
  endif()
  string(APPEND pending "${line}")
  if(pending MATCHES "\\\\$" AND NOT text STREQUAL "")
    string(APPEND pending "\n")
    continue()
  endif()
  if(NOT pending STREQUAL "")
    string(APPEND body "    ${open}${pending}${close},\n")
  endif()
  set(pending "")
endwhile()
file(WRITE ${OUTPUT} "${head}extern const char* const ${SYMBOL}[];\nconst char* const ${SYMBOL}[] = {\n${body}    nullptr,\n};\n")
