# How the project's targets are made. Sources are found by folder, so a new file needs no line anywhere.

# gw_library(NAME FOLDER [DEPENDENCY...]): every .cpp file below FOLDER.
function(gw_library name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# gw_program(NAME SOURCE [DEPENDENCY...]): a program in bin/.
function(gw_program name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()

# gw_unit_tests(NAME [DEPENDENCY...]): every .cpp file in and below the current folder. Each case runs as a process
# of its own, in a sandbox (tests/support/sandbox).
function(gw_unit_tests name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} gw_unit_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       PROPERTIES LABELS unit TIMEOUT 180)
endfunction()
