# One static library per subsystem folder: every .cpp below src/<name> belongs to it.
function(tresolan_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.h)
  add_library(tr_${name} STATIC ${sources})
  target_include_directories(tr_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tr_${name} PUBLIC ${ARG_DEPS})
endfunction()

# One GoogleTest binary per subsystem, registered as one CTest test.
function(tresolan_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${name}/*.h)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE tr_testsupport ${ARG_DEPS})
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
