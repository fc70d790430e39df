# Installing like a desktop program: `cmake --install BUILD --prefix P` puts the programs
# in P/bin, the two shared libraries in P/lib/vellumtide (the suite's own, found through
# the programs' run path rather than the system's library path), and the examples, data,
# desktop entries, icons and MIME type under P/share.
set(VELL_INSTALL_LIBDIR lib/vellumtide)

# A program of the suite: installed to bin/, finding the shared libraries from there.
function(vell_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${VELL_INSTALL_LIBDIR}")
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()

# One of the suite's shared libraries: they find each other beside themselves.
function(vell_install_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${VELL_INSTALL_LIBDIR})
endfunction()
