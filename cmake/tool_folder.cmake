# "cmake --install <build> --prefix DIR" makes DIR a tool folder that runs
# from anywhere: zoq, zoq_gui, the per-target library folders and, in
# "tool_libs", every shared library they load that a base Debian 12 system
# lacks. The executables find them through RPATH=$ORIGIN/tool_libs (DT_RPATH,
# which also serves the libraries' own dependencies); a copied library that
# names a search path of its own gets $ORIGIN instead.
set(ZOQ_TOOL_LIBRARIES tool_libs)
foreach(program zoq zoq_gui)
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZOQ_TOOL_LIBRARIES}")
  target_link_options(${program} PRIVATE -Wl,--disable-new-dtags)
endforeach()
install(TARGETS zoq zoq_gui RUNTIME DESTINATION .)
# The installed executables are stripped; their debug information goes to
# debug/<program>.debug (component "debug", which
# "cmake --install <build> --component tool" leaves out), named in each
# executable's .gnu_debuglink.
find_program(ZOQ_OBJCOPY objcopy REQUIRED)
foreach(program zoq zoq_gui)
  set(debug_file ${CMAKE_BINARY_DIR}/debug/${program}.debug)
  install(CODE "
    file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/debug\")
    execute_process(COMMAND \"${ZOQ_OBJCOPY}\" --only-keep-debug \"$<TARGET_FILE:${program}>\" \"${debug_file}\"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND \"${ZOQ_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=${debug_file}\"
                            \"\${CMAKE_INSTALL_PREFIX}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
  ")
  install(FILES ${debug_file} DESTINATION debug COMPONENT debug)
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/lib_linux ${CMAKE_BINARY_DIR}/lib DESTINATION .)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/base_libraries.txt base_libraries REGEX "^[^#]")
set(base_patterns "")
foreach(library IN LISTS base_libraries)
  string(REGEX REPLACE "([.+])" "[\\1]" pattern "${library}") # no backslashes in the install script
  list(APPEND base_patterns "^${pattern}$")
endforeach()
install(CODE "
  set(folder \"\${CMAKE_INSTALL_PREFIX}/${ZOQ_TOOL_LIBRARIES}\")
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES \"$<TARGET_FILE:zoq>\" \"$<TARGET_FILE:zoq_gui>\"
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    PRE_EXCLUDE_REGEXES ${base_patterns})
  if(unresolved)
    message(FATAL_ERROR \"unresolved libraries of zoq: \${unresolved}\")
  endif()
  file(MAKE_DIRECTORY \"\${folder}\")
  foreach(library IN LISTS resolved)
    get_filename_component(name \"\${library}\" NAME)
    message(STATUS \"Installing: \${folder}/\${name}\")
    file(COPY_FILE \"\${library}\" \"\${folder}/\${name}\" ONLY_IF_DIFFERENT)
    unset(runpath)
    unset(rpath)
    file(READ_ELF \"\${folder}/\${name}\" RUNPATH runpath RPATH rpath)
    if(runpath OR rpath)
      file(RPATH_SET FILE \"\${folder}/\${name}\" NEW_RPATH \"\\\$ORIGIN\")
    endif()
  endforeach()
")
