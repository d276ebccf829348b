# What `cmake --install` puts under the prefix: the program, the Python
# package, the bundled scenarios, the documents, the man pages and the bash
# completion generated from the program's own help, and the desktop entry.
include(GNUInstallDirs)

# PSSE_PYTHON_INSTALL_DIR is set in src/, where the program learns it too.
option(PSSE_BUILD_MAN "Generate the man pages (help2man) and the bash completion from the program's help" ON)

install(TARGETS psse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(PSSE_BUILD_PYTHON)
  # The extension through its target, so that CMake drops any build-tree
  # RPATH; the .py files are the copies the build put beside it, found from
  # the sources so that a stale copy of a file since removed is not taken.
  install(TARGETS _psse LIBRARY DESTINATION ${PSSE_PYTHON_INSTALL_DIR})
  file(GLOB_RECURSE psse_installed_python CONFIGURE_DEPENDS
    RELATIVE ${PROJECT_SOURCE_DIR}/python/psse ${PROJECT_SOURCE_DIR}/python/psse/*.py)
  foreach(source IN LISTS psse_installed_python)
    get_filename_component(subdir ${source} DIRECTORY)
    install(FILES ${PROJECT_BINARY_DIR}/python/psse/${source}
      DESTINATION ${PSSE_PYTHON_INSTALL_DIR}/${subdir})
  endforeach()
endif()

set(psse_examples_dir ${CMAKE_INSTALL_DATADIR}/psse/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/basin DESTINATION ${psse_examples_dir}
  FILES_MATCHING PATTERN "*.txt")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/python DESTINATION ${psse_examples_dir}
  FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)

# README.md links into docs/, so docs/ keeps its place beside it. The man
# pages' sources are not documents of their own.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR}
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.svg" PATTERN "*.jpg"
  PATTERN "man" EXCLUDE)

# The menu entry and its icon come with the packaging files when they are
# there; globbed, so that a build after they appear installs them.
file(GLOB psse_desktop_entry CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/psse.desktop)
file(GLOB psse_icon CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/psse.svg)
if(psse_desktop_entry)
  install(FILES ${psse_desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
if(psse_icon)
  install(FILES ${psse_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

if(PSSE_BUILD_MAN)
  find_program(PSSE_HELP2MAN help2man)
  if(NOT PSSE_HELP2MAN)
    message(FATAL_ERROR "help2man not found: the man pages are made with it "
      "(apt-get install help2man, or configure with -DPSSE_BUILD_MAN=OFF)")
  endif()
  if(Python_EXECUTABLE)
    set(psse_completion_python ${Python_EXECUTABLE})
  else()
    set(psse_completion_python /usr/bin/python3)
  endif()

  # One page per command that `psse --help` lists, so the set of pages is
  # known only once psse is built: a script makes them all into one folder.
  set(psse_man_dir ${PROJECT_BINARY_DIR}/man/man1)
  set(psse_man_stamp ${PROJECT_BINARY_DIR}/man/pages.stamp)
  file(GLOB psse_man_includes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.h2m)
  add_custom_command(OUTPUT ${psse_man_stamp}
    COMMAND ${CMAKE_COMMAND}
      -DPSSE=$<TARGET_FILE:psse>
      -DHELP2MAN=${PSSE_HELP2MAN}
      -DVERSION=${PROJECT_VERSION}
      -DINCLUDES=${PROJECT_SOURCE_DIR}/docs/man
      -DOUT=${psse_man_dir}
      -DSTAMP=${psse_man_stamp}
      -DDATADIR=${CMAKE_INSTALL_FULL_DATADIR}
      -DDOCDIR=${CMAKE_INSTALL_FULL_DOCDIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake
    DEPENDS psse ${psse_man_includes} ${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake
    COMMENT "Making the man pages from psse's help")

  set(psse_completion ${PROJECT_BINARY_DIR}/completion/psse)
  add_custom_command(OUTPUT ${psse_completion}
    COMMAND ${psse_completion_python} ${PROJECT_SOURCE_DIR}/cmake/bash_completion.py
      $<TARGET_FILE:psse> ${psse_completion}
    DEPENDS psse ${PROJECT_SOURCE_DIR}/cmake/bash_completion.py
    COMMENT "Making the bash completion from psse's help")
  add_custom_target(psse_help_pages ALL DEPENDS ${psse_man_stamp} ${psse_completion})

  install(DIRECTORY ${psse_man_dir} DESTINATION ${CMAKE_INSTALL_MANDIR}
    FILES_MATCHING PATTERN "*.1")
  install(FILES ${psse_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
