# The Debian package (cpack -G DEB; scripts/package.sh builds it): what
# `cmake --install` puts under /usr, the shared libraries' packages found by
# dpkg-shlibdeps from the program and the extension, and the Python module
# byte-compiled on install and cleaned on removal as Debian's own are.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME psse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed 527526e9 maintainers <maintainers@users.noreply.c-seed-527526e9.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "underwater vehicle simulator and robust interval state estimator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "psse simulates an underwater vehicle with two thrusters and a turning sonar in a\n\
basin of walls and obstacles, where about half of the sonar ranges are wrong, and\n\
estimates its position, heading and speed by interval analysis: a relaxed set\n\
inversion that keeps the states agreeing with all but q of the last m readings.\n\
It has a Qt window, headless commands for runs, campaigns of many seeds and\n\
figures, and a Python module.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The extension is built for one interpreter's ABI (_psse.cpython-3XY-...):
# the python3 of that minor version, as Debian's own modules depend on it.
# pandas and matplotlib are imported only by the frames and the figures.
if(PSSE_BUILD_PYTHON)
  set(psse_python_minor ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})
  math(EXPR psse_python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3 (>= ${psse_python_minor}), python3 (<< ${Python_VERSION_MAJOR}.${psse_python_next}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pandas, python3-matplotlib")

  set(psse_python_package "${CPACK_PACKAGING_INSTALL_PREFIX}/${PSSE_PYTHON_INSTALL_DIR}")
  set(psse_maintainer_scripts ${PROJECT_BINARY_DIR}/package-scripts)
  file(MAKE_DIRECTORY ${psse_maintainer_scripts})
  file(WRITE ${psse_maintainer_scripts}/postinst "#!/bin/sh
set -e
if [ \"$1\" = configure ]; then
  if command -v py3compile >/dev/null 2>&1; then
    py3compile -p psse
  else
    python3 -m compileall -q ${psse_python_package}
  fi
fi
")
  file(WRITE ${psse_maintainer_scripts}/prerm "#!/bin/sh
set -e
if command -v py3clean >/dev/null 2>&1; then
  py3clean -p psse
else
  find ${psse_python_package} -depth -type d -name __pycache__ -exec rm -rf {} +
fi
")
  file(CHMOD ${psse_maintainer_scripts}/postinst ${psse_maintainer_scripts}/prerm
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${psse_maintainer_scripts}/postinst ${psse_maintainer_scripts}/prerm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
endif()

include(CPack)
