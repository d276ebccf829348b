# cmake -DPSSE=... -DHELP2MAN=... -DVERSION=... -DINCLUDES=docs/man -DOUT=man/man1
#       -DSTAMP=... -DDATADIR=... -DDOCDIR=... -P man_pages.cmake
#
# Makes psse.1 and a psse-COMMAND.1 for every command of the "Subcommands:"
# list of `psse --help`, each from that command's --help, with the text of
# INCLUDES/<page>.h2m. The pages are made in a folder beside OUT that
# replaces OUT only once all of them are made.
foreach(v PSSE HELP2MAN VERSION INCLUDES OUT STAMP DATADIR DOCDIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "man_pages.cmake: -D${v}=... is needed")
  endif()
endforeach()

# Until the pages are all in place, the build knows them to be out of date.
file(REMOVE ${STAMP})

execute_process(COMMAND ${PSSE} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PSSE} --help ended with status ${status}")
endif()

# The commands: the lines of the "Subcommands:" block, up to its blank line.
set(commands)
set(in_block FALSE)
string(REPLACE "\n" ";" lines "${help}")
foreach(line IN LISTS lines)
  if(line MATCHES "^Subcommands:")
    set(in_block TRUE)
  elseif(in_block AND line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
    list(APPEND commands ${CMAKE_MATCH_1})
  elseif(in_block AND NOT line MATCHES "^ ")
    break()
  endif()
endforeach()
if(NOT commands)
  message(FATAL_ERROR "${PSSE} --help lists no subcommands")
endif()

# help2man runs the program through a shell; with psse found on PATH the
# usage lines read "psse", and a folder with a space in it is no harm.
get_filename_component(bindir ${PSSE} DIRECTORY)
get_filename_component(work ${OUT} DIRECTORY)
set(staging ${work}/man1.new)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})

list(TRANSFORM commands PREPEND ".BR psse-" OUTPUT_VARIABLE see_also)
list(TRANSFORM see_also APPEND " (1)")
list(JOIN see_also ",\n" see_also)

function(make_page page help_option)
  set(include ${staging}/${page}.h2m)
  if(EXISTS ${INCLUDES}/${page}.h2m)
    configure_file(${INCLUDES}/${page}.h2m ${include} @ONLY)
  else()
    # A command without its own text still gets a page of its help.
    file(WRITE ${include} "[SEE ALSO]\n.BR psse (1)\n")
  endif()
  if(page STREQUAL "psse")
    file(APPEND ${include} "\n[SEE ALSO]\n${see_also}\n")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PATH=${bindir}:$ENV{PATH}"
      ${HELP2MAN} --no-info --version-string=${VERSION} --section=1 "--help-option=${help_option}"
        --include=${include} --output=${staging}/${page}.1 psse
    RESULT_VARIABLE status ERROR_VARIABLE error)
  file(REMOVE ${include})
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${staging})
    message(FATAL_ERROR "help2man failed on ${page}: ${error}")
  endif()
endfunction()

make_page(psse "--help")
foreach(c IN LISTS commands)
  make_page(psse-${c} "${c} --help")
endforeach()

file(REMOVE_RECURSE ${OUT})
file(RENAME ${staging} ${OUT})
file(TOUCH ${STAMP})
