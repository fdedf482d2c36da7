# Writes sonquet-host.1 from its template and the commands' own --help, so
# the page lists exactly the options the program takes.
#   cmake -DHOST=... -DTEMPLATE=... -DOUTPUT=... -DVERSION=... [-DPLOT=ON] -P write_man_page.cmake
cmake_minimum_required(VERSION 3.25)
set(commands process configure about list settings generate demo)
if(PLOT)
  list(APPEND commands plot)
endif()

# Help text as roff: backslashes doubled, a line's leading . or ' kept
# from being read as a request.
function(as_roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The help's two-column lists ("  --gain DB    gain, whole dB, ...") as
# tagged paragraphs, and its other text as filled paragraphs, so man wraps
# them to the reader's terminal.
function(as_paragraphs text out)
  # A name too long for its column has its text on the next line.
  string(REGEX REPLACE "\n  ([^ \n]+( [^ \n]+)*)\n                    +([^\n]+)"
         "\n.TP\n.B \\1\n\\3" text "${text}")
  string(REGEX REPLACE "\n  ([^ \n]+( [^ \n]+)*)  +([^\n]+)" "\n.TP\n.B \\1\n\\3" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n.PP\n" text "${text}")
  string(REPLACE "\nUsage: " "\n.br\nUsage: " text "${text}")
  string(REGEX REPLACE "\n.PP\n$" "\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(sections "")
foreach(command IN LISTS commands)
  execute_process(COMMAND "${HOST}" ${command} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HOST} ${command} --help failed: ${status}")
  endif()
  as_roff("${help}" help)
  as_paragraphs("${help}" help)
  string(APPEND sections ".SS ${command}\n${help}")
endforeach()

file(READ "${TEMPLATE}" page)
string(REPLACE "@COMMANDS@\n" "${sections}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
